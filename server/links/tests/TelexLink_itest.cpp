// The Trunk Master link set against the Trunk Master simulator over real UDP
// on loopback: start-up, role arbitration, the challenge, checksums, local
// alphas, dial requests and trunk queries, byte for byte as the simulator
// receives them.
#include "server/links/TelexLinkSet.h"

#include <gtest/gtest.h>

#include <string>

#include "common/rudp/RudpExecutive.h"
#include "platform/Ipv4Text.h"
#include "platform/registry/CRegistryKey.h"
#include "server/config/ServerRegistry.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/tests/RecordingTrunking.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"
#include "tools/trunkmaster/CTrunkMaster.h"

namespace orun {
namespace {

using trunkmaster::Bytes;
using trunkmaster::CTrunkMaster;

// Gives 256 characters between 0x21 and 0x7E, the length and range a challenge text must have. As
// 7 and 94 share no factor, all 94 characters appear before the sequence repeats.
std::string TestChallengeText() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += static_cast<char>(0x21 + (i * 7) % 94);
  return text;
}

// The size test comes first and short-circuits, so std::equal never reads past the end of a
// message shorter than the prefix.
int CountPrefix(const std::vector<Bytes>& messages, const Bytes& prefix) {
  int n = 0;
  for (const Bytes& m : messages) n += m.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), m.begin());
  return n;
}

class TelexLink : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseRegistryKeys();
    SelectRegistryProfile("");
    // The alphas store is shared by the whole process, so what an earlier test left in it would
    // change the checksums sent here.
    TelexAlphas().Reset();
    StopTelexConnections();  // nothing started: a no-op
    ASSERT_TRUE(main.Open(0));
  }
  void TearDown() override {
    // The link was given a pointer to the fixture's trunking and is served by another thread, so
    // it has to stop before the members are destroyed, which happens after TearDown.
    StopTelexConnections();
    CloseRegistryKeys();
  }
  void SetChallengeText(const std::string& text) {
    CRegistryKey user;
    ASSERT_TRUE(user.Create(RegistryRoot::User, "Software\\Pelliton\\Crossbar\\Default"));
    ASSERT_TRUE(user.SetString(kTelexChallengeTextValue, text));
  }
  void Start(CTrunkMaster* backup = nullptr) {
    TelexLinkSettings settings;
    settings.mainAddress = Ipv4FromText("127.0.0.1");
    settings.mainPort = main.Port();
    if (backup) {
      settings.backupAddress = settings.mainAddress;
      settings.backupPort = backup->Port();
    }
    settings.localPort = 0;
    ASSERT_EQ(StartTelexConnections(settings, &trunking, nullptr), 0);
  }
  // Up to the end of the start-up burst on the main link.
  void StartUp() {
    Start();
    // The order matters: the link announces its state, the simulator returns its own and then its
    // options, and the link replies with the burst that ends in 0x10 0xFF. Whatever a test sends
    // after this comes behind that burst.
    ASSERT_TRUE(main.WaitFor({0x1A, 0x01, 0x06}));
    ASSERT_TRUE(main.Send({0x1F, 0x01, 0x06}));
    ASSERT_TRUE(main.Send({0x19, 0x00, 0x00}));
    ASSERT_TRUE(main.WaitFor({0x10, 0xFF}));
  }
  // Sends a checksum the link does not hold and waits for its resend request:
  // everything sent before it has been handled.
  void RoundTrip() {
    // Taken before the send, so that the answer to an earlier round trip cannot satisfy the wait.
    const std::size_t from = main.Received().size();
    // Matrix 30, type 7, start 0x03C0 (960): the tests' own checksum messages stay away from these
    // values, so the request cannot be mistaken for one of theirs.
    ASSERT_TRUE(main.Send({0x14, 0x1E, 0x07, 0x00, 0x40, 0x03, 0xC0, 0x00, 0x40, 0x00, 0x00}));
    ASSERT_TRUE(main.WaitFor({0x11, 0x1E, 0x07}, from));
  }

  test::CTempFolder temp;
  test::CTraceCapture traces;
  test::CRecordingTrunking trunking;
  CTrunkMaster main;
};

TEST_F(TelexLink, StartUpSendsLinkStateIdentificationAndChecksumsInOrder) {
  // Both passes expect the same burst. The second sends no 0x1F at all, so the options message by
  // itself has to set it off.
  for (const bool optionsFirst : {false, true}) {
    SCOPED_TRACE(optionsFirst ? "options before the link-state answer" : "link-state answer first");
    StopTelexConnections();
    // A new simulator for each pass keeps Received() free of the other pass's messages; the count
    // and fixed indexes below depend on that.
    CTrunkMaster tm;
    ASSERT_TRUE(tm.Open(0));
    TelexLinkSettings settings;
    settings.mainAddress = Ipv4FromText("127.0.0.1");
    settings.mainPort = tm.Port();
    settings.localPort = 0;
    ASSERT_EQ(StartTelexConnections(settings, &trunking, nullptr), 0);
    ASSERT_TRUE(tm.WaitFor({0x1A}));
    EXPECT_TRUE(IsTelexLinkUp());
    if (!optionsFirst) {
      ASSERT_TRUE(tm.Send({0x1F, 0x01, 0x06}));
    }
    ASSERT_TRUE(tm.Send({0x19, 0x00, 0x03}));
    ASSERT_TRUE(tm.WaitFor({0x10, 0xFF}));
    const std::vector<Bytes> m = tm.Received();
    ASSERT_EQ(m.size(), 21u);  // link state, options, identification, 17 blocks, end marker
    EXPECT_EQ(m[0], (Bytes{0x1A, 0x01, 0x06}));
    EXPECT_EQ(m[1], (Bytes{0x17, 0x5D, 0x20}));
    EXPECT_EQ(m[2], (Bytes{0x08, 0x10, 0x03, 0xE8}));
    // After the id come type, total, start, count and checksum, high byte first. Type 0 has 0x03E8
    // = 1000 functions in blocks of 64: 15 full ones and a last one of 1000 - 960 = 40 (0x28),
    // which makes m[3] to m[18]. Type 1 has 50 and needs only m[19].
    EXPECT_EQ(m[3], (Bytes{0x10, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0x40, 0xDE, 0x7C}));
    EXPECT_EQ(m[18], (Bytes{0x10, 0x00, 0x03, 0xE8, 0x03, 0xC0, 0x00, 0x28, 0x3C, 0x45}));
    EXPECT_EQ(m[19], (Bytes{0x10, 0x01, 0x00, 0x32, 0x00, 0x00, 0x00, 0x32, 0x73, 0xFF}));
    EXPECT_EQ(m[20], (Bytes{0x10, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(traces.Count("Server ready for Telex Trunk Master connection ... Main IP Address: 127.0.0.1:"), 2);
  EXPECT_EQ(traces.Count("Unable to Allocate Transmit Buffer"), 0);
}

TEST_F(TelexLink, BackupReportedPrimaryTakesOverAndBothAnnounceTheirNewState) {
  test::CAllTracesOn allTraces;
  CTrunkMaster backup;
  ASSERT_TRUE(backup.Open(0));
  Start(&backup);
  ASSERT_TRUE(main.WaitFor({0x1A, 0x01, 0x06}));
  ASSERT_TRUE(backup.WaitFor({0x1A, 0x01, 0x03}));
  EXPECT_EQ(GetActiveTelexConnectionHandler()->LinkNumber(), 0u);

  ASSERT_TRUE(main.Send({0x1F, 0x01, 0x03}));
  ASSERT_TRUE(backup.Send({0x1F, 0x01, 0x06}));
  // Both answers in before arbitrating, as the two links take them in no set
  // order. A message is handled under the task lock, which arbitration takes
  // to read the states, so a traced answer's state is seen.
  const auto answered = [&](const std::string& link, const std::string& state) {
    return traces.Count(link + ": Processing TM2MC_ETHERNET_LINK_STATE_MESSAGE (Size: 2) ... Computer State: 0x01, Link State: " +
                        state) == 1;
  };
  ASSERT_TRUE(test::WaitFor([&] { return answered("[Link #0]", "0x03") && answered("[Link #1]", "0x06"); }));
  // The trunking thread arbitrates every cycle.
  ASSERT_TRUE(test::WaitFor([&] {
    // Called until both announcements are in. At the start main got one 0x06 and backup one 0x03,
    // so a count of one for the opposite state means a single change on each side.
    ArbitrateTelexLinks();
    return CountPrefix(main.Received(), {0x1A, 0x01, 0x03}) == 1 && CountPrefix(backup.Received(), {0x1A, 0x01, 0x06}) == 1;
  }));
  EXPECT_EQ(GetActiveTelexConnectionHandler()->LinkNumber(), 1u);
  // Here 1 stands for a remote that reported 0x06 and 2 for one that reported 0x03. Each link sets
  // its own remote against the other link's, so the two lines mirror each other.
  EXPECT_EQ(traces.Count("[Link #0]: Switching to Secondary ... Remote Link State: 2, Main or Backup Remote Link State: 1"), 1);
  EXPECT_EQ(traces.Count("[Link #1]: Switching to Primary ... Remote Link State: 1, Main or Backup Remote Link State: 2"), 1);

  // Both reported primary: neither changes.
  ASSERT_TRUE(main.Send({0x1F, 0x01, 0x06}));
  ASSERT_TRUE(test::WaitFor([&] {
    CTaskLock lock;
    return GetActiveTelexConnectionHandler()->RemoteLinkState() == 1 &&
           CountPrefix(main.Received(), {0x1A}) == 2;
  }));
  ArbitrateTelexLinks();
  ArbitrateTelexLinks();
  EXPECT_EQ(GetActiveTelexConnectionHandler()->LinkNumber(), 1u);
  EXPECT_EQ(traces.Count("Switching to"), 2);
}

TEST_F(TelexLink, ChallengeIsAnsweredWithADigestTheTrunkMasterVerifies) {
  const std::string text = TestChallengeText();
  SetChallengeText(text);
  StartUp();
  // The name and the talking mask go into the digest, so both must reach the link before the
  // challenge does.
  ASSERT_TRUE(main.Send({0x01, 0x00, 'M', 'A', 'I', 'N'}));
  ASSERT_TRUE(main.Send({0x13, 0x05, 0x00, 0x00, 0x80}));
  const std::array<std::uint8_t, 4> name{{'M', 'A', 'I', 'N'}}, talking{{0x05, 0x00, 0x00, 0x80}};

  ASSERT_TRUE(main.Send({0x1E, 0x01, 0x04, 0xDE, 0xAD, 0xBE, 0xEF}));
  std::size_t at = 0;
  const auto answer = main.WaitFor({0x19, 0x01, 0x04, 0xDE, 0xAD, 0xBE, 0xEF}, 0, 20000, &at);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(CTrunkMaster::VerifyChallengeAnswer(*answer, {0xDE, 0xAD, 0xBE, 0xEF}, talking, name, text));
  // With a different talking mask the same answer must fail, which shows that the digest covers
  // the mask and that the check can say no.
  EXPECT_FALSE(CTrunkMaster::VerifyChallengeAnswer(*answer, {0xDE, 0xAD, 0xBE, 0xEF}, {}, name, text));

  ASSERT_TRUE(main.Send({0x1E, 0x01, 0x00}));
  const auto empty = main.WaitFor({0x19, 0x01, 0x00}, at + 1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 27u);  // the id and 26 bytes
  EXPECT_TRUE(CTrunkMaster::VerifyChallengeAnswer(*empty, {}, talking, name, text));
  EXPECT_EQ(traces.All().find(text.substr(0, 16)), std::string::npos);  // the text is never traced
}

TEST_F(TelexLink, WithoutAChallengeTextOneErrorAndNoAnswer) {
  StartUp();
  ASSERT_TRUE(main.Send({0x1E, 0x01, 0x04, 0xDE, 0xAD, 0xBE, 0xEF}));
  // The absence of an answer means something only once the challenge has been handled, so the
  // round trip comes before the count.
  RoundTrip();
  EXPECT_EQ(CountPrefix(main.Received(), {0x19}), 0);
  EXPECT_EQ(traces.Count("challenge text is not configured"), 1);

  StopTelexConnections();
  // One character short of the 256 required: the reader returns an empty text and traces why,
  // instead of passing the short one on.
  SetChallengeText(std::string(255, 'x'));
  EXPECT_EQ(ReadTelexChallengeText(), "");
  EXPECT_EQ(traces.Count("challenge text is not 256 printable ASCII characters"), 1);
}

TEST_F(TelexLink, RemoteChecksumsAskForMissingBlocksAndRemoveEmptiedOnes) {
  StartUp();
  // Matrix 1 (wire 2), type 0, function 3 named; its block then reported empty.
  ASSERT_TRUE(main.Send({0x1D, 0x02, 0x00, 0x01, 0x00, 0x03, 0x06, 'A', 'B', 'C', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The matrix number counts from 0 in a 0x14 message but from 1 in a 0x1D: 0x01 below and 0x02
  // above both mean slot 1.
  ASSERT_TRUE(main.Send({0x14, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x53, 0xE5}));  // as held: no resend
  ASSERT_TRUE(main.Send({0x14, 0x00, 0x00, 0x00, 0x50, 0x00, 0x40, 0x00, 0x10, 0x12, 0x34}));  // different
  ASSERT_TRUE(main.WaitFor({0x11}));
  ASSERT_TRUE(main.Send({0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xAB, 0xCD}));  // total 0
  RoundTrip();
  const std::vector<Bytes> m = main.Received();
  ASSERT_EQ(CountPrefix(m, {0x11}), 2);  // the different block and the round trip's
  EXPECT_EQ(CountPrefix(m, {0x11, 0x00, 0x00, 0x00, 0x40, 0x00, 0x10}), 1);  // min(64, 80 - 64) from 64

  CTaskLock lock;  // the task thread writes the store under it
  EXPECT_EQ(TelexAlphas().Matrix(0).functionCounts[0], 0x50u);
  EXPECT_EQ(TelexAlphas().Matrix(1).alpha8U[0][3][0], 0);
  // The bytes 0xAB 0xCD stay in wire order, so a little-endian host reads them as 0xCDAB. Block 1
  // of slot 0, from function 64, keeps its new checksum even though its alphas had to be asked
  // for.
  EXPECT_EQ(TelexAlphas().Checksum(1, 0, 0), 0xCDAB);  // kept as received
  EXPECT_EQ(TelexAlphas().Checksum(0, 0, 1), 0x3412);
}

TEST_F(TelexLink, ResendOfLocalAlphasComesInMessagesOfSixteenRecords) {
  StartUp();
  // Type 0, 0x20 = 32 records from function 0, which at 16 to a message makes two.
  ASSERT_TRUE(main.Send({0x15, 0x00, 0x00, 0x00, 0x00, 0x20}));
  RoundTrip();
  const std::vector<Bytes> m = main.Received();
  ASSERT_EQ(CountPrefix(m, {0x18, 0x00, 0x01}), 2);
  const auto blank = CTrunkMaster::BlankAlphaRecord();
  for (const Bytes& b : m) {
    if (b[0] != 0x18) continue;
    ASSERT_EQ(b.size(), 3u + 38u * 16u);
    // Records of 38 bytes follow a 3-byte header. The comparison starts at 5, past the first two
    // bytes of the first record.
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), b.begin() + 5));
  }
}

TEST_F(TelexLink, SendersFromOtherThreadsReachTheActiveLink) {
  StartUp();
  EXPECT_TRUE(WithActiveTelexHandler([](CTelexConnectionHandler& h) {
    h.SendDialRequestToRemoteMatrices(7, 1, 0, 4, 300, nullptr);
    h.SendDialRequestToRemoteMatrices(7, 1, 0, 4, 300, "1P2#");
    h.SendTrunkAllocationRequest(0, 0, 7, 1, 2, 4, true, false);
    h.SendTrunkDeallocationRequest(12, 0, 7, 1, 2, 4);
  }));
  ASSERT_TRUE(main.WaitFor({0x03}));
  const std::vector<Bytes> m = main.Received();
  // Counting from the end makes these checks independent of the length of the start-up burst.
  // Function 4 goes out one higher, as 0x0005, while 300 goes out unchanged as 0x012C.
  EXPECT_EQ(m[m.size() - 4], (Bytes{0x09, 0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x05, 0x01, 0x2C, 0x01, 0x3F}));
  // The digits take 9 codes: 0x3E in front, 0x01, five 0x3D for the P, 0x02, and 0x0C for the #.
  EXPECT_EQ(m[m.size() - 3], (Bytes{0x09, 0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x05, 0x01, 0x2C, 0x09, 0x3E, 0x01, 0x3D,
                                    0x3D, 0x3D, 0x3D, 0x3D, 0x02, 0x0C}));
  EXPECT_EQ(m[m.size() - 2], (Bytes{0x02, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x08, 0x02, 0x02, 0x00, 0x05}));
  EXPECT_EQ(m[m.size() - 1], (Bytes{0x03, 0x00, 0x0C, 0x00, 0x00, 0x08, 0x02, 0x02, 0x00, 0x05}));

  StopTelexConnections();
  // With no active handler the callback must not run at all; FAIL() catches a call that the false
  // result alone would not show.
  EXPECT_FALSE(WithActiveTelexHandler([](CTelexConnectionHandler&) { FAIL(); }));
}

TEST_F(TelexLink, ALostLinkForgetsItsQueueAndStartsAgain) {
  StartUp();
  main.SetAnswering(false);
  ASSERT_TRUE(WithActiveTelexHandler([](CTelexConnectionHandler& h) {
    for (int i = 0; i < 8; ++i) h.SendDialRequestToRemoteMatrices(i, 1, 0, 4, 300, nullptr);
  }));
  ASSERT_TRUE(test::WaitFor([] { return !IsTelexLinkUp(); }));  // about 5 s without acknowledgements
  main.SetAnswering(true);
  ASSERT_TRUE(test::WaitFor([&] { return CountPrefix(main.Received(), {0x1A, 0x01, 0x06}) == 2; }));
  // Anything replayed would arrive ahead of this answer, so the zero below is final.
  RoundTrip();
  EXPECT_EQ(CountPrefix(main.Received(), {0x09}), 0);  // nothing queued before the loss is replayed
}

TEST_F(TelexLink, CrosspointsNotMatchingTheAllocationAskForTheTrunk) {
  trunking.Define(4, 2);
  StartUp();
  // Trunk 4 was defined with two local assignments, but this message covers one. The link applies
  // nothing and asks for the trunk with 0x04, naming it as port 5.
  ASSERT_TRUE(main.Send({0x06, 0x00, 0x05, 0x01, 0x01, 0x01}));
  ASSERT_TRUE(main.WaitFor({0x04, 0x00, 0x05}));
  ASSERT_TRUE(main.Send({0x06, 0x00, 0x05, 0x02, 0x03, 0x01}));
  ASSERT_TRUE(test::WaitFor([&] { return !trunking.Calls().empty(); }));
  EXPECT_EQ(trunking.Calls(), std::vector<std::string>{"ApplyTrunkCrosspoints 4 1 3 1"});
}

}  // namespace
}  // namespace orun
