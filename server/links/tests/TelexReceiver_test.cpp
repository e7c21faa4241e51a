// The Trunk Master messages as the link decodes them: what each accepted
// message asks of the trunk bookkeeping and the alphas store, and that every
// short, long or out-of-range body is dropped with a warning naming it,
// leaving both untouched.
#include "server/links/CTelexReceiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/Crc16.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/CTelexConnectionHandler.h"
#include "server/links/tests/RecordingTrunking.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "05 00 01 z3": hex bytes; zN stands for N zero bytes.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  for (std::string token; in >> token;) {
    if (token[0] == 'z') out.insert(out.end(), static_cast<std::size_t>(std::stoi(token.substr(1))), 0);
    else out.push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
  }
  return out;
}

std::uint16_t StoreDigest() {
  std::uint16_t crc = 0;
  for (int slot = 0; slot < kTelexMatrices; ++slot)
    crc = ComputeCrc16(crc, reinterpret_cast<const std::uint8_t*>(&TelexAlphas().Matrix(slot)), sizeof(tagMatrixAlphas));
  for (int m = 0; m < kTelexMatrices; ++m)
    for (int t = 0; t < kTelexFunctionTypes; ++t)
      for (int b = 0; b < kAlphaBlocks; ++b) crc = ComputeCrc16(crc, reinterpret_cast<const std::uint8_t*>(&TelexAlphas().Checksum(m, t, b)), 2);
  return crc;
}

class TelexReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    TelexAlphas().Reset();
    trunking.Define(4, 2);  // trunk port 5 defined, two local assignments
    services.trunking = &trunking;
  }
  void Receive(const Bytes& payload) { receiver.Dispatch(payload.data(), static_cast<std::uint32_t>(payload.size())); }

  test::CTraceCapture traces;
  test::CRecordingTrunking trunking;
  TelexLinkServices services;
  CTelexConnectionHandler link{0, services};
  CTelexReceiver receiver{link};
};

TEST_F(TelexReceiver, AcceptedMessagesReachTheTrunkBookkeepingWithZeroBasedIndexes) {
  const struct {
    const char* message;
    std::vector<std::string> calls;
  } cases[] = {
      {"03 00 05 00 07 00 00 03 02 01 00 09 03", {"DefineTrunk 4 7"}},
      {"04 00 05", {"UndefineTrunk 4"}},
      // Port 5: local (type 0, index 2) and (1, 0); remote matrix 3 type 2 index 9.
      {"05 00 05 01 00 02 00 00 03 01 00 01 01 03 02 00 0A",
       {"SetTrunkAllocation 4 0 0 2 0 2 2 9", "SetTrunkAllocation 4 1 1 0 0 2 2 9", "FinishTrunkAllocation 4"}},
      {"05 00 06 00 00 00 00", {}},  // undefined port: traced as an error only
      {"06 00 05 02 03 01", {"ApplyTrunkCrosspoints 4 1 3 1"}},
      {"07 00 00 0B 02 05 00 06", {"SetNoTrunksAvailable 10 1 5 5"}},
      {"09 00 05 02 00 00 04 00 00 01 00 01", {"SetIncomingCallTally 4 1 0 3 0 0 1"}},
      {"09 00 06 02 00 00 04 00 00 01 00 01", {}},  // undefined port
      {"09 00 05 02 00 00 04 00 00 01 00 07", {}},  // unknown status: an error line
      {"0E", {"ResendAllocationRequests"}},
      {"0F 00 05 00 00 03 01 00 00 08", {"ValidateRequest 4 0 2 0 0 7"}},
      {"13 05 00 00 80", {"SetSystemTalking 0", "SetSystemTalking 2"}},  // matrix 31 is not a remote system
      {"13", {}},
      {"17 00 00 0A 01", {"MonitorFunctionForActivity 0 9 1"}},
      {"18 00 00 01 00 01 00 01", {"KillBusyTally 0 -1 1 0"}},
      {"10 01 02 03", {}},
      {"11 07", {}},
      {"16 01 00 00 03", {}},
      {"1B 01 02", {}},
      {"19", {}},
  };
  for (const auto& c : cases) {
    test::CRecordingTrunking fresh;
    fresh.Define(4, 2);
    services.trunking = &fresh;
    Receive(Hex(c.message));
    EXPECT_EQ(fresh.Calls(), c.calls) << c.message;
  }
  EXPECT_EQ(traces.Count("Dropped malformed"), 0) << traces.All();
  EXPECT_EQ(traces.Count("Allocation for undefined trunk '5'"), 1);
  EXPECT_EQ(traces.Count("Unknown incoming call tally 7"), 1);
}

TEST_F(TelexReceiver, RemoteAlphasNamesAndDeletionsLandInTheStore) {
  // Own matrix named "MAIN", matrix 2 (wire 3) "EAST".
  Receive(Hex("01 00 4D 41 49 4E 03 45 41 53 54"));
  EXPECT_EQ(std::u16string(TelexAlphas().Matrix(kOwnMatrixSlot).name), u"MAIN    ");
  EXPECT_EQ(std::u16string(TelexAlphas().Matrix(2).name), u"EAST    ");
  EXPECT_TRUE(TelexAlphas().TakeNamesChanged());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.OwnMatrixName()), 4), "MAIN");

  // Matrix 0 (wire 1), type 1, function 5: "ABCD", both restrictions off.
  Receive(Hex("1D 01 01 01 00 05 00 41 42 43 44 z6 z8 00 41 00 42 z12"));
  const tagMatrixAlphas& m = TelexAlphas().Matrix(0);
  EXPECT_EQ(std::string(m.alpha4[1][5], 4), "ABCD");
  EXPECT_EQ(m.restrictions[1][5], 0);
  EXPECT_EQ(std::u16string(m.alpha8U[1][5], 2), u"AB");
  EXPECT_TRUE(TelexAlphas().TakeAlphasChanged());
  EXPECT_EQ(m.typeChanged[1], 1);

  Receive(Hex("02 01 01 02 00 05"));  // deleted: an all-zero Unicode alpha
  EXPECT_EQ(m.alpha8U[1][5][0], 0);
  Receive(Hex("1D 01 01 00"));  // clear flag 0: the type blank again, not deleted
  EXPECT_EQ(std::string(m.alpha4[1][5], 4), "    ");
  EXPECT_EQ(m.alpha8U[1][5][0], u' ');
  EXPECT_EQ(traces.Count("Dropped malformed"), 0) << traces.All();
}

TEST_F(TelexReceiver, DialRequestsFromRemoteMatricesReachOnlineSipClientsOnly) {
  test::CSessionWorld world;
  world.AddClient(3, 100, "SIP ONLINE");
  world.Connected(3);
  world.AddClient(4, 100, "SIP OFFLINE");
  world.Session(4);
  world.AddClient(5, 10, "PANEL");
  world.Connected(5);
  services.sessions = &world.environment;
  for (const char* local : {"00 04", "00 05", "00 06"})
    Receive(Hex(std::string("0A 00 00 00 02 ") + local + " 00 00 05 3E 01 3D 02 3F"));
  EXPECT_EQ(world.Session(3).DialString(), "1p2");
  EXPECT_EQ(world.Session(4).DialString(), "");
  EXPECT_EQ(world.Session(5).DialString(), "");
  Receive(Hex("0A 00 00 00 02 00 04 00 00 1E "
              "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 0C"));
  EXPECT_EQ(world.Session(3).DialString(), "1111111111111111111111111");  // cut to 25
  Receive(Hex("0A 00 00 00 02 00 04 00 00 01 3F"));  // no digits: left as it was
  EXPECT_EQ(world.Session(3).DialString(), "1111111111111111111111111");
}

TEST_F(TelexReceiver, MalformedBodiesAreDroppedWithAWarningAndChangeNothing) {
  const char* cases[] = {
      // short
      "01 00 41 42 43", "02 01 00", "02 01 00 02 00", "03 z10", "04 00", "05 00 05 00 00", "05 00 05 00 00 02 00 00 01",
      "06 00 05", "06 00 05 05 00", "07 z6", "09 z10", "0A z8", "0A 00 00 00 00 00 01 00 00 03 01", "0F z8", "11",
      "14 z9", "15 z4", "16 z3", "17 z3", "18 z6", "1A z18", "1C z16", "1D 01 00 01 z36", "1E 01", "1E 01 04 DE AD",
      "1F 01",
      // long
      "03 00 05 z11", "04 00 05 00", "05 00 05 00 00 00 00 00", "06 00 05 01 00 00 00", "07 z8", "09 00 05 z10",
      "0A 00 00 00 00 00 01 00 00 00 00", "0E 00", "0F 00 05 z8", "14 z11", "15 z6", "16 z5", "17 z5", "18 z8",
      "1E 01 00 AA", "1F 01 06 00",
      // out of range
      "01 21 41 42 43 44", "01 20 41 42 43 44", "02 20 00 02 00 01", "02 00 00 02 00 01", "02 01 08 02 00 01",
      "02 01 00 02 04 00", "03 00 00 z10", "03 03 E9 z10", "03 00 05 00 01 00 04 01 z5", "04 00 00", "04 03 E9",
      "05 03 E9 00 00 00 00", "05 00 05 00 00 01 00 04 01 00", "05 00 05 00 00 00 01 21 00 00 01", "06 00 00 00",
      "07 00 04 01 00 00 00 01", "07 00 00 01 21 00 00 01", "09 00 00 z9", "0A z9", "0A 00 00 00 00 03 E9 z3",
      "0F 00 00 z7", "14 1F 00 00 40 00 00 00 40 12 34", "14 00 08 00 40 00 00 00 40 12 34",
      "14 00 00 00 40 04 00 00 40 12 34", "17 00 04 01 00", "18 00 00 01 21 00 00 01", "1A 21 z18", "1C 20 z16",
      "1D 20 00 01 z37", "1D 01 08 01 z37", "1D 01 00 01 04 00 z35",
  };
  const std::uint16_t before = StoreDigest();
  for (const char* c : cases) {
    const int warnings = traces.Count("Dropped malformed");
    Receive(Hex(c));
    EXPECT_EQ(traces.Count("Dropped malformed"), warnings + 1) << c;
  }
  EXPECT_EQ(trunking.Calls(), std::vector<std::string>{});
  EXPECT_EQ(StoreDigest(), before);
  EXPECT_EQ(traces.Count("Processing TM2MC"), 0) << traces.All();
}

TEST_F(TelexReceiver, UnknownIdsAreWarnedAboutOnly) {
  for (const char* c : {"00", "08 01", "0B", "0C", "0D", "12 00", "20", "FF 01 02"}) Receive(Hex(c));
  EXPECT_EQ(traces.Count("Processing unhandled message"), 8);
  EXPECT_EQ(trunking.Calls(), std::vector<std::string>{});
}

// Random bodies of every message id: none crashes the decoder, a body the
// checks drop is dropped with its warning, and the decoder still reads a
// good message right afterwards. The seed is printed first, so a crash shows
// it too (ORUN_TEST_SEED repeats a run).
TEST_F(TelexReceiver, RandomBodiesNeverCrashTheDecoder) {
  const char* given = std::getenv("ORUN_TEST_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::printf("SEED=%u\n", seed);
  std::fflush(stdout);
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  Bytes message;
  for (int i = 0; i < 20000; ++i) {
    message.resize(random() % 80);
    for (std::uint8_t& b : message) b = static_cast<std::uint8_t>(random());
    if (!message.empty()) message[0] = static_cast<std::uint8_t>(random() % 34);
    // A trunk-undefine body of one byte is always too short.
    if (i == 0) message = Hex("04 00");
    Receive(message);
  }
  EXPECT_GT(traces.Count("Dropped malformed"), 0) << "random bodies of wrong sizes are dropped with a warning";
  test::CRecordingTrunking fresh;
  fresh.Define(4, 2);
  services.trunking = &fresh;
  Receive(Hex("03 00 05 00 07 00 00 03 02 01 00 09 03"));
  EXPECT_EQ(fresh.Calls(), std::vector<std::string>{"DefineTrunk 4 7"}) << "the decoder after the random bodies";
}

}  // namespace
}  // namespace orun
