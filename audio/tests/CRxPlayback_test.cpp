/*
 * Plays samples from the receive ring to a headset and an optional speaker and checks what the
 * devices were given, what stays in the ring and which errors end playback. A Play call is one
 * step: it takes no more from the ring than the headset has room for, lays the mono samples out
 * for the channel format, and passes the speaker a dimmed copy while it is connected. The fake
 * endpoints are shared with their streams, so a test can limit, unplug or inspect a device from
 * outside.
 */
#include "audio/CRxPlayback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/net/CPacketRingBuffer.h"
#include "tests/support/AllocationCount.h"
#include "platform/audio/IAudioStream.h"
#include "tests/support/FakeAudioStream.h"

namespace orun {
namespace {

using test::CFakeAudioStream;
using test::CFakeEndpoint;

struct Playback {
  explicit Playback(int channelFormat, bool withSpeaker = false) {
    playback.Attach(&headsetStream, withSpeaker ? &speakerStream : nullptr, channelFormat);
  }
  void Fill(const std::vector<std::int16_t>& samples) {
    ASSERT_TRUE(ring.Write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2)));
  }
  // The endpoints stay declared above the streams, which take them when constructed.
  std::shared_ptr<CFakeEndpoint> headset = std::make_shared<CFakeEndpoint>();
  std::shared_ptr<CFakeEndpoint> speaker = std::make_shared<CFakeEndpoint>();
  CFakeAudioStream headsetStream{headset, {}};
  CFakeAudioStream speakerStream{speaker, {}};
  CPacketRingBuffer ring{50000, "Receive"};
  CRxPlayback playback;
};

TEST(CRxPlayback, MapsTheRingsSamplesOntoTheChannelFormat) {
  struct Case {
    int format;
    std::vector<std::int16_t> played;  // for the samples 5, -6
  };
  // Format 1 puts the sound in the first channel of two and format 2 in the second, with zeros in
  // the other; 0 and 3 pass one channel through.
  const Case cases[] = {
      {0, {5, -6}},
      {1, {5, 0, -6, 0}},
      {2, {0, 5, 0, -6}},
      {3, {5, -6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Playback p(c.format);
    p.Fill({5, -6});
    ASSERT_EQ(p.playback.Play(p.ring, false, 0), 0);
    EXPECT_EQ(p.headset->Played(), c.played);
  }
}

TEST(CRxPlayback, ADeviceWithLittleRoomTakesWhatFitsAndTheRestWaitsInTheRing) {
  Playback p(1);
  std::vector<std::int16_t> samples(1000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
  p.Fill(samples);
  p.headset->SetWritableBytes(4 * 30 + 2);  // 30 stereo frames and a half
  // Ten steps of 30 frames play 300, or 600 samples in two channels; the half frame of room is
  // left unused, and 700 samples of 2 bytes stay as 1,400.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(p.playback.Play(p.ring, false, 0), 0);
  EXPECT_EQ(p.headset->Played().size(), 600u);
  EXPECT_EQ(p.ring.GetFillLevel(), 1400u) << "700 frames wait";
  p.headset->SetWritableBytes(0);
  ASSERT_EQ(p.playback.Play(p.ring, false, 0), 0);
  EXPECT_FALSE(p.ring.IsOutputStopped()) << "a full device is no empty ring";
  p.headset->SetWritableBytes(1 << 20);
  ASSERT_EQ(p.playback.Play(p.ring, false, 0), 0);
  const std::vector<std::int16_t> played = p.headset->Played();
  ASSERT_EQ(played.size(), 2000u);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(played[2 * i], samples[i]) << i;
}

TEST(CRxPlayback, TheSpeakerPlaysOnlyWhileConnectedAndDimmedByTheStep) {
  Playback p(0, true);
  p.Fill({1000, -1000});
  ASSERT_EQ(p.playback.Play(p.ring, false, 0), 0);
  EXPECT_TRUE(p.speaker->Played().empty());
  p.Fill({1000, -1000});
  // Step 2 quarters the samples. The two played while the speaker was off are not made up for, as
  // the ring has already been read.
  ASSERT_EQ(p.playback.Play(p.ring, true, 2), 0);
  EXPECT_EQ(p.speaker->Played(), (std::vector<std::int16_t>{250, -250}));
  p.Fill({1000, -1000});
  // At the mute step the speaker is still written to, with zeros.
  ASSERT_EQ(p.playback.Play(p.ring, true, CRxPlayback::kMuteDimStep), 0);
  EXPECT_EQ(p.speaker->Played(), (std::vector<std::int16_t>{250, -250, 0, 0}));
  EXPECT_EQ(p.headset->Played(), (std::vector<std::int16_t>{1000, -1000, 1000, -1000, 1000, -1000}));
}

TEST(CRxPlayback, ASpeakerWithLessRoomThanTheHeadsetCountsWhatItMissed) {
  Playback p(0, true);
  p.Fill(std::vector<std::int16_t>(100, 1));
  p.speaker->SetWritableBytes(2 * 40);
  // The headset's room sets how much leaves the ring: it gets 100 frames, the speaker 40, and the
  // other 60 are counted as dropped.
  ASSERT_EQ(p.playback.Play(p.ring, true, 0), 0);
  EXPECT_EQ(p.headset->Played().size(), 100u);
  EXPECT_EQ(p.speaker->Played().size(), 40u);
  EXPECT_EQ(p.playback.SpeakerFramesDropped(), 60u);
}

TEST(CRxPlayback, OnlyTheLossOfAnOutputInUseEndsPlayback) {
  struct Case {
    const char* what;
    bool headsetGone;
    bool speakerGone;
    bool speakerConnected;
    bool ends;
  };
  const Case cases[] = {
      {"the headset goes", true, false, false, true},
      {"the connected speaker goes", false, true, true, true},
      {"the idle speaker goes", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playback p(0, true);
    p.headset->SetUnplugged(c.headsetGone);
    p.speaker->SetUnplugged(c.speakerGone);
    p.Fill({7, -7});
    const int error = p.playback.Play(p.ring, c.speakerConnected, 0);
    EXPECT_EQ(error < 0, c.ends) << error;
    if (!c.ends) {
      EXPECT_EQ(p.headset->Played(), (std::vector<std::int16_t>{7, -7})) << "the headset plays on";
    }
  }
}

// A device that only counts what it is given.
class CCountingStream final : public IAudioStream {
 public:
  std::size_t ReadableBytes() override { return 0; }
  std::size_t WritableBytes() override { return 1 << 20; }
  int Read(void*, std::size_t, std::size_t& got) override { return got = 0, 0; }
  // Adds up the length and stores no samples, so that the device itself adds nothing to the test's
  // allocation count.
  int Write(const void*, std::size_t length) override { return written += length, 0; }
  void SetNotify(std::function<void()>) override {}
  std::size_t written = 0;
};

TEST(CRxPlayback, ThePlayStepAllocatesNothing) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "a sanitizer owns the allocator";
  CCountingStream headset, speaker;
  CPacketRingBuffer ring(50000, "Receive");
  CRxPlayback playback;
  playback.Attach(&headset, &speaker, 2);
  const std::vector<std::int16_t> samples(4000, 3);
  // The samples, the ring and the attached playback exist before counting starts, so just the
  // three steps are measured.
  test::CAllocationCount count;
  for (int i = 0; i < 3; ++i) {
    (void)ring.Write(samples.data(), 8000);
    (void)playback.Play(ring, true, 1);
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_EQ(headset.written, 3u * CRxPlayback::kMaxFrames * 4u) << "one read of the ring per step, two channels";
}

}  // namespace
}  // namespace orun
