/*
 * Exercises the codec framework: its user count, the lookup of codecs by name and clock rate, and
 * the parse, encode, decode and modify operations of an instance. Instance ties the first two
 * together, becoming a framework user before it creates the codec and leaving only after it has
 * destroyed it. Encoding also needs a registered thread, so the operations test first shows the
 * refusal on a new thread and then registers its own.
 */
#include "common/codec/PjCodecFramework.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace orun {
namespace {

// Holds the framework and one instance for a test.
struct Instance {
  CPjCodec* codec = nullptr;
  PjCodecParam* param = nullptr;
  PjStatus status;
  Instance(const char* name, unsigned rate) {
    PjCreateCodecFramework();
    status = PjCreateCodecInstance(&codec, name, rate, &param);
  }
  // Runs after a refused creation too, so the destroy call also gets the null codec. The instance
  // goes first, while the framework still has this user.
  ~Instance() {
    PjDestroyCodecInstance(codec, param);
    PjDestroyCodecFramework();
  }
};

void RegisterThisThread() {
  // The handle points into this block, so it must outlive the call; thread_local gives each thread
  // its own.
  static thread_local std::array<long, kPjThreadBlockLongs> block{};
  PjThreadHandle handle = nullptr;
  ASSERT_EQ(PjRegisterThread(block.data(), &handle), kPjSuccess);
  EXPECT_EQ(handle, block.data());
}

TEST(PjCodecFramework, CreatesCodecsByNameAtTheirClockRates) {
  struct Case {
    const char* name;
    unsigned rate;
    PjStatus status;
  };
  // Names match in either case ("pcma"). Refusals come in three kinds: a known codec at a wrong
  // rate, a known name this build cannot create, and an unknown or empty name.
  const Case cases[] = {{"PCMU", 8000, kPjSuccess},           {"pcma", 8000, kPjSuccess},           {"G722", 16000, kPjSuccess},
                        {"GSM", 8000, kPjSuccess},            {"SPEEX", 8000, kPjSuccess},          {"SPEEX", 16000, kPjSuccess},
                        {"SPEEX", 32000, kPjSuccess},         {"PCMU", 16000, kPjEClockRate},       {"G722", 8000, kPjEClockRate},
                        {"GSM", 32000, kPjEClockRate},        {"SPEEX", 48000, kPjEClockRate},      {"iLBC", 8000, kPjECodecUnavailable},
                        {"G7221", 16000, kPjECodecUnavailable}, {"G729", 8000, kPjENotFound},         {"", 8000, kPjENotFound}};
  for (const Case& c : cases) {
    Instance instance(c.name, c.rate);
    EXPECT_EQ(instance.status, c.status) << c.name << "/" << c.rate;
    EXPECT_EQ(instance.codec != nullptr, c.status == kPjSuccess) << c.name;
    if (instance.param) {
      EXPECT_EQ(instance.param->clockRateHz, c.rate);
      EXPECT_EQ(instance.param->framesPerPacket, 1u);
      EXPECT_EQ(instance.param->frameMs, 20u);
    }
  }
}

TEST(PjCodecFramework, CountsItsUsersAndRefusesInstancesWithoutThem) {
  // Other users may exist already, so the counts are compared with this one. The refusal below can
  // be tested only from zero.
  const int before = PjCodecFrameworkUsers();
  PjCreateCodecFramework();
  PjCreateCodecFramework();
  EXPECT_EQ(PjCodecFrameworkUsers(), before + 2);
  PjDestroyCodecFramework();
  PjDestroyCodecFramework();
  EXPECT_EQ(PjCodecFrameworkUsers(), before);
  if (before == 0) {
    CPjCodec* codec = nullptr;
    PjCodecParam* param = nullptr;
    EXPECT_EQ(PjCreateCodecInstance(&codec, "PCMU", 8000, &param), kPjENotInitialized);
    PjDestroyCodecFramework();  // never below zero
    EXPECT_EQ(PjCodecFrameworkUsers(), 0);
  }
}

TEST(PjCodecFramework, ParseSplitsPacketsIntoWholeFrames) {
  Instance gsm("GSM", 8000);
  ASSERT_EQ(gsm.status, kPjSuccess);
  std::vector<std::uint8_t> packet(33 * 5);
  std::array<PjFrame, 4> frames{};
  unsigned count = 4;
  EXPECT_EQ(gsm.codec->Parse(packet.data(), 66, 100, count, frames.data()), kPjSuccess);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(frames[1].buffer, packet.data() + 33);
  // The first frame keeps the given timestamp and the next adds its samples: 100 + 160 (20 ms at
  // 8000 Hz) = 260.
  EXPECT_EQ(frames[1].timestamp, 260u);
  // count goes in as the room in frames and comes back as the number found, so it is set again
  // before each call.
  count = 4;
  EXPECT_EQ(gsm.codec->Parse(packet.data(), packet.size(), 0, count, frames.data()), kPjSuccess);
  EXPECT_EQ(count, 4u);  // no more than there is room for
  // 34 and 65 bytes do hold one whole frame, yet a size that is not a multiple of 33 is refused
  // entirely.
  for (std::size_t size : {0, 1, 32, 34, 65}) {
    count = 4;
    EXPECT_EQ(gsm.codec->Parse(packet.data(), size, 0, count, frames.data()), kPjEFrameLength) << size;
    EXPECT_EQ(count, 0u);
  }
}

TEST(PjCodecFramework, OperationsCheckThreadSizesAndRoom) {
  Instance pcmu("PCMU", 8000);
  ASSERT_EQ(pcmu.status, kPjSuccess);
  std::vector<std::int16_t> samples(160, 1000);
  std::vector<std::uint8_t> bytes(160);
  PjFrame input{samples.data(), 320, 0}, output{bytes.data(), 0, 0};
  PjStatus unregistered = kPjSuccess;
  // A new thread is sure to be unregistered, and join makes its result visible before it is read.
  std::thread([&] { unregistered = pcmu.codec->Encode(input, bytes.size(), output); }).join();
  EXPECT_EQ(unregistered, kPjENotRegistered);
  RegisterThisThread();
  EXPECT_EQ(pcmu.codec->Encode(input, 159, output), kPjETooSmall);
  // 318 bytes are 159 samples, one short of a frame.
  input.size = 318;
  EXPECT_EQ(pcmu.codec->Encode(input, bytes.size(), output), kPjEFrameLength);
  input.size = 320;
  ASSERT_EQ(pcmu.codec->Encode(input, bytes.size(), output), kPjSuccess);
  EXPECT_EQ(output.size, 160u);
  std::vector<std::int16_t> decoded(160);
  PjFrame out{decoded.data(), 0, 0};
  EXPECT_EQ(pcmu.codec->Decode(output, 100, out), kPjETooSmall);
  ASSERT_EQ(pcmu.codec->Decode(output, 320, out), kPjSuccess);
  // PCMU is lossy: near 1000 its steps are 64 wide, so the rounding error is at most 32.
  EXPECT_NEAR(decoded[0], 1000, 40);
  PjCodecParam other = *pcmu.param;
  other.vad = false;
  EXPECT_EQ(pcmu.codec->Modify(other), kPjSuccess);
  other.clockRateHz = 16000;
  EXPECT_EQ(pcmu.codec->Modify(other), kPjEClockRate);
}

TEST(PjCodecFramework, LogsAtOrBelowItsLevel) {
  // The level is shared beyond this test, so it is saved here and put back below.
  const int level = PjGetLogLevel();
  PjSetLogLevel(1);
  EXPECT_EQ(PjGetLogLevel(), 1);
  PjLog(5, "test", "not shown %d", 1);  // below the level: dropped, no crash
  PjSetLogLevel(level);
  EXPECT_STREQ(PjStatusText(kPjECodecUnavailable), "Codec not available in this build");
  EXPECT_STREQ(PjStatusText(12345), "Unknown error");
}

}  // namespace
}  // namespace orun
