/*
 * Drives CAsioHost against a fake JACK client, so that periods, server events and failures come
 * when a test calls for them. A test sets the fake's rate, period and ports, loads and starts the
 * host, attaches rings by channel name, and calls RunPeriod to move one period of audio between
 * the rings and the fake's float port buffers. It then checks those buffers, the rings, the host's
 * counters or the captured traces. The rings belong to the test, so each is released from the host
 * before it is destroyed.
 */
#include "audio/CAsioHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "common/codec/tests/ToneAnalysis.h"
#include "platform/Clock.h"
#include "platform/audio/FakeJackClient.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

class CAsioHostTest : public ::testing::Test {
 protected:
  // An ASSERT here ends only this helper, not the test that called it.
  void Load() {
    ASSERT_TRUE(m_host.CreateDriverList());
    ASSERT_TRUE(m_host.LoadDriver("JACK"));
  }
  void LoadAndStart() {
    Load();
    m_host.StartDriverWithReferenceCount();
    ASSERT_TRUE(m_jack.IsActive());
  }
  // The buffer of our own port, found through its connection to the physical one. Call it only
  // once the host is started: without a connection PortConnectedTo gives -1, which is no port.
  std::vector<float>& Port(const char* physical) { return m_jack.Samples(m_jack.PortConnectedTo(physical)); }
  // Empties the ring. Its levels and lengths are in bytes, two to a sample, and Read reports
  // through bytes how many it delivered, so the result is cut to that.
  std::vector<std::int16_t> ReadRing(CPacketRingBuffer& ring) {
    std::vector<std::int16_t> samples(ring.GetFillLevel() / 2);
    std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    ring.Read(samples.data(), bytes);
    samples.resize(bytes / 2);
    return samples;
  }

  // Declared before the host that is built on it, so it is also destroyed after it.
  test::CFakeJackClient m_jack;
  CAsioHost m_host{m_jack};
};

TEST_F(CAsioHostTest, OffersTheJackServerAsTheOneDriver) {
  EXPECT_EQ(m_host.GetDriverCount(), 0);
  ASSERT_TRUE(m_host.CreateDriverList());
  EXPECT_EQ(m_host.GetDriverCount(), 1);
  EXPECT_EQ(m_host.GetDriverNames(10), std::vector<std::string>{"JACK"});
  EXPECT_TRUE(m_host.GetDriverNames(0).empty());
}

// Loads and starts are counted apart. Two of each are made here; the client may be deactivated
// only by the last stop, and the driver unloaded only when no start is left.
TEST_F(CAsioHostTest, LoadUnloadAndStartAreCounted) {
  test::CTraceCapture trace;
  Load();
  ASSERT_TRUE(m_host.LoadDriver("JACK"));  // only counts
  EXPECT_EQ(m_jack.OpenCount(), 1);
  EXPECT_EQ(m_host.LoadCount(), 2);
  m_host.StartDriverWithReferenceCount();
  m_host.StartDriverWithReferenceCount();
  EXPECT_TRUE(m_host.IsStarted());
  m_host.StopDriverWithReferenceCount();
  EXPECT_TRUE(m_jack.IsActive());  // one start left
  m_host.UnloadDriver();
  EXPECT_TRUE(m_host.IsLoaded());
  m_host.UnloadDriver();  // the last unload, while a start is still counted
  EXPECT_EQ(trace.Count("Attempt to unload ASIO driver while driver still running!"), 1);
  EXPECT_TRUE(m_host.IsLoaded());
  EXPECT_TRUE(m_jack.IsActive());
  // Takes the start count from 1 to 0, and only this deactivates the client.
  m_host.StopDriverWithReferenceCount();
  EXPECT_FALSE(m_jack.IsActive());
  m_host.StopDriverWithReferenceCount();  // never below zero
  EXPECT_EQ(m_host.StartCount(), 0);
}

TEST_F(CAsioHostTest, AFailedSetUpIsAFailureAndIsNotCounted) {
  ASSERT_TRUE(m_host.CreateDriverList());
  EXPECT_FALSE(m_host.LoadDriver("Other (ASIO)"));
  m_jack.openFails = true;
  EXPECT_FALSE(m_host.LoadDriver("JACK"));
  m_jack.openFails = false;
  m_jack.bufferFrames = CAsioHost::kMaxPeriodFrames + 1;
  EXPECT_FALSE(m_host.LoadDriver("JACK"));
  EXPECT_EQ(m_host.LoadCount(), 0);
  EXPECT_FALSE(m_host.IsLoaded());
  // Whichever step refused the load, no client may stay open, or the good load below would start
  // from a half-built state.
  EXPECT_FALSE(m_jack.IsOpen());
  m_jack.bufferFrames = 256;
  EXPECT_TRUE(m_host.LoadDriver("JACK"));
  EXPECT_EQ(m_host.LoadCount(), 1);
}

TEST_F(CAsioHostTest, ChannelsAreAtMost100PhysicalPortsWithUniqueNames) {
  m_jack.physicalCapture.clear();
  for (int i = 0; i < 120; ++i) m_jack.physicalCapture.push_back("system:capture_" + std::to_string(i + 1));
  m_jack.physicalPlayback = {"N", "N", "N", "N"};
  LoadAndStart();
  EXPECT_EQ(m_host.GetDriverInputNames(1000).size(), 100u);
  EXPECT_EQ(m_host.GetDriverInputNames(3).back(), "system:capture_3");
  EXPECT_EQ(m_host.GetDriverOutputNames(10), (std::vector<std::string>{"N (#1)", "N (#2)", "N (#3)", "N (#4)"}));
  EXPECT_EQ(m_jack.PortConnectedTo("system:capture_100"), 99);
  EXPECT_EQ(m_jack.PortConnectedTo("system:capture_101"), -1);

  // "N (#2)" reaches the second output: its ring plays there, the others stay silent.
  CPacketRingBuffer ring(4096, "N2");
  // One whole period at the server's own rate: 256 samples, 512 bytes. Nothing is resampled, so
  // the very first output sample can be compared exactly.
  std::vector<std::int16_t> loud(256, 16000);
  ring.Write(loud.data(), 512);
  const int index = m_host.SetPlaybackRingBuffer("N (#2)", &ring, 48000);
  // Channel indexes run through the inputs first and then the outputs, so the second output is 100
  // + 1 = 101.
  EXPECT_EQ(index, 100 + 1);
  ASSERT_TRUE(m_jack.RunPeriod());
  for (int port = 0; port < 4; ++port) {  // our output ports follow the 100 inputs
    EXPECT_FLOAT_EQ(m_jack.Samples(100 + port)[0], port == 1 ? 16000 / 32767.49999f : 0.0f) << port;
  }
  test::CTraceCapture trace;
  // Once duplicates carry a number, the bare name matches none of them; and an output's name is
  // not looked for among the inputs.
  EXPECT_EQ(m_host.SetPlaybackRingBuffer("N", &ring, 48000), -1);
  EXPECT_EQ(trace.Count("Unable to find match for Output Connector: 'N'"), 1);
  EXPECT_EQ(m_host.SetStreamingRingBuffer("N (#2)", &ring, 48000), -1);
  EXPECT_EQ(trace.Count("Unable to find match for Input Connector: 'N (#2)'"), 1);
  m_host.ReleaseRingBuffer(index);
}

TEST_F(CAsioHostTest, AShortRingPlaysWhatItHoldsThenZerosAndNoRingPlaysSilence) {
  // Same rate as the ring below, so samples pass one to one and the end of the data can be checked
  // to the frame.
  m_jack.rateHz = 16000;
  m_jack.bufferFrames = 64;
  LoadAndStart();
  std::vector<float>& out1 = Port("system:playback_1");
  std::vector<float>& out2 = Port("system:playback_2");
  // Filled with sound beforehand, so the zeros found later prove that the host wrote them and did
  // not just leave the buffer alone.
  std::fill(out1.begin(), out1.end(), 0.5f);
  std::fill(out2.begin(), out2.end(), 0.5f);
  CPacketRingBuffer ring(4096, "short");
  std::vector<std::int16_t> ten(10, 1000);
  ring.Write(ten.data(), 20);
  const int index = m_host.SetPlaybackRingBuffer("system:playback_1", &ring, 16000);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(m_jack.RunPeriod());
  for (int i = 0; i < 64; ++i) {
    EXPECT_FLOAT_EQ(out1[static_cast<std::size_t>(i)], i < 10 ? 1000 / 32767.49999f : 0.0f) << i;
    EXPECT_EQ(out2[static_cast<std::size_t>(i)], 0.0f) << i;
  }
  m_host.ReleaseRingBuffer(index);
  // -1 is what a failed attach returns, so releasing it must do no harm.
  m_host.ReleaseRingBuffer(-1);
}

TEST_F(CAsioHostTest, CapturedFloatsAreClampedBeforeNarrowing) {
  m_jack.rateHz = 16000;
  m_jack.bufferFrames = 8;
  LoadAndStart();
  CPacketRingBuffer ring(4096, "capture");
  const int index = m_host.SetStreamingRingBuffer("system:capture_2", &ring, 16000);
  ASSERT_EQ(index, 1);
  const float in[8] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, NAN};
  // Narrowing truncates towards zero: 0.5 * 32767.49999 is about 16383.7 and becomes 16383. NaN
  // fails every comparison and so ends at the lower limit, -32767, like -7.0.
  const std::int16_t expected[8] = {0, 16383, -16383, 32767, -32767, 32767, -32767, -32767};
  std::copy(std::begin(in), std::end(in), Port("system:capture_2").begin());
  ASSERT_TRUE(m_jack.RunPeriod());
  EXPECT_EQ(ReadRing(ring), std::vector<std::int16_t>(std::begin(expected), std::end(expected)));
  m_host.ReleaseRingBuffer(index);
}

TEST_F(CAsioHostTest, RingsAtTheNetworkRateAreResampledToAndFromTheServerRate) {
  LoadAndStart();  // 48 kHz, 256 frames
  CPacketRingBuffer playback(64000, "playback");
  CPacketRingBuffer capture(64000, "capture");
  std::vector<std::int16_t> tone(16000 / 2);  // 0.5 s of 1 kHz at 16 kHz
  test::CToneGenerator(1000, 16000, 8000).Fill(tone.data(), tone.size());
  playback.Write(tone.data(), static_cast<std::uint32_t>(tone.size() * 2));
  const int out = m_host.SetPlaybackRingBuffer("system:playback_1", &playback, 16000);
  const int in = m_host.SetStreamingRingBuffer("system:capture_1", &capture, 16000);
  std::vector<float>& speaker = Port("system:playback_1");
  std::vector<float>& microphone = Port("system:capture_1");
  std::vector<std::int16_t> played;
  for (int period = 0; period < 60; ++period) {  // 0.32 s at 48 kHz
    // What the speaker played comes back through the microphone.
    ASSERT_TRUE(m_jack.RunPeriod());
    for (std::uint32_t i = 0; i < 256; ++i) played.push_back(static_cast<std::int16_t>(speaker[i] * 32767.49999f));
    // Copied after the period has run, so the microphone delivers it in the next one. That is why
    // one more RunPeriod follows the loop before the capture ring is read.
    std::copy(speaker.begin(), speaker.begin() + 256, microphone.begin());
  }
  played.erase(played.begin(), played.begin() + 480);  // the converter's start
  EXPECT_GT(test::ToneEnergyFraction(played, 1000, 48000), 0.95);
  ASSERT_TRUE(m_jack.RunPeriod());
  std::vector<std::int16_t> back = ReadRing(capture);
  // 60 periods of 256 frames are 15360 at 48 kHz, or 5120 at 16 kHz. The 61st period adds about
  // 85, and the margin of 160 samples (10 ms) covers that and the converters' delay.
  EXPECT_NEAR(static_cast<double>(back.size()), 60 * 256 / 3.0, 160);
  // Drops the first 20 ms, which hold the silent first period and the start of both converters.
  back.erase(back.begin(), back.begin() + 320);
  EXPECT_GT(test::ToneEnergyFraction(back, 1000, 16000), 0.95);
  m_host.ReleaseRingBuffer(out);
  m_host.ReleaseRingBuffer(in);
}

TEST_F(CAsioHostTest, ServerEventsRaiseAResetThatReloadsAndRestarts) {
  LoadAndStart();
  CPacketRingBuffer ring(64000, "kept");
  const int index = m_host.SetPlaybackRingBuffer("system:playback_2", &ring, 16000);
  m_jack.RaiseBufferSize(256);  // the current size: no reset
  m_jack.RaiseSampleRate(48000);
  EXPECT_FALSE(m_host.IsResetRequested());
  m_jack.RaiseSampleRate(44100);
  EXPECT_TRUE(m_host.IsResetRequested());
  // The event above only raises the request; this is the rate the host finds when it opens the
  // server again.
  m_jack.rateHz = 44100;
  test::CTraceCapture trace;
  m_host.ProcessResetRequest();
  EXPECT_EQ(trace.Count("ASIO Reset requested received ... re-loading driver 'JACK'"), 1);
  EXPECT_FALSE(m_host.IsResetRequested());
  // One open from the first load and one from the reset.
  EXPECT_EQ(m_jack.OpenCount(), 2);
  EXPECT_TRUE(m_jack.IsActive());
  EXPECT_GE(m_jack.PortConnectedTo("system:playback_2"), 0);
  std::uint32_t rate = 0;
  ASSERT_TRUE(m_host.GetSampleRate(rate));
  EXPECT_EQ(rate, 44100u);
  // The attached ring now plays at the new rate: 10 ms are 441 frames.
  std::vector<std::int16_t> samples(160, 3000);
  ring.Write(samples.data(), 320);
  m_jack.bufferFrames = 441;
  ASSERT_TRUE(m_jack.RunPeriod());
  // Frame 300 is 6.8 ms into the 10 ms written, clear of both the converter's start and the end of
  // the data. The ring was never attached again, so the sound also shows that it survived the
  // reload.
  EXPECT_NEAR(Port("system:playback_2")[300] * 32767.49999f, 3000, 300);

  // A server that cannot be reached again keeps the request for the next call.
  m_jack.RaiseShutdown();
  m_jack.openFails = true;
  m_host.ProcessResetRequest();
  EXPECT_TRUE(m_host.IsResetRequested());
  m_jack.openFails = false;
  m_host.ProcessResetRequest();
  EXPECT_TRUE(m_host.IsLoaded());
  EXPECT_TRUE(m_jack.IsActive());
  m_host.ReleaseRingBuffer(index);
}

TEST_F(CAsioHostTest, AServerLostIsSeenUntilItIsBackAndAMissingOneIsAskedForAtMostOnceASecond) {
  CManualClock clock;
  // Time now moves only through AdvanceMs, which makes the limit of one attempt a second exact.
  // The clock is local to this test, so the process clock is put back at the end.
  SetProcessClock(&clock);
  ASSERT_TRUE(m_host.CreateDriverList());
  test::CTraceCapture trace;
  m_jack.openFails = true;
  EXPECT_FALSE(m_host.ProbeServer());
  m_jack.openFails = false;
  EXPECT_FALSE(m_host.ProbeServer()) << "asked again within the second";
  clock.AdvanceMs(1000);
  EXPECT_TRUE(m_host.ProbeServer());
  EXPECT_FALSE(m_host.IsLoaded()) << "the probe's client is closed again";
  EXPECT_EQ(m_jack.OpenCount(), 1);
  m_jack.openFails = true;
  for (int second = 0; second < 3; ++second) {
    clock.AdvanceMs(1000);
    EXPECT_FALSE(m_host.ProbeServer());
  }
  // The first failure is one absence; the successful probe ends it, and the three failures after
  // that are together the second.
  EXPECT_EQ(trace.Count("CAsioHost: unable to reach the JACK server '(default)'"), 2) << "once per absence";
  m_jack.openFails = false;

  LoadAndStart();
  EXPECT_FALSE(m_host.IsServerLost());
  EXPECT_TRUE(m_host.ProbeServer()) << "a running driver answers at once";
  m_jack.RaiseShutdown();
  EXPECT_TRUE(m_host.IsServerLost());
  // The fake would accept a new client by now, yet the server counts as lost until
  // ProcessResetRequest has set the driver up again.
  EXPECT_FALSE(m_host.ProbeServer());
  m_host.ProcessResetRequest();
  EXPECT_FALSE(m_host.IsServerLost()) << "set up again on the server";
  EXPECT_TRUE(m_jack.IsActive());
  SetProcessClock(nullptr);
}

TEST_F(CAsioHostTest, RatesTravelAs32BitsAndOnlyTheServerRateIsAccepted) {
  m_jack.rateHz = 96000;
  Load();
  // Both 88200 and 96000 exceed 65535, so a 16-bit step anywhere on the way would change them.
  std::uint32_t rate = 88200;
  EXPECT_FALSE(m_host.SetSampleRate(rate));
  EXPECT_EQ(rate, 96000u);
  // The refused call wrote the server's rate into the variable, so the same variable is now
  // accepted.
  EXPECT_TRUE(m_host.SetSampleRate(rate));
  EXPECT_TRUE(m_host.CanSampleRate(96000));
  EXPECT_FALSE(m_host.CanSampleRate(48000));
  m_host.UnloadDriver();
  EXPECT_FALSE(m_host.GetSampleRate(rate));
  EXPECT_FALSE(m_host.CanSampleRate(96000));
}

TEST_F(CAsioHostTest, AReleasedRingIsNeverTouchedByALaterPeriod) {
  // Periods run on their own thread while rings come and go; each ring is
  // destroyed as soon as its release returns (ThreadSanitizer and
  // AddressSanitizer watch the rest).
  m_jack.rateHz = 16000;
  // With equal rates a period takes 64 samples, just the 128 bytes each round writes, so a period
  // that meets the ring has data to read.
  m_jack.bufferFrames = 64;
  LoadAndStart();
  std::atomic<bool> stop{false};
  std::thread periods([&] {
    while (!stop.load()) m_jack.RunPeriod();
  });
  for (int round = 0; round < 200; ++round) {
    auto ring = std::make_unique<CPacketRingBuffer>(1024, "transient");
    std::vector<std::int16_t> samples(64, 100);
    ring->Write(samples.data(), 128);
    const int index = m_host.SetPlaybackRingBuffer("system:playback_1", ring.get(), 16000);
    ASSERT_GE(index, 0);
    // Must not return while a period still uses the ring, because the ring is freed on the next
    // line.
    m_host.ReleaseRingBuffer(index);
    ring.reset();
  }
  // The thread works on the fixture's fake and host, so it is stopped and joined before the
  // fixture is torn down.
  stop = true;
  periods.join();
}

}  // namespace
}  // namespace orun
