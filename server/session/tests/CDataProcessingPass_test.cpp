/*
 * Drives the data processing pass against a simulated world of connected clients and checks what
 * it leaves behind: mixer sources, raised flags, queued messages and trace lines. Tests raise a
 * request or mark a change, call Run() once or Settle(), then drain a client's queue or read the
 * shared tables. A second Run() often follows to prove that a mark is consumed once. Later code
 * replaces the global operator new and delete for the whole binary so that one test can count
 * allocations, and the last test runs passes while another thread edits the configuration.
 */
#include "server/session/CDataProcessingPass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <chrono>
#include <thread>

#include "common/base/CSoftwareVersion.h"
#include "common/net/MessageCatalogue.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CLabelEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/tests/ResolutionTestSupport.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::CResolutionWorld;
using test::DrainQueue;
using test::kPanel;
using test::kPortlink;

// Zero-based client numbers, used alike as session index, bit index and state table row, and as
// the values MixerSources() returns. Where a label id is wanted, m_world.Id() converts them.
constexpr int A = 0, B = 1, C = 2;

// Takes the vector by value so matching messages can be moved out of it. Their queue order is
// kept, and no match gives an empty vector.
std::vector<test::QueuedMessage> Only(std::vector<test::QueuedMessage> all, MessageId id) {
  std::vector<test::QueuedMessage> out;
  for (auto& m : all)
    if (m.id == Id(id)) out.push_back(std::move(m));
  return out;
}

// Holds a control mutex on its own thread until released.
class CHolder {
 public:
  // Returns only once the other thread owns the mutex, so a pass started afterwards is sure to
  // find it taken. The mutex must have been created: for one that does not exist OwnsMutex() is
  // false, m_held stays false and this wait never ends.
  explicit CHolder(CControlMutex& mutex)
      : m_thread([this, &mutex] {
          const CControlMutex::CLock lock = mutex.AcquireControl();
          m_held.store(lock.OwnsMutex());
          while (!m_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }) {
    while (!m_held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The lock lives in the thread's lambda, so joining guarantees that the mutex is free again when
  // the enclosing test block ends.
  ~CHolder() {
    m_release.store(true);
    m_thread.join();
  }

 private:
  // Both flags must stay declared above m_thread. Members are initialised in declaration order,
  // and the thread reads and writes the flags as soon as it starts.
  std::atomic<bool> m_held{false};
  std::atomic<bool> m_release{false};
  std::thread m_thread;
};

class DataProcessingPassTest : public ::testing::Test {
 protected:
  // Connecting and settling may queue messages of their own. Emptying the five queues here lets
  // tests count exactly what their own passes send.
  void SetUp() override {
    m_world.ConnectAll();
    m_world.Settle();
    for (int c = 0; c < 5; ++c) DrainQueue(m_world.Session(c).Queue());
  }
  std::vector<test::QueuedMessage> Drain(int client) { return DrainQueue(m_world.Session(client).Queue()); }
  CResolutionWorld m_world;
};

TEST_F(DataProcessingPassTest, AHeldMixerMutexDefersTheHandOverAndLosesNoChange) {
  m_world.Talk(A, m_world.pl[0]);
  m_world.Listen(B, m_world.pl[0]);
  test::CTraceCapture traces;
  {
    CHolder mixer(m_world.mixerControl);
    // The clock starts after CHolder's constructor has returned, so only the pass's own wait is
    // measured. The bound of 190 ms leaves 10 ms of tolerance below the 200 ms wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190)) << "waited its 200 ms";
    EXPECT_EQ(m_world.pass.LastHandover(), MixHandoverResult::MixerBusy);
    EXPECT_TRUE(m_world.MixerSources(B).empty());
    // The update request is still raised after the failed hand-over, which is what lets the next
    // pass deliver the change without a new request.
    EXPECT_EQ(m_world.tables->MixerUpdate().load(), 1u);
  }
  EXPECT_EQ(traces.Count("Data Processing Thread unable to acquire access to proceed with Audio Mix Thread."), 1);
  EXPECT_EQ(traces.Count("[-] ERROR: Test Mixer Control Mutex timeout!"), 1);
  // Nothing is requested again between the two passes, so A appearing among B's sources proves
  // that the first pass kept its result.
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_EQ(m_world.pass.LastHandover(), MixHandoverResult::HandedOver);
  EXPECT_EQ(m_world.MixerSources(B), std::vector<int>{A});
}

TEST_F(DataProcessingPassTest, AnIdlePassVisitsNoSessionAndARequestIsResolvedInOnePass) {
  m_world.Listen(B, m_world.pl[0]);
  m_world.Settle();
  // Baseline: with everything settled, a standing listen selection alone causes no session visit.
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_EQ(m_world.pass.LastVisits(), 0);
  m_world.Talk(A, m_world.Id(C));
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  // Client 0 talks to client 2. Visiting 0 raises work for 2, which the same walk has yet to
  // reach, hence two visits and no flag left over.
  EXPECT_EQ(m_world.pass.LastVisits(), 2) << "the talker, then the listener it reached later in the walk";
  EXPECT_EQ(m_world.MixerSources(C), std::vector<int>{A});
  EXPECT_FALSE(m_world.AnyFlagUp());
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_EQ(m_world.pass.LastVisits(), 0);
}

TEST_F(DataProcessingPassTest, AHeldControlMutexSkipsThePassAndTheNextOneCatchesUp) {
  m_world.Talk(A, m_world.Id(B));
  test::CTraceCapture traces;
  {
    // This is the pass's own mutex, not the mixer's: while it is held the whole pass is skipped,
    // whereas a busy mixer still lets the pass finish as Done.
    CHolder control(m_world.ownControl);
    EXPECT_EQ(m_world.pass.Run(), PassResult::Skipped);
  }
  EXPECT_EQ(traces.Count("Unable to acquire access to proceed with Data Processing Thread."), 1);
  EXPECT_TRUE(m_world.MixerSources(B).empty());
  EXPECT_EQ(m_world.Session(A).TalkChanged().load(), 1u) << "the request waits for the next pass";
  m_world.Settle();
  EXPECT_EQ(m_world.MixerSources(B), std::vector<int>{A});
}

TEST_F(DataProcessingPassTest, ControlMutexesThatDoNotExistAreAcquiredAtOnce) {
  // Until Create() is called there is nothing to wait for, so the lock counts as acquired yet owns
  // no mutex. Callers that need real exclusion must therefore ask OwnsMutex(), not IsAcquired().
  CControlMutex absent("Absent", kTraceDataProcessing);
  const CControlMutex::CLock lock = absent.AcquireControl();
  EXPECT_TRUE(lock.IsAcquired());
  EXPECT_FALSE(lock.OwnsMutex());
  EXPECT_TRUE(absent.Create());
  EXPECT_FALSE(absent.Create()) << "one owner at a time";
  absent.Close();
}

TEST_F(DataProcessingPassTest, ChangedLabelRecordsGoOnceToPanelsThatHaveTheRecord) {
  // Bits for label records are numbered from zero, so the label id is reduced by kFirstLabelId.
  // The message parameter checked below carries the full id instead.
  const auto indexOfC = static_cast<std::uint16_t>(m_world.Id(C) - kFirstLabelId);
  // Marks C's record as already sent to A. B gets no such bit, which is why only A may receive the
  // update.
  m_world.Session(A).LabelRecordsSent().SetBit(indexOfC);
  ASSERT_TRUE(m_world.configuration->SetSelectorNames(m_world.Id(C), kSelectorNameMain, "RENAMED"));
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  const auto updates = Only(Drain(A), MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].parameter, static_cast<std::uint16_t>(m_world.Id(C)));
  ASSERT_EQ(updates[0].payload.size(), sizeof(tagLabelInfo));
  EXPECT_EQ(std::memcmp(updates[0].payload.data(), m_world.configuration->GetLabelRecord(m_world.Id(C)), sizeof(tagLabelInfo)), 0);
  EXPECT_TRUE(Only(Drain(B), MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE).empty()) << "B never had the record";
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_TRUE(Only(Drain(A), MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE).empty()) << "the mark is consumed once";
}

TEST_F(DataProcessingPassTest, ADeletedLabelSendsNoRecord) {
  const std::int16_t gone = m_world.AddPartyLine();
  m_world.Session(A).LabelRecordsSent().SetBit(static_cast<std::uint16_t>(gone - kFirstLabelId));
  // Renaming before deleting leaves a change pending for a label whose record is gone by the time
  // the pass runs.
  ASSERT_TRUE(m_world.configuration->SetSelectorNames(gone, kSelectorNameMain, "X"));
  ASSERT_TRUE(m_world.configuration->DeleteLabel(gone));
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_TRUE(Only(Drain(A), MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE).empty());
}

TEST_F(DataProcessingPassTest, ADeletedLabelLeavesEveryStateRowHeldOrNot) {
  const std::int16_t gone = m_world.AddPartyLine(), kept = m_world.AddPartyLine();
  const int goneIndex = gone - kFirstLabelId, keptIndex = kept - kFirstLabelId;
  CSessionTables& tables = *m_world.tables;
  // Talk and listen tables get the same setup: rows A and B hold both labels, row C holds neither.
  // Taking the failover marks clears them, so marks found at the end can only come from later
  // changes.
  for (CSelectorStateTable* states : {&tables.TalkStates(), &tables.ListenStates()}) {
    for (int row : {A, B}) {
      states->SetLabel(row, goneIndex);
      states->SetLabel(row, keptIndex);
      (void)states->TakeFailoverMark(row);
    }
    states->SetHold(B, true);  // a panel logged out, waiting for its restore
    (void)states->TakeFailoverMark(C);
  }
  // Works off what the setup left pending, so the next pass has only the deletion to deal with.
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  {
    // The block ends the edit lock before Run(), because the pass reads the same store under the
    // read lock.
    const CConfigurationEditLock store(*m_world.configuration);
    ASSERT_TRUE(CLabelEditor(*m_world.configuration).DeleteLabelAndReferences(gone));
  }
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  for (CSelectorStateTable* states : {&tables.TalkStates(), &tables.ListenStates()}) {
    for (int row : {A, B}) {
      EXPECT_FALSE(states->TestLabel(row, goneIndex)) << row;
      // The neighbouring label must survive in both rows, which shows that only the deleted
      // label's bit is cleared and not the row as a whole.
      EXPECT_TRUE(states->TestLabel(row, keptIndex)) << row;
      EXPECT_TRUE(states->TakeFailoverMark(row)) << "the partner's copy of row " << row << " follows";
    }
    EXPECT_FALSE(states->TakeFailoverMark(C)) << "a row without the label is left alone";
  }
}

TEST_F(DataProcessingPassTest, AChangedFixedGroupMakesEveryAudioActiveClientResolveOnce) {
  m_world.configuration->Memberships().FixedGroup(m_world.fixedGroup)->SetBit(A);
  m_world.configuration->Memberships().FixedGroup(m_world.fixedGroup)->SetBit(C);
  m_world.Listen(B, m_world.fixedGroupLabel);
  m_world.Settle();
  EXPECT_EQ(m_world.MixerSources(B), (std::vector<int>{A, C}));
  m_world.configuration->Memberships().FixedGroup(m_world.fixedGroup)->ClearBit(C);
  // The bit was changed directly in the set, so the change is announced to the pass by hand.
  m_world.configuration->MarkMember(ChangeItem::FixedGroup, m_world.fixedGroup);
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  // One pass only turns the group mark into a listen request for the five clients. The requests
  // are still up when it returns, so the new sources are resolved by the passes of Settle() that
  // follow.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(m_world.Session(c).ListenChanged().load(), 1u) << c;
  m_world.Settle();
  EXPECT_EQ(m_world.MixerSources(B), std::vector<int>{A});
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_FALSE(m_world.AnyFlagUp()) << "the group mark was taken once";
}

TEST_F(DataProcessingPassTest, MarksMadeBeforeTheStartAreNotItsConcern) {
  // The order matters: the mark falls between Stop() and Start(), so a start that did not discard
  // older marks would send the list in the next pass. The same mark made after Start() must
  // produce one message.
  m_world.pass.Stop();
  m_world.configuration->MarkMember(ChangeItem::SystemList, 0);
  m_world.pass.Start();
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_TRUE(Only(Drain(A), MessageId::CONFIGURATION_DATA_SYSTEM_LIST).empty());
  m_world.configuration->MarkMember(ChangeItem::SystemList, 0);
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_EQ(Only(Drain(A), MessageId::CONFIGURATION_DATA_SYSTEM_LIST).size(), 1u);
}

TEST_F(DataProcessingPassTest, TheSystemListGoesToOnlinePanelsOnly) {
  m_world.SetType(C, kPortlink);
  m_world.configuration->SetSystemName(kSystemLocal, 0, "HQ");
  m_world.configuration->MarkMember(ChangeItem::SystemList, 0);
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  const auto lists = Only(Drain(A), MessageId::CONFIGURATION_DATA_SYSTEM_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].parameter, m_world.configuration->SystemListCount());
  // The parameter is the number of items and the payload is that many tagSystemListItem records
  // back to back.
  EXPECT_EQ(lists[0].payload.size(), lists[0].parameter * sizeof(tagSystemListItem));
  EXPECT_TRUE(Only(Drain(C), MessageId::CONFIGURATION_DATA_SYSTEM_LIST).empty());
}

TEST_F(DataProcessingPassTest, TheDebugFilterGoesToClientsThatUnderstandItAndTheFlagIsConsumed) {
  struct Row {
    int client;
    std::uint8_t type;
    CSoftwareVersion version;
    bool gets;
  };
  const Row rows[] = {
      {A, kPanel, CSoftwareVersion(3, 0, 0, 79, SoftwarePlatform::WindowsX86), true},
      {B, kPanel, CSoftwareVersion(3, 0, 0, 78, SoftwarePlatform::WindowsX86), false},
      {C, kPortlink, CSoftwareVersion(3, 0, 0, 45, SoftwarePlatform::WindowsX86), true},
      {3, kPortlink, CSoftwareVersion(4, 0, 0, 1, SoftwarePlatform::Linux), false},
  };
  for (const Row& row : rows) {
    m_world.SetType(row.client, row.type);
    m_world.Session(row.client).Version() = row.version;
  }
  m_world.filterChanged.store(true);
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_FALSE(m_world.filterChanged.load());
  // The expected word count is read from the live filter rather than fixed here; each word takes
  // four payload bytes.
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  const std::uint16_t count = DebugFilter().GetFilters(words);
  for (const Row& row : rows) {
    const auto filters = Only(Drain(row.client), MessageId::CLIENT_DEBUG_FILTER);
    ASSERT_EQ(filters.size(), row.gets ? 1u : 0u) << row.client;
    if (row.gets) {
      EXPECT_EQ(filters[0].parameter, count);
      EXPECT_EQ(filters[0].payload.size(), 4u * count);
    }
  }
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_TRUE(Only(Drain(A), MessageId::CLIENT_DEBUG_FILTER).empty());
}

TEST_F(DataProcessingPassTest, ConnectionStatesGoToPanelsInTheSizeTheirVersionReads) {
  // The versions sit on either side of the change in format: 4.0 reads the full client bit set,
  // 3.9 the shorter legacy one.
  m_world.Session(A).Version() = CSoftwareVersion(4, 0, 0, 0, SoftwarePlatform::WindowsX86);
  m_world.Session(B).Version() = CSoftwareVersion(3, 9, 0, 0, SoftwarePlatform::WindowsX86);
  m_world.SetType(C, kPortlink);
  m_world.tables->SetOnline(7, true);
  m_world.tables->SetRemoteSystemConnected(2, true);
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  // Draining empties the queue, so the result is kept and filtered twice, once for each message
  // kind.
  const auto a = Drain(A);
  const auto onlineA = Only(a, MessageId::CLIENT_CONNECTION_STATE_CHANGE);
  ASSERT_EQ(onlineA.size(), 1u);
  EXPECT_EQ(onlineA[0].payload.size(), kClientBitSetBytes);
  // Client n is bit n of the first byte: clients 0 to 4 give 0x1F, client 7 adds 0x80, together
  // 0x9F.
  EXPECT_EQ(onlineA[0].payload[0], 0x9F) << "clients 0-4 and 7 online";
  EXPECT_EQ(Only(a, MessageId::SYSTEM_CONNECTION_STATE_CHANGE).size(), 1u);
  const auto onlineB = Only(Drain(B), MessageId::CLIENT_CONNECTION_STATE_CHANGE);
  ASSERT_EQ(onlineB.size(), 1u);
  EXPECT_EQ(onlineB[0].payload.size(), kLegacyClientBitSetBytes);
  EXPECT_TRUE(Only(Drain(C), MessageId::CLIENT_CONNECTION_STATE_CHANGE).empty());
  EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
  EXPECT_TRUE(Only(Drain(A), MessageId::CLIENT_CONNECTION_STATE_CHANGE).empty()) << "flags taken once";
}

TEST_F(DataProcessingPassTest, PartyLinesAndFixedGroupsAreVoiceActiveWhileAMemberSpeaks) {
  m_world.configuration->Memberships().FixedGroup(m_world.fixedGroup)->SetBit(C);
  m_world.Talk(A, m_world.pl[0]);
  m_world.Settle();
  const auto plIndex = static_cast<std::uint16_t>(m_world.pl[0] - kFirstLabelId);
  const auto groupIndex = static_cast<std::uint16_t>(m_world.fixedGroupLabel - kFirstLabelId);
  CBitSet& labels = m_world.tables->LabelVoiceActivity();
  struct Step {
    int client;
    bool speaking;
    bool partyLine;
    bool group;
  };
  // Steps build on each other. A talks to the party line and C belongs to the group and, by the
  // second row's expectation, activity accumulates: A speaking lights the line, C joining lights
  // the group too, A stopping leaves the group alone, and C stopping clears both.
  const Step steps[] = {{A, true, true, false}, {C, true, true, true}, {A, false, false, true}, {C, false, false, false}};
  for (const Step& step : steps) {
    m_world.tables->SetClientVoiceActivity(step.client, m_world.Id(step.client), step.speaking);
    EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
    EXPECT_EQ(labels.TestBit(plIndex), step.partyLine) << step.client << step.speaking;
    EXPECT_EQ(labels.TestBit(groupIndex), step.group) << step.client << step.speaking;
  }
}

}  // namespace
}  // namespace orun

// Counts heap allocations made by this thread while counting is on. Every
// form of operator new and delete is replaced, so that whatever this binary
// allocates and frees goes through one pair, malloc and free (a sanitizer
// would otherwise see our new paired with its own delete).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Being thread-local, the switch and counter ignore allocations by other threads and need no
// atomics.
thread_local bool g_countAllocations = false;
thread_local int g_allocations = 0;

// Core of all the new forms; returns null on failure. A size of zero becomes one, since malloc(0)
// may return null and would look like a failure. Alignments beyond max_align_t go to
// posix_memalign, whose memory free() also accepts, so the delete forms need not know which path
// was taken.
void* CountedAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (g_countAllocations) ++g_allocations;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}
// Serves the forms of new that may not return null. The nothrow forms call CountedAllocate
// directly.
void* CountedAllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = CountedAllocate(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
// Passed by the forms without an alignment argument; it equals the limit tested in
// CountedAllocate, so they take the malloc path.
constexpr std::size_t kPlain = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) { return CountedAllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return CountedAllocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) {
  return CountedAllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return CountedAllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAllocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAllocate(size, static_cast<std::size_t>(a));
}
// Size and alignment arguments are ignored in all the delete forms below, because free() needs
// only the pointer and accepts null.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace orun {
namespace {

TEST_F(DataProcessingPassTest, AQuietPassAllocatesNothing) {
  m_world.Talk(A, m_world.pl[0]);
  m_world.Listen(B, m_world.pl[0]);
  m_world.Listen(C, m_world.Id(A));
  m_world.tables->SetClientVoiceActivity(A, m_world.Id(A), true);
  // Settling first lets one-off work and its allocations finish before counting, so the measured
  // pass has standing talk, listen and voice activity but no new request.
  m_world.Settle();
  g_allocations = 0;
  g_countAllocations = true;
  // The result is stored and checked only after counting is off, so that allocations made by the
  // test macros cannot be charged to the pass.
  const PassResult result = m_world.pass.Run();
  g_countAllocations = false;
  EXPECT_EQ(result, PassResult::Done);
  EXPECT_EQ(g_allocations, 0);
}

// The store's contract, checked by ThreadSanitizer: an editor changes
// labels, client records and gains under the edit lock while passes resolve
// and distribute, reading the same records under the read lock.
TEST_F(DataProcessingPassTest, AnEditorMayChangeTheStoreWhilePassesRun) {
  m_world.Talk(A, m_world.pl[0]);
  m_world.Listen(B, m_world.pl[0]);
  m_world.Listen(C, m_world.Id(A));
  m_world.Settle();
  CConfigurationData& config = *m_world.configuration;
  std::atomic<bool> editing{true};
  std::thread editor([&] {
    for (int round = 0; round < 300; ++round) {
      // Taken anew in each round and released at its end, which gives the passes a chance to read
      // between edits.
      const CConfigurationEditLock store(config);
      const bool odd = (round & 1) != 0;
      (void)config.SetLabelFlagB(m_world.Id(B), kIfbDestination, odd);
      (void)config.SetSelectorNames(m_world.pl[0], kSelectorNameMain, odd ? "Producers" : "Crew");
      config.MarkMember(ChangeItem::Label, m_world.pl[0] - kFirstLabelId);
      config.MarkMember(ChangeItem::SomeLabel, 0);
      // The record is copied, altered and written back through the editor, so the stored one is
      // changed only by the editor's call. The audio settings below follow the same pattern.
      tagLabelInfo record = *config.GetLabelRecord(m_world.Id(C));
      record.labelType = odd ? 12 : 10;
      (void)CLabelEditor(config).SetLabelRecord(m_world.Id(C), &record, sizeof record);
      tagAudioSettings audio = *config.AudioSettings().Get(B);
      audio.outputLevelGainStep = static_cast<std::uint8_t>(round % 8);
      (void)CClientRecordEditor(config).SetAudioSettings(B, &audio, sizeof audio, false);
      (void)config.SetSelectorVolumeGain(B, m_world.pl[0], static_cast<std::int16_t>(round % 7 - 3));
      (void)config.SetSelectorVolumeGain(C, m_world.Id(A), static_cast<std::int16_t>(round % 5));
      // Odd rounds set A's bit and even rounds clear B's.
      if (CBitSet* members = config.Memberships().FixedGroup(m_world.fixedGroup)) members->SetBitValue(static_cast<std::uint16_t>(odd ? A : B), odd);
      config.MarkMember(ChangeItem::SomeFixedGroup, 0);
    }
    editing.store(false);
  });
  CClientSession* const listeners[] = {&m_world.Session(A), &m_world.Session(B), &m_world.Session(C)};
  int passes = 0;
  // Runs for as long as the editor works, but at least ten times in case the editor finishes
  // early.
  while (editing.load() || passes < 10) {
    for (CClientSession* session : listeners) {
      // Raised before every pass, since a settled world would leave the pass with no session to
      // resolve and so little reading to overlap with the edits.
      session->ResolveAudio().store(1);
      session->ListenChanged().store(1);
    }
    // Must stay an EXPECT: a failing ASSERT would return from the test while the editor thread is
    // still joinable, and destroying such a std::thread terminates the program.
    EXPECT_EQ(m_world.pass.Run(), PassResult::Done);
    ++passes;
  }
  // Joining first makes sure that no edit is under way while the world settles and the final
  // sources are compared.
  editor.join();
  m_world.Settle();
  EXPECT_EQ(m_world.MixerSources(B), std::vector<int>{A}) << "the talk survives every edit";
}

}  // namespace
}  // namespace orun
