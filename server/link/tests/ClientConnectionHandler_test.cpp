// The client handler driven directly on this thread: change pushes of the
// idle pass, the paced front, the logout's control mutexes, and malformed
// input from a logged-in client.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "common/records/DomainLoginKey.h"
#include "common/net/MessageCatalogue.h"
#include "server/link/CClientConnectionHandler.h"
#include "server/session/CClientSession.h"
#include "common/net/CPacedQueue.h"
#include "server/session/ControlMutexes.h"
#include "server/link/tests/HandlerOnThisThread.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::DrainQueue;
using ClientConnectionHandler = test::ClientHandlerFixture;

// The flags are set in a different order from the expected messages, so the list pins the
// handler's own sending order. The empty second pass shows that sending a record also uses up its
// flag.
TEST_F(ClientConnectionHandler, IdlePassSendsChangedRecordsOnceAndClosesADisabledClient) {
  LogIn();
  CClientChangeFlags& flags = world.configuration->ClientFlags();
  flags.Set(ClientFlag::Credentials, kPanel);
  flags.Set(ClientFlag::Audio, kPanel);
  flags.Set(ClientFlag::SelectorVolume, kPanel);
  handler->OnIdle();
  EXPECT_EQ(IdsSent(), (std::vector<std::uint16_t>{Id(MessageId::CLIENT_AUDIO_SETTINGS),
                                                   Id(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS),
                                                   Id(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS)}));
  handler->OnIdle();
  EXPECT_TRUE(IdsSent().empty());
  EXPECT_FALSE(handler->IsCloseRequested());
  // Disabling the label does not close the link by itself; the next idle pass notices it and
  // requests the close.
  world.configuration->SetLabelDisabled(kPanel, true);
  handler->OnIdle();
  EXPECT_TRUE(handler->IsCloseRequested());
}

TEST_F(ClientConnectionHandler, RecordsSentByTheClientAreNotSentBack) {
  LogIn();
  const RecordView options = world.configuration->GetClientOptionsRecord(kPanel);
  // Edited in a copy, so the new value can reach the configuration only through OnMessage.
  std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(options.data),
                                  static_cast<const std::uint8_t*>(options.data) + options.size);
  bytes[3] = 1;  // HIDE_DISABLED_SELECTORS
  handler->OnMessage(Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS), kPanel, bytes.data(),
                     static_cast<int>(bytes.size()));
  // The idle pass is where a changed record would be pushed, so it has to run before an empty
  // queue proves anything.
  handler->OnIdle();
  EXPECT_EQ(world.configuration->ClientOptions().Panel(kPanel)->hideDisabledSelectors, 1);
  EXPECT_TRUE(IdsSent().empty());
}

// Another thread holds the mixer mutex for 400 ms while the logout runs here. The logout has to
// block until that thread lets go, and only then end the session and bring its login count back to
// 0.
TEST_F(ClientConnectionHandler, LogoutWaitsForTheControlMutexesItNeeds) {
  LogIn();
  // Both threads "run": their mutexes exist.
  ASSERT_TRUE(DataProcessingControlMutex().Create());
  ASSERT_TRUE(MixerControlMutex().Create());
  test::CTraceCapture trace;
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  std::thread mixer([&] {
    const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
    held = true;
    SleepMs(400);  // longer than any other holder's wait
    // Set while the lock is still held, so whoever gets the mutex next is certain to find it true.
    released = true;
  });
  // Without this wait the logout could take the mutex first and finish with released still false.
  ASSERT_TRUE(test::WaitFor([&] { return held.load(); }));
  handler->OnDisconnected();
  EXPECT_TRUE(released.load()) << "the logout went on before the mixer let go";
  mixer.join();
  // Tells a real wait from one that gave up and carried on without the mutex.
  EXPECT_EQ(trace.All().find("unable to get control"), std::string::npos);
  EXPECT_FALSE(world.Session(kPanel).IsActive());
  EXPECT_EQ(world.Session(kPanel).LoginCount().load(), 0u);
  {
    // The data-processing mutex was released again.
    const CControlMutex::CLock again = DataProcessingControlMutex().AcquireControl(0);
    EXPECT_TRUE(again.OwnsMutex());
  }
  DataProcessingControlMutex().Close();
  MixerControlMutex().Close();
  handler->OnConnected();
}

TEST_F(ClientConnectionHandler, PasswordsNeverReachTheTrace) {
  // Capturing starts before the login, so the lines of login, logout and reconnect are all
  // searched.
  test::CTraceCapture trace;
  LogIn();
  handler->OnDisconnected();
  handler->OnConnected();
  EXPECT_EQ(trace.All().find("secret"), std::string::npos);
}

// Fixed payloads of odd sizes or contents come first, then up to 3000 random messages. After each
// random one the client must still be logged in or have a close requested.
TEST_F(ClientConnectionHandler, MalformedAndRandomMessagesAreDroppedCleanly) {
  LogIn();
  struct Row {
    MessageId id;
    std::vector<std::uint8_t> payload;
  };
  // In the membership row the first two bytes, read low byte first, announce 0x2710 = 10,000
  // entries, but just two more bytes follow.
  const Row rows[] = {
      {MessageId::DESKSET_TALK_ON, {1}},
      {MessageId::DISABLE_REQUEST, {1, 2, 3}},
      {MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, {0x10, 0x27, 0xFF, 0xFF}},     // count beyond the bytes
      {MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, std::vector<std::uint8_t>(27)},
      {MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST, std::vector<std::uint8_t>(41)},
      {MessageId::CLIENT_LOGIN_REQUEST, std::vector<std::uint8_t>(108)},
      {MessageId::CLIENT_STATUS_REPORT, std::vector<std::uint8_t>(30)},
  };
  for (const Row& row : rows) handler->OnMessage(Id(row.id), 0, row.payload.data(), static_cast<int>(row.payload.size()));
  EXPECT_TRUE(world.tables->IsOnline(kPanel));  // any first report, even a 30-byte one

  // A new seed for each run covers new input; the failure message prints it so that the same
  // sequence can be repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::vector<std::uint8_t> payload(2048);
  for (int i = 0; i < 3000; ++i) {
    const MessageSpec& spec = kMessageCatalogue[random() % std::size(kMessageCatalogue)];
    if (spec.id == Id(MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST)) continue;  // reads the disk
    // About one message in three gets a size from the catalogue, so that it can pass a length
    // check and have its random content read. The others get 0 to 2047 bytes.
    const std::size_t bytes = random() % 3 == 0 ? spec.size1 : random() % payload.size();
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    handler->OnMessage(spec.id, static_cast<std::uint16_t>(random()), payload.data(), static_cast<int>(bytes));
    // Runs after each message so that changes it flagged are pushed at once, and the drain that
    // follows keeps the queue from filling up.
    handler->OnIdle();
    (void)DrainQueue(*handler->GetOutgoingQueue());
    ASSERT_TRUE(handler->ClientIndex() == kPanel || handler->IsCloseRequested()) << "seed " << seed;
    if (handler->IsCloseRequested()) break;  // a random DISABLE of itself ends the link
  }
}

// Reports of six sizes, from 16 to 48 bytes, each get exactly one answer of the same full size,
// carrying the packet count stored beforehand.
TEST_F(ClientConnectionHandler, StatusReportsAreAnsweredWithZeroedReservedBytes) {
  LogIn();
  world.Session(kPanel).Audio().PacketsReceived().store(77);
  for (const std::size_t size : {16u, 18u, 20u, 24u, 40u, 48u}) {
    SCOPED_TRACE(size);
    // Filled with 0x11 rather than 0, so report bytes that leaked into the answer's reserved field
    // would show.
    const std::vector<std::uint8_t> report(size, 0x11);
    handler->OnMessage(Id(MessageId::CLIENT_STATUS_REPORT), 0, report.data(), static_cast<int>(report.size()));
    const auto sent = DrainQueue(*handler->GetOutgoingQueue());
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].id, Id(MessageId::CLIENT_STATUS_RESPONSE));
    StatusResponsePayload answer;
    ASSERT_EQ(sent[0].payload.size(), sizeof answer);
    std::memcpy(&answer, sent[0].payload.data(), sizeof answer);
    EXPECT_EQ(answer.packetsReceived, 77u);
    // The OR of the four bytes is 0 only if each of them is 0.
    EXPECT_EQ(answer.reserved12[0] | answer.reserved12[1] | answer.reserved12[2] | answer.reserved12[3], 0);
  }
}

TEST_F(ClientConnectionHandler, AStatusReportIsAnsweredAndFramedWithoutAllocating) {
  // A busy panel reports a hundred times a second, a thousand of them at once.
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_TRUE(test::AllocationCountingWorks());
  LogIn();
  const std::vector<std::uint8_t> report(sizeof(StatusReportPayload), 0x11);
  std::uint8_t frames[1024];
  int framed = 0;
  int allocations = 0;
  // Each round overwrites the count, so only the third is judged and the earlier ones may allocate
  // while things settle.
  for (int round = 0; round < 3; ++round) {  // the first reports make the client online
    const test::CAllocationCount count;
    handler->OnMessage(Id(MessageId::CLIENT_STATUS_REPORT), 0, report.data(), static_cast<int>(report.size()));
    handler->ProcessState();
    handler->OnIdle();
    framed = handler->GetOutgoingQueue()->DrainFrames(FrameForm::Framed, frames, sizeof frames, 0);
    // Read before any check runs, since the test library may allocate on its own account.
    allocations = count.Count();
  }
  // The size of exactly one framed answer, so the round queued nothing else.
  EXPECT_EQ(framed, static_cast<int>(FrameBytes(FrameForm::Framed, sizeof(StatusResponsePayload))));
  EXPECT_EQ(allocations, 0);
}

TEST_F(ClientConnectionHandler, SelectorVolumeStepsStopAtTheLimitsOfTheSum) {
  const std::int16_t label = world.AddPartyLine();
  // At 0 the output level adds nothing to the sum, so the limits of -3 and 3 show directly in the
  // selector's gain.
  world.configuration->System().Options().audioOutputLevelGainStep = 0;
  LogIn();
  struct Row {
    std::int16_t gain;
    std::int16_t step;
    std::int16_t after;
  };
  // Each row is gain, step and expected gain: -2 with step -1 reaches -3, -3 with the same step
  // stays there, and step 0 leaves 1 as it is.
  const Row rows[] = {{-3, -1, -3}, {-2, -1, -3}, {3, 1, 3}, {2, 1, 3}, {1, 0, 1}};
  for (const Row& row : rows) {
    // Gives each row its own number in a failure message: gain 2 with step 1 shows as 21, gain -3
    // with step -1 as -31.
    SCOPED_TRACE(row.gain * 10 + row.step);
    ASSERT_TRUE(world.configuration->SetSelectorVolumeGain(kPanel, label, row.gain));
    const SelectorVolumeGainPayload request{static_cast<std::uint16_t>(label), row.step};
    handler->OnMessage(Id(MessageId::DESKSET_SELECTOR_VOLUME_GAIN), 0,
                       reinterpret_cast<const std::uint8_t*>(&request), sizeof request);
    // Outside the range of expected gains, so a getter that wrote nothing could not pass by
    // chance.
    std::int16_t gain = 99;
    ASSERT_TRUE(world.configuration->GetSelectorVolumeGain(kPanel, label, gain));
    EXPECT_EQ(gain, row.after);
  }
}

// Pushes 100 messages at a queue made for 20. The surplus has to wait in the paced front, and each
// Feed after a drain moves more of it on, in order.
TEST(PacedQueue, KeepsOrderAndLosesNothingWhenTheQueueIsFull) {
  CMessageFifo queue(20);
  queue.Enable();
  CPacedQueue paced;
  paced.SetTarget(&queue);
  // The number also travels as the message parameter, which is what the order is checked by.
  for (std::uint16_t n = 0; n < 100; ++n) ASSERT_TRUE(paced.Copy(MessageId::CLIENT_RESTORE_TALK_SELECTOR, n, &n, 2));
  EXPECT_GT(paced.WaitingCount(), 0u);
  std::vector<std::uint16_t> order;
  while (order.size() < 100) {
    for (const auto& m : DrainQueue(queue)) order.push_back(m.parameter);
    paced.Feed();
    // Stops once the queue is empty and nothing waits, so a lost message fails the size check
    // below instead of looping for ever.
    if (queue.FreeEntries() == queue.GetCapacity() - 1 && paced.WaitingCount() == 0) break;
  }
  ASSERT_EQ(order.size(), 100u);
  for (std::uint16_t n = 0; n < 100; ++n) EXPECT_EQ(order[n], n);
  // Nothing was dropped, so the surplus was held back and never forced into a full queue.
  EXPECT_EQ(queue.GetDropCount(), 0u);
  // A payload its message cannot have is refused, not sent.
  const std::uint8_t three[3] = {};
  EXPECT_FALSE(paced.Copy(MessageId::CLIENT_RESTORE_TALK_SELECTOR, 0, three, 3));
}

// Applying the transform twice with the same port gives the input back, while ports 5000 and 5001
// give different results. All 40 bytes are compared, including the zeros after the short name.
TEST(DomainLoginKey, IsASettingAndDependsOnThePort) {
  const std::uint8_t name[40] = {'a', 0, 'b', 0};
  std::uint8_t onA[40], onB[40], back[40];
  ASSERT_TRUE(TransformDomainPassword(name, sizeof name, 5000, onA));
  ASSERT_TRUE(TransformDomainPassword(name, sizeof name, 5001, onB));
  EXPECT_NE(std::memcmp(onA, onB, sizeof onA), 0);
  ASSERT_TRUE(TransformDomainPassword(onA, sizeof onA, 5000, back));
  EXPECT_EQ(std::memcmp(back, name, sizeof name), 0);
  // A table of 16 bytes is accepted and changes the result for the same name and port; a length of
  // 15 is refused.
  const DomainLoginKeyTable other{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(SetDomainLoginKeyTable(other.data(), other.size()));
  ASSERT_TRUE(TransformDomainPassword(name, sizeof name, 5000, back));
  EXPECT_NE(std::memcmp(back, onA, sizeof onA), 0);
  EXPECT_FALSE(SetDomainLoginKeyTable(other.data(), 15));
  // The table is shared by the process, so the built-in one is put back before other tests use it.
  RestoreBuiltInDomainLoginKeyTable();
  EXPECT_EQ(CurrentDomainLoginKeyTable(), BuiltInDomainLoginKeyTable());
}

}  // namespace
}  // namespace orun
