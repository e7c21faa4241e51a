/*
 * Checks the path of a change from the writer to its observers and to the saved file. A writer
 * stores its data and then marks the item; the tracker sets the mark in the slot of each active
 * observer and signals the observer's wake if one is registered. The observer takes the mark,
 * which clears it, and then reads the data. Next to the marks, a save schedule keeps one deadline
 * in milliseconds of the test clock, which changes can bring forward but not push back.
 */
#include "server/config/CConfigurationChangeTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/CWakeSignal.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

TEST(CChangeMarks, NamesEveryMarkOfTheLayoutAndNothingElse) {
  struct Case {
    ChangeItem item;
    int index;
    bool hasMark;
  };
  // The cases sit on the edges of each range: labels run from 0 to 19999, fixed groups from 0 to
  // 99, and clients from 0 to 999. Index -1 stands for the default record and exists for options,
  // audio and selectors, but not for credentials. Item numbers 19, 26 and -1 name nothing and must
  // be refused, not used as a position.
  const Case cases[] = {
      {ChangeItem::SystemOptions, -1, true},     {ChangeItem::SystemOptions, 12345, true},  // no members: index ignored
      {ChangeItem::Label, 0, true},              {ChangeItem::Label, 19999, true},
      {ChangeItem::Label, 20000, false},         {ChangeItem::Label, -1, false},
      {ChangeItem::FixedGroup, 99, true},        {ChangeItem::FixedGroup, 100, false},
      {ChangeItem::ClientOptions, -1, true},     {ChangeItem::AudioSettings, -1, true},
      {ChangeItem::SelectorAssignments, -1, true}, {ChangeItem::ClientCredentials, -1, false},
      {ChangeItem::AudioRestart, 999, true},     {ChangeItem::ListenSets, 1000, false},
      {ChangeItem::LastConnectTime, -2, false},  {static_cast<ChangeItem>(19), 0, false},
      {static_cast<ChangeItem>(26), 0, false},   {static_cast<ChangeItem>(-1), 0, false},
  };
  // One object serves all cases, which works because each case takes back the mark it sets. The
  // two rows for the system options share a single mark.
  CChangeMarks marks;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << static_cast<int>(c.item) << " index " << c.index);
    EXPECT_EQ(CChangeMarks::HasMark(c.item, c.index), c.hasMark);
    EXPECT_EQ(marks.Set(c.item, c.index), c.hasMark);
    EXPECT_EQ(marks.TestAndClear(c.item, c.index), c.hasMark);
    EXPECT_FALSE(marks.Test(c.item, c.index)) << "taken once";
  }
}

TEST(CChangeMarks, DefaultMarksAndMembersAreSeparate) {
  CChangeMarks marks;
  ASSERT_TRUE(marks.Set(ChangeItem::ClientOptions, -1));
  EXPECT_FALSE(marks.Test(ChangeItem::ClientOptions, 0));
  EXPECT_FALSE(marks.Test(ChangeItem::SomeClientOptions, -1));
  // TakeNext searches from the given index upwards, clears the first mark found and returns its
  // index, or -1 when there is none. With 7 and 19999 set, a search from 0 gives 7, one from 8
  // gives 19999, and another from 0 gives -1, as both are taken.
  EXPECT_EQ(marks.TakeNext(ChangeItem::ClientOptions, 0), -1) << "the default mark is no member";
  ASSERT_TRUE(marks.Set(ChangeItem::Label, 7));
  ASSERT_TRUE(marks.Set(ChangeItem::Label, 19999));
  EXPECT_EQ(marks.TakeNext(ChangeItem::Label, 0), 7);
  EXPECT_EQ(marks.TakeNext(ChangeItem::Label, 8), 19999);
  EXPECT_EQ(marks.TakeNext(ChangeItem::Label, 0), -1);
  // The default mark outlived the search through the members above and can be taken only by its
  // own index.
  EXPECT_TRUE(marks.TestAndClear(ChangeItem::ClientOptions, -1));
}

class ChangeTrackerTest : public test::CEditingTest {};

TEST_F(ChangeTrackerTest, OnlyActiveObserversReceiveMarksAndStartingForgetsEarlierChanges) {
  CConfigurationChangeTracker& tracker = Tracker();
  EXPECT_FALSE(tracker.IsObserverActive(kObserverDataProcessing));
  tracker.MarkChanged(ChangeItem::Label, 5);
  EXPECT_TRUE(tracker.Test(kSlot, ChangeItem::Label, 5));
  EXPECT_FALSE(tracker.Test(kObserverDataProcessing, ChangeItem::Label, 5)) << "inactive slot marked";

  // Label 5 was marked before this point, so the observer must not see it: one that starts is
  // expected to read the present state itself and then follow later changes.
  ASSERT_TRUE(tracker.StartObserver(kObserverDataProcessing));
  EXPECT_FALSE(tracker.Test(kObserverDataProcessing, ChangeItem::Label, 5));
  tracker.MarkChanged(ChangeItem::Label, 6);
  EXPECT_TRUE(tracker.Test(kObserverDataProcessing, ChangeItem::Label, 6));

  ASSERT_TRUE(tracker.StopObserver(kObserverDataProcessing));
  EXPECT_FALSE(tracker.Test(kObserverDataProcessing, ChangeItem::Label, 6)) << "a stopped observer keeps no marks";
  tracker.MarkChanged(ChangeItem::Label, 7);
  EXPECT_FALSE(tracker.Test(kObserverDataProcessing, ChangeItem::Label, 7));

  // The slot numbers just outside the valid ones are answered with false or -1 instead of being
  // used as a position.
  for (int bad : {-1, static_cast<int>(kObserverSlotCount)}) {
    EXPECT_FALSE(tracker.StartObserver(bad));
    EXPECT_FALSE(tracker.TestAndClear(bad, ChangeItem::Label, 5));
    EXPECT_EQ(tracker.TakeNext(bad, ChangeItem::Label, 0), -1);
  }
  // Administration links 0 to 4 use slots 4 to 8. For link 5 the result is -1, which the tracker
  // methods refuse as a slot.
  EXPECT_EQ(AdministrationObserverSlot(0), 4);
  EXPECT_EQ(AdministrationObserverSlot(4), 8);
  EXPECT_EQ(AdministrationObserverSlot(5), -1);
}

// An observer that sleeps is woken by every mark of its slot while it
// observes, and by nothing once it has taken its signal back.
TEST_F(ChangeTrackerTest, AnObserversWakeIsSignalledByMarksInItsActiveSlot) {
  CConfigurationChangeTracker& tracker = Tracker();
  CWakeSignal wake;
  tracker.SetObserverWake(kObserverTelexTrunking, &wake);
  tracker.MarkChanged(ChangeItem::Label, 5);
  // A wait of 0 ms only asks whether the signal is set, so the test loses no time where no signal
  // is expected.
  EXPECT_FALSE(wake.WaitFor(0)) << "the slot is not observed";
  ASSERT_TRUE(tracker.StartObserver(kObserverTelexTrunking));
  // The mark comes from another thread while this one may already be waiting; 10 seconds is just
  // the upper limit for a slow machine, as the wait ends with the signal.
  std::thread writer([&] { tracker.MarkChanged(ChangeItem::SomeLabel, -1); });
  EXPECT_TRUE(wake.WaitFor(10000));
  writer.join();
  EXPECT_TRUE(tracker.TestAndClear(kObserverTelexTrunking, ChangeItem::SomeLabel, -1)) << "marked before the signal";
  // The wake is a local object and the tracker keeps a pointer to it, so it has to be withdrawn
  // before the test ends.
  tracker.SetObserverWake(kObserverTelexTrunking, nullptr);
  tracker.MarkChanged(ChangeItem::Label, 6);
  EXPECT_FALSE(wake.WaitFor(0));
  tracker.SetObserverWake(kObserverSlotCount, &wake);  // no such slot: ignored
  tracker.MarkChanged(ChangeItem::Label, 7);
  EXPECT_FALSE(wake.WaitFor(0));
}

TEST_F(ChangeTrackerTest, LabelChangeMarksItsElementAndTheSummaryAndAsksForASave) {
  m_config.OnLabelChanged(10005);
  EXPECT_TRUE(Took(ChangeItem::Label, 5));
  EXPECT_TRUE(Took(ChangeItem::SomeLabel, -1));
  // Label id 10005 is element 5, as label ids start at 10000. The clock of the fixture stands at
  // 1000, and a label change asks for a save 10 seconds later.
  EXPECT_EQ(Tracker().SaveSchedule().SaveDeadlineMs(), 1000u + 10000u);
}

TEST_F(ChangeTrackerTest, CodecChangeOfAClientMarksRebuildAndSetsItsFlags) {
  AddClient(3, 10);
  ForgetChanges();
  tagAudioSettings audio = *m_config.AudioSettings().Get(3);
  audio.codec = 10;
  ASSERT_TRUE(CClientRecordEditor(m_config).SetAudioSettings(3, &audio, sizeof audio, false));
  EXPECT_TRUE(Took(ChangeItem::AudioSettings, 3));
  EXPECT_TRUE(Took(ChangeItem::AudioRestart, 3));
  EXPECT_TRUE(Took(ChangeItem::SomeAudioSettings, -1));
  // A new codec means rebuilding the audio, but the listen sets stay valid, so they get no mark.
  EXPECT_FALSE(Took(ChangeItem::ListenSets, 3));
  EXPECT_TRUE(Flag(ClientFlag::Audio, 3));
  EXPECT_TRUE(Flag(ClientFlag::AudioRestart, 3));
  EXPECT_EQ(Tracker().SaveSchedule().SaveDeadlineMs(), 11000u);
}

TEST_F(ChangeTrackerTest, SaveKeepsTheEarliestDeadlineAndIsTakenOnceWhenDue) {
  CSaveSchedule& schedule = Tracker().SaveSchedule();
  EXPECT_FALSE(schedule.IsSavePending());
  // Deadlines are counted from the time of the request: 1000 + 10000 gives 11000, then 2000 + 5000
  // gives the earlier 7000, which replaces it. The third request would be 602000 and is ignored.
  m_config.ScheduleSave(10000);  // at 1000
  m_clock.SetMs(2000);
  m_config.ScheduleSave(5000);
  EXPECT_EQ(schedule.SaveDeadlineMs(), 7000u);
  m_config.ScheduleSave(600000);
  EXPECT_EQ(schedule.SaveDeadlineMs(), 7000u) << "a later deadline never delays the save";

  // A save is due from the deadline itself onwards: 6999 is too early and 7000 is in time.
  m_clock.SetMs(6999);
  EXPECT_FALSE(schedule.TakeDueSave());
  m_clock.SetMs(7000);
  EXPECT_TRUE(schedule.TakeDueSave());
  EXPECT_FALSE(schedule.TakeDueSave()) << "taken once";
  EXPECT_FALSE(schedule.IsSavePending());

  m_config.SetLastConnectTime(0, 1700000000);  // 10 minutes, alone
  EXPECT_EQ(schedule.SaveDeadlineMs(), 7000u + 600000u);
  EXPECT_TRUE(schedule.TakePendingSave()) << "stop and standby save whatever the deadline";
  EXPECT_FALSE(schedule.IsSavePending());
}

TEST_F(ChangeTrackerTest, NoSaveIsAskedWhileTheFileIsRead) {
  // While the file is being read, values are set through the same methods as later edits. Asking
  // for a save then would write back what was just read, so requests are dropped until
  // SetLoaded(true).
  m_config.SetLoaded(false);
  AddClient(1, 10);
  m_config.SetSystemName(kSystemRts, 2, "Trunk");
  EXPECT_FALSE(Tracker().SaveSchedule().IsSavePending());
  EXPECT_TRUE(Took(ChangeItem::SystemList, -1)) << "marks still reach the observers";
  m_config.SetLoaded(true);
  m_config.SetSystemName(kSystemRts, 2, "Trunk 2");
  EXPECT_EQ(Tracker().SaveSchedule().SaveDeadlineMs(), 1000u + 5000u);
}

// A writer publishes values behind marks while several observers take
// them: every change reaches every observer exactly once, with its data.
TEST_F(ChangeTrackerTest, EveryObserverSeesEveryChangeOnceUnderAConcurrentWriter) {
  // Slots 0 to 3 are all started before the writer runs, since a mark set while a slot is inactive
  // would be missing from its count.
  constexpr int kObservers = 4;
  constexpr int kChanges = kMaxLabels;
  CConfigurationChangeTracker& tracker = Tracker();
  for (int slot = 0; slot < kObservers; ++slot) tracker.StartObserver(slot);
  std::vector<int> data(kChanges, 0);  // plain data, published by the marks
  std::atomic<bool> writerDone{false};

  std::thread writer([&] {
    for (int i = 0; i < kChanges; ++i) {
      data[i] = i + 1;
      // The label is marked before the summary. The other way round, an observer could take the
      // summary, find no label yet and go on, and nothing would lead it to the label afterwards.
      tracker.MarkChanged(ChangeItem::Label, i);
      tracker.MarkChanged(ChangeItem::SomeLabel, -1);
    }
    writerDone.store(true, std::memory_order_release);
  });
  std::vector<std::vector<int>> seen(kObservers, std::vector<int>(kChanges, 0));
  std::vector<int> wrongData(kObservers, 0);
  std::vector<std::thread> observers;
  for (int slot = 0; slot < kObservers; ++slot) {
    observers.emplace_back([&, slot] {
      for (;;) {
        // Read before the marks are taken, not after: if it is true, the pass that follows sees
        // everything the writer did. Read afterwards, it could end the loop with the last changes
        // still waiting.
        const bool last = writerDone.load(std::memory_order_acquire);
        if (tracker.TestAndClear(slot, ChangeItem::SomeLabel, -1)) {
          // The search goes on behind the index just taken. A lower label marked meanwhile is not
          // lost, because its summary mark follows it and starts another pass.
          for (int i = tracker.TakeNext(slot, ChangeItem::Label, 0); i >= 0; i = tracker.TakeNext(slot, ChangeItem::Label, i + 1)) {
            ++seen[slot][i];
            if (data[i] != i + 1) ++wrongData[slot];
          }
        }
        if (last) break;
        std::this_thread::yield();
      }
    });
  }
  writer.join();
  for (std::thread& t : observers) t.join();
  for (int slot = 0; slot < kObservers; ++slot) {
    int missed = 0, twice = 0;
    // Each label was marked exactly once, so a count of 0 is a lost change and a count above 1 a
    // mark delivered twice.
    for (int n : seen[slot]) missed += n == 0, twice += n > 1;
    EXPECT_EQ(missed, 0) << "slot " << slot;
    EXPECT_EQ(twice, 0) << "slot " << slot;
    EXPECT_EQ(wrongData[slot], 0) << "slot " << slot;
  }
}

// The observer clears before it reads: whatever the writer does meanwhile,
// the last value the observer reads is the writer's last value.
TEST_F(ChangeTrackerTest, ClearingBeforeReadingLosesNoLateChange) {
  constexpr int kItems = 64;
  constexpr int kRounds = 2000;
  CConfigurationChangeTracker& tracker = Tracker();
  std::atomic<int> values[kItems] = {};
  std::atomic<bool> writerDone{false};
  std::thread writer([&] {
    for (int round = 1; round <= kRounds; ++round) {
      // The 2000 rounds go around 64 items, so each item is written over 30 times and several
      // writes may share one mark. The last round, 2000, falls on item 16. What counts is the
      // final value, not the number of marks seen.
      const int item = round % kItems;
      values[item].store(round, std::memory_order_relaxed);
      tracker.MarkChanged(ChangeItem::SelectorAssignments, item);
    }
    writerDone.store(true, std::memory_order_release);
  });
  int lastRead[kItems] = {};
  for (;;) {
    const bool last = writerDone.load(std::memory_order_acquire);
    for (int i = tracker.TakeNext(kSlot, ChangeItem::SelectorAssignments, 0); i >= 0;
         i = tracker.TakeNext(kSlot, ChangeItem::SelectorAssignments, i + 1)) {
      // TakeNext has already cleared the mark here. With the read first, a write between the read
      // and the clearing would lose its mark, and the old value would remain.
      lastRead[i] = values[i].load(std::memory_order_relaxed);
    }
    if (last) break;
  }
  writer.join();
  for (int i = 0; i < kItems; ++i) EXPECT_EQ(lastRead[i], values[i].load()) << "item " << i;
}

TEST_F(ChangeTrackerTest, ConcurrentSaveRequestsKeepTheEarliestDeadline) {
  CSaveSchedule& schedule = Tracker().SaveSchedule();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      // The shortest delay asked for is 1000, by thread 0 whenever i is a multiple of 7, which
      // gives 1000 + 1000 = 2000 on the unmoved clock. Comparing and storing must be one step, or
      // a thread with a later deadline could overwrite it.
      for (int i = 0; i < 500; ++i) schedule.ScheduleSave(static_cast<std::uint32_t>(1000 + t * 500 + (i % 7)));
    });
  }
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(schedule.SaveDeadlineMs(), 1000u + 1000u);
}

}  // namespace
}  // namespace orun
