/*
 * Checks a bounded message queue from both ends: pushes go in as copies, references or owned
 * buffers, and come out as wire frames that ReadFrame parses back the way a peer would. A queue
 * has to be enabled before it takes anything, hands its messages to one consumer in the order they
 * were accepted, and counts as dropped what it refuses when full or could never fit into the send
 * buffer. The later tests race several pushing threads against the one consumer and against a
 * flush.
 */
#include "common/net/CMessageFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/net/ControlFrameReader.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Popped {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  // A copy, because the frame's bytes lie in PopOne's local buffer.
  Bytes payload;
};

// Frames the oldest message and reads it back as the peer would.
Popped PopOne(CMessageFifo& fifo) {
  std::uint8_t buffer[4096];
  int written = 0;
  fifo.PopFrame(FrameForm::Framed, buffer, sizeof buffer, &written);
  // EXPECT instead of ASSERT, since ASSERT can only leave a function that returns void; after a
  // failure the read below still runs, with 0 bytes.
  EXPECT_GT(written, 0);
  const ReceivedFrame f = ReadFrame(FrameForm::Framed, buffer, static_cast<std::size_t>(written), sizeof buffer);
  EXPECT_EQ(f.status, FrameReadStatus::Complete);
  return {f.id, f.parameter, Bytes(f.payload, f.payload + f.payloadBytes)};
}

TEST(CMessageFifo, IsDisabledUntilEnabledAndRefusesPushesWhileDisabled) {
  CMessageFifo fifo(50);
  EXPECT_FALSE(fifo.PushMessage(1, 0, nullptr, 0));
  EXPECT_FALSE(fifo.PushOwned(1, std::make_unique<std::uint8_t[]>(64), 64));  // freed by the queue
  EXPECT_FALSE(fifo.HasMessages());
  fifo.Enable();
  EXPECT_TRUE(fifo.PushMessage(1, 0, nullptr, 0));
  EXPECT_TRUE(fifo.HasMessages());
  EXPECT_EQ(fifo.GetDropCount(), 0u);  // refusals while disabled are not drops
}

TEST(CMessageFifo, CopiesPayloadsOfAnySizeButReferencesStayLive) {
  CMessageFifo fifo(50);
  fifo.Enable();
  // Both sides of the inline limit.
  constexpr std::size_t kInline = MessageFifoEntry::kInlineBytes;
  std::uint8_t inlined[kInline], heaped[kInline + 1], table[4] = {1, 2, 3, 4};
  std::memset(inlined, 0x10, sizeof inlined);
  std::memset(heaped, 0x11, sizeof heaped);
  ASSERT_TRUE(fifo.PushMessage(5000, 1, inlined, sizeof inlined));
  ASSERT_TRUE(fifo.PushCombined(MakeIdWord(5001, 2), heaped, sizeof heaped));
  ASSERT_TRUE(fifo.PushReference(2005, 3, table, sizeof table));
  auto owned = std::make_unique<std::uint8_t[]>(3);
  owned[0] = 9;
  ASSERT_TRUE(fifo.PushOwned(2006, std::move(owned), 3));
  std::memset(inlined, 0, sizeof inlined);  // the copies must not see this
  std::memset(heaped, 0, sizeof heaped);
  table[0] = 42;  // the reference must

  Popped p = PopOne(fifo);
  EXPECT_EQ(p.id, 5000);
  EXPECT_EQ(p.payload, Bytes(kInline, 0x10));
  p = PopOne(fifo);
  EXPECT_EQ(p.parameter, 2);
  EXPECT_EQ(p.payload, Bytes(kInline + 1, 0x11));
  p = PopOne(fifo);
  EXPECT_EQ(p.payload, (Bytes{42, 2, 3, 4}));
  p = PopOne(fifo);
  EXPECT_EQ(p.id, 2006);
  EXPECT_EQ(p.parameter, 0);
  EXPECT_EQ(p.payload, (Bytes{9, 0, 0}));
  EXPECT_FALSE(fifo.HasMessages());
}

TEST(CMessageFifo, PopFrameNeedsRoomForTheWholeFrame) {
  CMessageFifo fifo(50);
  fifo.Enable();
  const std::uint8_t payload[30] = {};
  ASSERT_TRUE(fifo.PushMessage(7, 0, payload, sizeof payload));
  std::uint8_t buffer[64];
  // Starting at -1 shows that PopFrame itself writes the 0. A framed message here takes 20 bytes
  // besides its payload, so 30 bytes need 50: with 49 the message stays queued whole, with 50 it
  // goes.
  int written = -1;
  fifo.PopFrame(FrameForm::Framed, buffer, 30 + 19, &written);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(fifo.HasMessages());
  fifo.PopFrame(FrameForm::Framed, buffer, 30 + 20, &written);
  EXPECT_EQ(written, 50);
  EXPECT_FALSE(fifo.HasMessages());
  fifo.PopFrame(FrameForm::Framed, buffer, sizeof buffer, &written);  // empty queue
  EXPECT_EQ(written, 0);
}

TEST(CMessageFifo, RefusesPushesWhenFullKeepsWhatItHadAndWrapsInOrder) {
  CMessageFifo fifo(4);  // holds 3
  fifo.Enable();
  std::uint16_t next = 0, expected = 0;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fifo.PushMessage(next++, 0, nullptr, 0));
  EXPECT_FALSE(fifo.PushMessage(999, 0, nullptr, 0));
  EXPECT_FALSE(fifo.PushCombined(999, std::vector<std::uint8_t>(100).data(), 100));
  EXPECT_EQ(fifo.GetDropCount(), 2u);
  // Several laps around the ring, popping two and pushing two each time.
  for (int lap = 0; lap < 5; ++lap) {
    // Each lap starts with three held and leaves one between the pops and the pushes, so the queue
    // never runs empty here and its positions really wrap: 13 accepted pushes through a ring of
    // four.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(PopOne(fifo).id, expected++);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(fifo.PushMessage(next++, 0, nullptr, 0));
  }
  while (fifo.HasMessages()) EXPECT_EQ(PopOne(fifo).id, expected++);
  EXPECT_EQ(expected, next);
}

TEST(CMessageFifo, EveryCapacityInUseHoldsOneMessageLessThanItsSize) {
  for (std::uint16_t capacity : {kHandlerQueueCapacity, kTrunkQueueCapacity, kServerSessionQueueCapacity,
                                 kFailoverSyncQueueCapacity}) {
    CMessageFifo fifo(capacity);
    fifo.Enable();
    int held = 0;
    while (fifo.PushMessage(static_cast<std::uint16_t>(held), 0, nullptr, 0)) ++held;
    EXPECT_EQ(held, capacity - 1);
    // The push that ended the loop is the one refused, hence exactly one drop.
    EXPECT_EQ(fifo.GetDropCount(), 1u);
    for (int i = 0; i < held; ++i) ASSERT_EQ(PopOne(fifo).id, static_cast<std::uint16_t>(i)) << capacity;
    EXPECT_FALSE(fifo.HasMessages());
  }
}

TEST(CMessageFifo, DisableAndFlushEmptiesAndDisables) {
  CMessageFifo fifo(50);
  fifo.Enable();
  const std::uint8_t big[500] = {};
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(fifo.PushMessage(1, 0, big, sizeof big));
  ASSERT_TRUE(fifo.PushOwned(2, std::make_unique<std::uint8_t[]>(500), 500));
  fifo.DisableAndFlush();
  EXPECT_FALSE(fifo.HasMessages());
  EXPECT_FALSE(fifo.IsEnabled());
  EXPECT_FALSE(fifo.PushMessage(1, 0, nullptr, 0));
  // Enabling after a flush starts over with an empty queue; DropFront then discards the oldest
  // message without framing it.
  fifo.Enable();
  ASSERT_TRUE(fifo.PushMessage(3, 0, big, 4));
  fifo.DropFront();
  EXPECT_FALSE(fifo.HasMessages());
}

TEST(CMessageFifo, RefusesNullPayloadsAndImpossibleLengths) {
  CMessageFifo fifo(50);
  fifo.Enable();
  EXPECT_FALSE(fifo.PushMessage(1, 0, nullptr, 4));
  EXPECT_FALSE(fifo.PushReference(1, 0, nullptr, 4));
  const std::uint8_t b = 0;
  // Only one byte lies behind the pointer, so the length has to be refused before anything reads
  // that far.
  EXPECT_FALSE(fifo.PushReference(1, 0, &b, CMessageFifo::kMaxPayloadBytes + 1));
  EXPECT_FALSE(fifo.HasMessages());
}

TEST(CMessageFifo, DrainFillsTheSendBufferInOrderAndDropsWhatCanNeverFit) {
  CMessageFifo fifo(50);
  fifo.Enable();
  const Bytes small(10, 1), large(200, 2);
  ASSERT_TRUE(fifo.PushMessage(1, 0, small.data(), 10));       // 30 bytes framed
  ASSERT_TRUE(fifo.PushMessage(2, 0, large.data(), 200));      // 220: larger than the whole buffer
  ASSERT_TRUE(fifo.PushMessage(3, 0, small.data(), 10));       // 30
  ASSERT_TRUE(fifo.PushMessage(4, 0, large.data(), 60));       // 80: does not fit after the first two
  ASSERT_TRUE(fifo.PushMessage(5, 0, small.data(), 10));       // must wait behind 4
  std::uint8_t buffer[100];
  // Traced: 1 takes 30 bytes, 2 needs 220 and is dropped since even an empty buffer of 100
  // couldn't take it, 3 brings the total to 60, and 4 needs 80 with 40 left. Draining stops there
  // instead of passing 5 ahead, which keeps the order.
  int used = fifo.DrainFrames(FrameForm::Framed, buffer, sizeof buffer, 0);
  EXPECT_EQ(used, 60);
  EXPECT_EQ(fifo.GetDropCount(), 1u);
  EXPECT_EQ(ReadFrame(FrameForm::Framed, buffer, 60, sizeof buffer).id, 1);
  EXPECT_EQ(ReadFrame(FrameForm::Framed, buffer + 30, 30, sizeof buffer).id, 3);
  // After the buffer was sent, the rest follows in order.
  used = fifo.DrainFrames(FrameForm::Framed, buffer, sizeof buffer, 0);
  EXPECT_EQ(used, 80);
  used = fifo.DrainFrames(FrameForm::Framed, buffer, sizeof buffer, 0);
  EXPECT_EQ(used, 30);
  EXPECT_EQ(ReadFrame(FrameForm::Framed, buffer, 30, sizeof buffer).id, 5);
  EXPECT_FALSE(fifo.HasMessages());
}

// A queue drained empty starts again at its first entry: a session queue
// that rarely holds more than a message or two keeps to its first entries
// (and their pages) instead of walking all of its ring.
TEST(CMessageFifo, ADrainedQueueStartsAgainAtItsFirstEntry) {
  CMessageFifo fifo(kServerSessionQueueCapacity);
  fifo.Enable();
  ASSERT_TRUE(fifo.PushMessage(0, 0, nullptr, 0));
  // One message stays held between rounds, so each drain takes two: the one left over and the one
  // just pushed. Comparing entry addresses then shows whether the next push went back to the first
  // entry.
  const MessageFifoEntry* first = fifo.Front();
  std::uint8_t buffer[256];
  std::uint16_t next = 1, expected = 0;
  for (int round = 0; round < 3 * kServerSessionQueueCapacity; ++round) {
    ASSERT_TRUE(fifo.PushMessage(next++, 0, nullptr, 0));
    const int used = fifo.DrainFrames(FrameForm::Framed, buffer, sizeof buffer, 0);
    for (int at = 0; at < used;) {
      const ReceivedFrame frame =
          ReadFrame(FrameForm::Framed, buffer + at, static_cast<std::size_t>(used - at), sizeof buffer);
      ASSERT_EQ(frame.status, FrameReadStatus::Complete);
      EXPECT_EQ(frame.id, expected++);
      at += static_cast<int>(frame.frameBytes);
    }
    ASSERT_FALSE(fifo.HasMessages());
    ASSERT_TRUE(fifo.PushMessage(next++, 0, nullptr, 0));
    ASSERT_EQ(fifo.Front(), first) << "round " << round;
  }
  // One message is held and one entry stays unused even in a full ring, hence the 2.
  EXPECT_EQ(fifo.FreeEntries(), kServerSessionQueueCapacity - 2);
}

// Producers on several threads, one consumer: every accepted message arrives
// once, each producer's in its order (also run under ThreadSanitizer).
TEST(CMessageFifo, ManyProducersOneConsumerLoseNothingAccepted) {
  constexpr int kProducers = 4, kPerProducer = 20000;
  CMessageFifo fifo(50);
  fifo.Enable();
  std::atomic<int> accepted{0}, producersDone{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (std::uint32_t seq = 0; seq < kPerProducer; ++seq) {
        // The sequence number leads and the producer's number fills the rest. Even numbers send
        // just the first 4 bytes, odd ones the whole array, which is 4 over the inline limit.
        std::uint8_t payload[MessageFifoEntry::kInlineBytes + 4];
        std::memcpy(payload, &seq, 4);
        std::memset(payload + 4, p, sizeof payload - 4);
        // Sizes on both sides of the inline limit.
        if (fifo.PushMessage(static_cast<std::uint16_t>(p), 0, payload, seq % 2 ? sizeof payload : 4))
          accepted.fetch_add(1);
        if (seq % 64 == 0) std::this_thread::yield();
      }
      producersDone.fetch_add(1);
    });
  }
  // Signed and wider than the sequence numbers, so that -1 lies below the first one, 0.
  std::vector<std::int64_t> lastSeq(kProducers, -1);
  int received = 0;
  std::uint8_t buffer[1000];
  for (;;) {
    // Read before the queue is checked for being empty: once it is true no push can follow, so an
    // empty queue then is really the end. The other way round, a last message could slip in
    // between.
    const bool done = producersDone.load() == kProducers;
    const int used = fifo.DrainFrames(FrameForm::Framed, buffer, sizeof buffer, 0);
    for (int at = 0; at < used;) {
      const ReceivedFrame f = ReadFrame(FrameForm::Framed, buffer + at, static_cast<std::size_t>(used - at), 1000);
      ASSERT_EQ(f.status, FrameReadStatus::Complete);
      std::uint32_t seq;
      std::memcpy(&seq, f.payload, 4);
      ASSERT_LT(f.id, kProducers);
      // Greater, not greater by one: refused pushes leave gaps in a producer's numbers.
      ASSERT_GT(static_cast<std::int64_t>(seq), lastSeq[f.id]);
      if (f.payloadBytes > 4) {
        // The last byte of a long payload carries the producer's number, so a mix-up of two
        // producers' payloads would show.
        ASSERT_EQ(f.payload[f.payloadBytes - 1], f.id);
      }
      lastSeq[f.id] = seq;
      ++received;
      at += static_cast<int>(f.frameBytes);
    }
    if (done && !fifo.HasMessages()) break;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(received, accepted.load());
  // Each of the 80000 pushes was either received or counted as refused.
  EXPECT_EQ(received + static_cast<int>(fifo.GetDropCount()), kProducers * kPerProducer);
}

// A push racing DisableAndFlush must not survive into the next link.
TEST(CMessageFifo, NoPushLandsBehindDisableAndFlush) {
  CMessageFifo fifo(1150);
  std::atomic<bool> stop{false};
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p) {
    producers.emplace_back([&] {
      const std::uint8_t payload[20] = {};
      while (!stop.load()) (void)fifo.PushMessage(1, 0, payload, sizeof payload);
    });
  }
  for (int round = 0; round < 300; ++round) {
    fifo.Enable();
    std::this_thread::yield();
    fifo.DisableAndFlush();
    ASSERT_FALSE(fifo.HasMessages()) << "round " << round;
    // Gives a push that began before the flush time to finish; it must find the queue disabled
    // rather than add its message.
    std::this_thread::yield();
    ASSERT_FALSE(fifo.HasMessages()) << "round " << round;
  }
  // The producers use fifo and stop by reference, so they have to end before both go out of scope.
  stop.store(true);
  for (auto& t : producers) t.join();
}

}  // namespace
}  // namespace orun
