#include "common/net/CPacketRingBuffer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/Sanitizers.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

TEST(CPacketRingBuffer, TenByteRingHoldsNineAndReportsFullOncePerEpisode) {
  test::CTraceCapture trace;
  CPacketRingBuffer ring(10u, "R: ");
  const std::uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ring.Write(data, 9);
  EXPECT_EQ(ring.GetFillLevel(), 9u);
  ring.Write(data, 1);
  ring.Write(data, 1);
  EXPECT_EQ(ring.GetDroppedCount(), 2u);
  std::uint8_t out[9];
  std::uint32_t n = 4;
  ring.Read(out, n);
  ring.Write(data, 1);
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "R: Ring Buffer full ... cannot add new packet!");
  EXPECT_EQ(lines[1], "R: Ring Buffer no longer full ...");
}

// A writer may be a real-time period or a receive thread writing every frame:
// a disabled ring says so once each time it is disabled, not once a write.
TEST(CPacketRingBuffer, ADisabledRingDiscardsAndSaysSoOncePerDisabling) {
  test::CTraceCapture trace;
  CPacketRingBuffer ring(64u, "R: ");
  const std::uint8_t data[4] = {1, 2, 3, 4};
  ring.DisableInput();
  for (int i = 0; i < 100; ++i) ring.Write(data, 4);
  EXPECT_EQ(ring.GetFillLevel(), 0u);
  EXPECT_EQ(trace.Count("Input disabled ...  Discarding data."), 1);
  ring.EnableInput();
  ring.Write(data, 4);
  EXPECT_EQ(ring.GetFillLevel(), 4u);
  ring.DisableInput();
  for (int i = 0; i < 100; ++i) ring.Write(data, 4);
  EXPECT_EQ(trace.Count("Input disabled ...  Discarding data."), 2);
  EXPECT_EQ(trace.Lines().size(), 2u);
}

TEST(CPacketRingBuffer, AnUntracedRingOnlyCountsWhatAFullRingDrops) {
  test::CTraceCapture trace;
  CPacketRingBuffer ring(10u, "R: ");
  ring.SetFullTraced(false);
  const std::uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ring.Write(data, 9);
  for (int i = 0; i < 5; ++i) ring.Write(data, 1);
  std::uint8_t out[9];
  std::uint32_t n = 4;
  ring.Read(out, n);
  ring.Write(data, 1);
  EXPECT_EQ(ring.GetDroppedCount(), 5u);
  EXPECT_TRUE(trace.Lines().empty());
}

TEST(CPacketRingBuffer, WrapsAroundWithoutLosingOrder) {
  CPacketRingBuffer ring(7u, "wrap");
  std::uint8_t next = 0, expect = 0;
  for (int round = 0; round < 50; ++round) {
    std::uint8_t chunk[4];
    for (auto& b : chunk) b = next++;
    ring.Write(chunk, 4);
    std::uint8_t out[4];
    std::uint32_t n = 4;
    ring.Read(out, n);
    ASSERT_EQ(n, 4u);
    for (auto b : out) ASSERT_EQ(b, expect++);
  }
}

TEST(CPacketRingBuffer, UnderrunReadsWhatIsHeldAndMayStopOutput) {
  CPacketRingBuffer ring(32u, "u");
  ring.EnableStopOnUnderrun();
  const std::uint8_t data[5] = {};
  ring.Write(data, 5);
  std::uint8_t out[8];
  std::uint32_t n = 8;
  ring.Read(out, n);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(ring.GetUnderrunCount(), 1u);
  EXPECT_TRUE(ring.IsOutputStopped());
  ring.Write(data, 5);
  n = 5;
  ring.Read(out, n);
  EXPECT_EQ(n, 0u);
}

TEST(CPacketRingBuffer, StopOutputDrainsHeldDataFirst) {
  CPacketRingBuffer ring(32u, "s");
  const std::uint8_t data[6] = {};
  ring.Write(data, 6);
  ring.StopOutput();
  EXPECT_FALSE(ring.IsOutputStopped());
  std::uint8_t out[6];
  std::uint32_t n = 6;
  ring.Read(out, n);
  EXPECT_EQ(n, 6u);
  n = 6;
  ring.Read(out, n);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(ring.IsOutputStopped());
}

TEST(CPacketRingBuffer, BelowMinimumWhileDrainingStopsAndDropsRemainder) {
  CPacketRingBuffer ring(32u, "m");
  ring.SetMinimumFill(4);
  const std::uint8_t data[3] = {};
  ring.Write(data, 3);
  ring.StopOutput();
  EXPECT_FALSE(ring.HasMinimumFill());
  EXPECT_TRUE(ring.IsOutputStopped());
  EXPECT_EQ(ring.GetFillLevel(), 0u);
}

TEST(CPacketRingBuffer, MaximumFillToleratesTwentyFourWritesThenDrops) {
  CPacketRingBuffer ring(100u, 4, "max");
  ring.SetMaximumFill(2);
  const std::uint8_t block[4] = {};
  ring.Write(block, 4);
  ring.Write(block, 4);  // fill now at the maximum
  for (int i = 0; i < 24; ++i) ring.Write(block, 4);
  EXPECT_EQ(ring.GetDroppedCount(), 0u);
  EXPECT_EQ(ring.GetFillBlocks(), 26u);
  ring.Write(block, 4);
  EXPECT_EQ(ring.GetDroppedCount(), 1u);
}

TEST(CPacketRingBuffer, ResumeFillRestartsStoppedOutputAndSetsItsStartMark) {
  CPacketRingBuffer ring(10u, 2, "j");
  // A reader of many rings (the mixer) plays only those whose mark is set.
  std::atomic<std::uint64_t> marks{0};
  ring.SetStartMark(&marks, std::uint64_t{1} << 5);
  ring.SetResumeFill(3);
  ring.StopOutput();
  const std::uint8_t block[2] = {};
  for (int i = 0; i < 3; ++i) ring.Write(block, 2);
  EXPECT_TRUE(ring.IsOutputStopped());
  EXPECT_EQ(marks.load(), 0u);
  ring.Write(block, 2);
  EXPECT_FALSE(ring.IsOutputStopped());
  EXPECT_EQ(marks.load(), std::uint64_t{1} << 5);
}

// inPlace: the writer makes its bytes in the ring where they fit in one
// piece, and writes them from its own buffer where they would wrap;
// readInPlace: the reader likewise reads them where they lie.
void PassBytesBetweenTwoThreads(bool inPlace, bool readInPlace = false) {
  CPacketRingBuffer ring(257u, "spsc");
  constexpr int kBytes = 200000;
  std::thread writer([&] {
    std::uint8_t v = 0;
    for (int sent = 0; sent < kBytes;) {
      if (ring.GetUsableSize() - 1 - ring.GetFillLevel() < 3) continue;
      std::uint8_t chunk[3] = {v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2)};
      if (void* space = inPlace ? ring.WriteSpace(3) : nullptr) {
        std::memcpy(space, chunk, 3);
        ring.CommitWrite(3);
      } else {
        ring.Write(chunk, 3);
      }
      v = static_cast<std::uint8_t>(v + 3);
      sent += 3;
    }
  });
  std::uint8_t expect = 0;
  int got = 0;
  constexpr int kSent = (kBytes + 2) / 3 * 3;
  while (got < kSent) {
    std::uint8_t out[5];
    const std::uint32_t fill = ring.GetFillLevel();
    std::uint32_t n = fill < 5 ? fill : 5;
    const void* held = readInPlace && n > 0 ? ring.ReadSpace(n) : nullptr;
    if (held) std::memcpy(out, held, n);
    else ring.Read(out, n);
    for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], expect++) << "at byte " << got + static_cast<int>(i);
    if (held) ring.CommitRead(n);
    got += static_cast<int>(n);
  }
  writer.join();
  EXPECT_EQ(ring.GetDroppedCount(), 0u);
  EXPECT_EQ(ring.GetUnderrunCount(), 0u);
}

TEST(CPacketRingBuffer, OneWriterOneReaderKeepEveryByteInOrder) { PassBytesBetweenTwoThreads(false); }
TEST(CPacketRingBuffer, AWriterInPlaceAndAReaderKeepEveryByteInOrder) { PassBytesBetweenTwoThreads(true); }
TEST(CPacketRingBuffer, BothInPlaceKeepEveryByteInOrder) { PassBytesBetweenTwoThreads(true, true); }

TEST(CPacketRingBuffer, ReadSpaceOnlyWhereTheHeldBytesLieInOnePiece) {
  CPacketRingBuffer ring(10u, "R: ");
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(ring.ReadSpace(1), nullptr);  // nothing held
  ring.Write(data, 8);
  EXPECT_EQ(ring.ReadSpace(9), nullptr);  // fewer held
  const auto* held = static_cast<const std::uint8_t*>(ring.ReadSpace(6));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(held, held + 6), std::vector<std::uint8_t>(data, data + 6));
  ring.CommitRead(6);
  EXPECT_EQ(ring.GetFillLevel(), 2u);
  ring.Write(data, 6);  // wraps: bytes 8, 9, then 0-3
  EXPECT_NE(ring.ReadSpace(4), nullptr);
  EXPECT_EQ(ring.ReadSpace(5), nullptr);  // would wrap: Read it
  std::uint8_t out[5];
  std::uint32_t n = 5;
  ring.Read(out, n);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{7, 8, 1, 2, 3}));
  EXPECT_EQ(ring.GetUnderrunCount(), 0u);
  ring.StopOutput();  // drains first
  EXPECT_NE(ring.ReadSpace(3), nullptr);
  ring.CommitRead(3);
  n = 1;
  ring.Read(out, n);  // drained: the output stops
  ASSERT_TRUE(ring.IsOutputStopped());
  ring.Write(data, 2);
  EXPECT_EQ(ring.ReadSpace(2), nullptr);  // stopped output is never read
}

TEST(CPacketRingBuffer, WriteSpaceOnlyWhereTheBlockFitsInOnePiece) {
  CPacketRingBuffer ring(10u, "R: ");
  const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_NE(ring.WriteSpace(9), nullptr);
  EXPECT_EQ(ring.WriteSpace(10), nullptr);  // one byte always stays free
  std::memcpy(ring.WriteSpace(6), data, 6);
  ring.CommitWrite(6);
  EXPECT_EQ(ring.WriteSpace(4), nullptr);  // would fill the last byte
  std::uint8_t out[6];
  std::uint32_t n = 6;
  ring.Read(out, n);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), std::vector<std::uint8_t>(data, data + 6));
  EXPECT_EQ(ring.WriteSpace(5), nullptr);  // 4 bytes left before the end: it would wrap
  EXPECT_NE(ring.WriteSpace(4), nullptr);
  ring.DisableInput();
  EXPECT_EQ(ring.WriteSpace(1), nullptr);
}

TEST(CPacketRingBuffer, BlocksOfWholeCacheLinesStartOnALine) {
  CPacketRingBuffer ring(8, 320, "R: ");  // 5 ms at 32,000 Hz: five lines a block
  const std::vector<std::uint8_t> block(320, 7);
  std::vector<std::uint8_t> out(320);
  for (int i = 0; i < 20; ++i) {  // round the ring twice
    void* space = ring.WriteSpace(320);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(space) % 64, 0u) << "block " << i;
    ring.CommitWrite(320);
    std::uint32_t n = 320;
    ring.Read(out.data(), n);
  }
}

TEST(CPacketRingBuffer, ACommittedWriteIsAdmittedAsAWriteWouldBe) {
  CPacketRingBuffer ring(100, 2, "R: ");
  ring.SetMaximumFill(2);
  ring.SetFullTraced(false);
  for (int i = 0; i < 30; ++i) {
    ASSERT_NE(ring.WriteSpace(2), nullptr);
    ring.CommitWrite(2);
  }
  EXPECT_EQ(ring.GetDroppedCount(), 4u);  // two to the maximum, 24 over it, then drops
  EXPECT_EQ(ring.GetFillLevel(), 52u);
}

long MinorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

TEST(CPacketRingBuffer, AFirstPassThroughTheWholeRingTakesNoPageFault) {
  if (test::kUnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow pages fault on their first use";
  // Larger than the allocator's threshold, so it comes as fresh pages from
  // the kernel, as a server's rings may. Their writers and readers are
  // real-time threads, which must not fault on them.
  constexpr std::uint32_t kBlocks = 1400;
  constexpr std::uint16_t kBlockBytes = 320;
  CPacketRingBuffer ring(kBlocks, kBlockBytes, "Rx: ");
  ring.SetFullTraced(false);
  std::uint8_t block[kBlockBytes] = {7};
  std::uint32_t length = kBlockBytes;
  // A first round outside the count: the code's own pages and symbol binding fault once too.
  ring.Write(block, kBlockBytes);
  ring.Read(block, length);
  const long before = MinorFaultsOfThisThread();
  for (std::uint32_t i = 1; i + 1 < kBlocks; ++i) {  // one block short of full
    ring.Write(block, kBlockBytes);
    ring.Read(block, length);
  }
  EXPECT_EQ(MinorFaultsOfThisThread() - before, 0) << "pages first touched by the ring's writer or reader";
  EXPECT_EQ(length, kBlockBytes);
  EXPECT_EQ(ring.GetUnderrunCount(), 0u);
}

}  // namespace
}  // namespace orun
