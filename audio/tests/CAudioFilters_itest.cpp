// The receive and transmit filters on their threads, over real UDP sockets on
// loopback, with the device layer's fakes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/tests/LoopbackAudioLink.h"
#include "audio/tests/RxTestDatagrams.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/AudioDatagram.h"
#include "tests/support/FakeAudioDevices.h"

namespace orun {
namespace {

using test::CFakeAudioDevices;
using test::CLoopbackAudioLink;
using namespace std::chrono_literals;

// Drives the filters with known samples or hand-built datagrams and checks what comes out at the
// fake headset or at the far socket. Samples enter through WriteCaptureBlock or a fake microphone,
// cross the link as datagrams and end in the headset's Played(), where the value a frame was
// filled with tells which frame it is. The filters work on their own threads, so tests poll with
// WaitUntil for a device to open or capture to start before they feed audio or check results.
// Devices comes first in each test, so the fakes outlive the filters built on them.
constexpr const char* kHeadset = "Headset";
constexpr const char* kHeadsetDevice = "alsa_output.headset";

// Waits up to 10 s for condition, returning as soon as it holds.
template <typename Condition>
bool WaitUntil(Condition condition) {
  // A steady clock keeps the limit true when the wall clock is changed.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The condition runs again on each pass, about every 2 ms, so it may do work of its own: some
  // callers receive a datagram or notify the device in it.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Two render devices, so that opening the headset shows the filter picked it by its name and did
// not just take the sole device. The tests watch playback through the headset endpoint.
struct Devices {
  Devices() {
    fake.render = {{kHeadsetDevice, std::string(kHeadset), true}, {"alsa_output.speaker", std::string("Speaker"), true}};
    headset = fake.Endpoint(kHeadsetDevice);
  }
  CFakeAudioDevices fake;
  std::shared_ptr<test::CFakeEndpoint> headset;
};

// Brings a receive filter up to the point where its thread can open the headset. Opening happens
// later on that thread, so callers that need the device wait for Opened() to become 1. The checks
// are EXPECTs, so a failure here is reported but the calling test goes on.
void ConfigureRx(CAudioRxFilter& rx, CIpSocket2& socket, int cipherMode) {
  EXPECT_EQ(rx.SetOutputDeviceName(kHeadset), 0);
  EXPECT_EQ(rx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
  // Zero frames per packet and a jitter buffer of -1 are refused with -EINVAL, and neither refusal
  // keeps the filter from working with the valid settings that follow.
  EXPECT_EQ(rx.SetFramesPerPacket(0), -EINVAL);
  EXPECT_EQ(rx.SetJitterBufferSize(false, -1), -EINVAL);
  EXPECT_EQ(rx.SetJitterBufferSize(false, 40), 0);
  EXPECT_EQ(rx.SetEncryption(cipherMode), 0);
  EXPECT_EQ(rx.SetSocket(&socket), 0);
  EXPECT_EQ(rx.Run(), 0);
  // The codec comes after Run here, the other way round from the transmit filter in these tests,
  // which gets its codec before Run.
  EXPECT_EQ(rx.SetAudioCodec(0), 0);
}

TEST(CAudioFilters, ATransmitFiltersPushSourceReachesTheReceiveFiltersHeadsetInOrderThroughTheCipher) {
  Devices devices;
  CLoopbackAudioLink link;
  CAudioRxFilter rx(devices.fake, nullptr);
  // Cipher mode 2 must match the transmit filter's SetEncryption(2) below, since the samples are
  // compared after decryption.
  ConfigureRx(rx, link.Receiver(), 2);
  CAudioTxFilter tx(devices.fake, nullptr);
  ASSERT_EQ(tx.SetNativeAudioFormat(0, 0, 2, test::kPcmRateHz), 0);  // a push source
  ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
  ASSERT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
  ASSERT_EQ(tx.SetEncryption(2), 0);
  ASSERT_EQ(tx.SetClientId(7), 0);
  // The codec comes back through this reference parameter, so success is checked both by the
  // result and by the pointer no longer being null.
  CAudioCodec* channel = nullptr;
  ASSERT_EQ(tx.SetAudioCodec(0, channel), 0);
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(tx.SetSocket(&link.Sender()), 0);
  ASSERT_EQ(tx.Run(), 0);
  // Both ends must be up before the first block is written, as the test expects all twenty frames
  // to be played and none counted as lost.
  ASSERT_TRUE(WaitUntil([&] { return devices.headset->Opened() == 1 && tx.IsCapturing(); }));
  // Frame n holds the value n in every sample, so a lost, repeated, swapped or wrongly decrypted
  // frame shows up in the list of values.
  for (std::int16_t value = 1; value <= 20; ++value) {
    const std::vector<std::int16_t> frame(test::kPcmFrameSamples, value);
    ASSERT_EQ(tx.WriteCaptureBlock(frame.data(), test::kPcmFrameSamples), 0);
  }
  // The wait ends at twenty frames or more; a surplus frame is caught by the exact comparison
  // after it.
  ASSERT_TRUE(WaitUntil([&] { return devices.headset->Played().size() >= 20 * test::kPcmFrameSamples; }));
  std::vector<int> expected;
  for (int value = 1; value <= 20; ++value) expected.push_back(value);
  EXPECT_EQ(test::FrameValues(devices.headset->Played()), expected);
  std::uint32_t received = 0, lost = 0;
  rx.GetPacketCounters(received, lost);
  EXPECT_EQ(received, 20u);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(devices.headset->Spec().rateHz, test::kPcmRateHz);
  EXPECT_EQ(devices.headset->Spec().channels, 1);
}

TEST(CAudioFilters, TheReceiveFilterPlaysOnlyWhatItsDeviceTakesAndKeepsTheRest) {
  Devices devices;
  // Set before the filter exists, so the headset has no room from the moment it opens.
  devices.headset->SetWritableBytes(0);
  CLoopbackAudioLink link;
  CAudioRxFilter rx(devices.fake, nullptr);
  // Cipher mode 0, because the datagrams are built by the test and sent straight from the socket
  // without a transmit filter.
  ConfigureRx(rx, link.Receiver(), 0);
  ASSERT_TRUE(WaitUntil([&] { return devices.headset->Opened() == 1; }));
  for (std::uint16_t id = 1; id <= 10; ++id) {
    const std::vector<std::uint8_t> datagram = test::PcmDatagram({id});
    ASSERT_EQ(link.Sender().Send(datagram.data(), static_cast<int>(datagram.size())), static_cast<int>(datagram.size()));
  }
  std::uint32_t received = 0, lost = 0;
  // The comma expression refreshes the counters and then tests them. Once all ten datagrams are
  // counted, an empty Played() means the filter is holding the audio, not that it has yet to
  // arrive.
  ASSERT_TRUE(WaitUntil([&] { return rx.GetPacketCounters(received, lost), received == 10; }));
  EXPECT_TRUE(devices.headset->Played().empty());
  // One frame of room at a time, offered again and again as a device does.
  devices.headset->SetWritableBytes(2 * test::kPcmFrameSamples);
  // Each poll notifies the device again, because the room is one frame and ten frames are waiting;
  // a single notification would not be enough to play them all.
  ASSERT_TRUE(WaitUntil([&] {
    devices.headset->Notify();
    return devices.headset->Played().size() >= 10 * test::kPcmFrameSamples;
  }));
  // Starting at 1 shows that the oldest audio was kept while the device was blocked, and not
  // dropped in favour of newer frames.
  EXPECT_EQ(test::FrameValues(devices.headset->Played()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(CAudioFilters, TheReceiveFiltersStatisticsGiveThePeakOnce) {
  Devices devices;
  CLoopbackAudioLink link;
  CAudioRxFilter rx(devices.fake, nullptr);
  ConfigureRx(rx, link.Receiver(), 0);
  for (std::uint16_t id = 1; id <= 3; ++id) {
    const std::vector<std::uint8_t> datagram = test::PcmDatagram({id});
    (void)link.Sender().Send(datagram.data(), static_cast<int>(datagram.size()));
    // The pause after the second datagram makes the third come about 150 ms later, against about 5
    // ms between the first two. This uneven spacing is what gives the statistics a peak above
    // zero.
    std::this_thread::sleep_for(id == 2 ? 150ms : 5ms);
  }
  std::uint32_t received = 0, lost = 0;
  ASSERT_TRUE(WaitUntil([&] { return rx.GetPacketCounters(received, lost), received == 3; }));
  int peak = 0, current = 0;
  rx.GetJitterBufferStatistics(peak, current);
  EXPECT_GT(peak, 0);
  // The current value equals the jitter buffer size of 40 set in ConfigureRx.
  EXPECT_EQ(current, 40);
  // Reading the statistics clears the peak, so a second read with no traffic in between gives 0.
  // Two readers of the same filter would take peaks from each other.
  rx.GetJitterBufferStatistics(peak, current);
  EXPECT_EQ(peak, 0);
}

TEST(CAudioFilters, TheOutputVolumeReadsBackOnTheScaleItWasSetOn) {
  Devices devices;
  CLoopbackAudioLink link;
  CAudioRxFilter rx(devices.fake, nullptr);
  // A volume has no meaning until SetAudioOutputVolumeRange has been called, so it is refused. The
  // refused value is not remembered either: the read that follows still fails.
  EXPECT_EQ(rx.SetAudioOutputVolume(-100), -EINVAL) << "no scale yet";
  int volume = 0;
  EXPECT_EQ(rx.GetAudioOutputVolume(volume), -ENODEV) << "no device open yet";
  ConfigureRx(rx, link.Receiver(), 0);
  ASSERT_TRUE(WaitUntil([&] { return devices.headset->Opened() == 1; }));
  // Polls the read itself instead of relying on the open count, since the filter's thread may
  // still be finishing the opening.
  ASSERT_TRUE(WaitUntil([&] { return rx.GetAudioOutputVolume(volume) == 0; }));
  ASSERT_EQ(rx.SetAudioOutputVolumeRange(5000, 0), 0);
  // With a range of 5000 the volume runs from -5000 to 0, and both ends and a point between must
  // survive the way to the device's decibels and back unchanged.
  for (int set : {0, -1250, -5000}) {
    ASSERT_EQ(rx.SetAudioOutputVolume(set), 0);
    ASSERT_EQ(rx.GetAudioOutputVolume(volume), 0);
    EXPECT_EQ(volume, set);
  }
  double db = 0;
  // The loop's last value was -5000, the bottom of the range, which is -96 dB on the device.
  ASSERT_EQ(devices.fake.GetVolumeDb(AudioDirection::Render, kHeadsetDevice, db), 0);
  EXPECT_DOUBLE_EQ(db, -96.0);
}

// A graph's volume is set as soon as it starts, before its thread has the
// codec and opens the devices: the level waits for them.
TEST(CAudioFilters, AVolumeSetBeforeTheDevicesOpenReachesThemWhenTheyOpen) {
  Devices devices;
  CLoopbackAudioLink link;
  CAudioRxFilter rx(devices.fake, nullptr);
  // The range must come before the volume, which is refused without one.
  ASSERT_EQ(rx.SetAudioOutputVolumeRange(5000, 0), 0);
  ASSERT_EQ(rx.SetAudioOutputVolume(-2500), 0);
  int volume = 0;
  // With no device open the read succeeds all the same, because it gives back the requested level;
  // without a request it would be -ENODEV.
  ASSERT_EQ(rx.GetAudioOutputVolume(volume), 0) << "the volume asked for";
  EXPECT_EQ(volume, -2500);
  ConfigureRx(rx, link.Receiver(), 0);
  double db = 0;
  // Half of the 5000 range is half of the 96 dB: -2500 * 96 / 5000 = -48. The poll covers the time
  // until the filter's thread opens the headset and applies the level.
  ASSERT_TRUE(WaitUntil([&] {
    return devices.fake.GetVolumeDb(AudioDirection::Render, kHeadsetDevice, db) == 0 && db == -48.0;
  })) << db;
  ASSERT_EQ(rx.GetAudioOutputVolume(volume), 0);
  EXPECT_EQ(volume, -2500);
}

TEST(CAudioFilters, CodecsThatCannotBeHadMakeSetAudioCodecFail) {
  Devices devices;
  CAudioTxFilter tx(devices.fake, nullptr);
  for (int codec : {3, 8}) {
    // A pointer that is not null and is not dereferenced, so the check below proves that a failing
    // call clears it.
    CAudioCodec* channel = reinterpret_cast<CAudioCodec*>(1);
    EXPECT_EQ(tx.SetAudioCodec(codec, channel), -ENOTSUP) << codec;
    EXPECT_EQ(channel, nullptr);
  }
}

// A graph gives the client index after the codec and socket, as a panel's
// session does: a thread that started on those alone sent every datagram
// with index 0, which Crossbar drops as another client's.
TEST(CAudioFilters, TheTransmitFilterStartsOnRunWithEverySettingGivenBefore) {
  Devices devices;
  CLoopbackAudioLink link;
  CAudioTxFilter tx(devices.fake, nullptr);
  ASSERT_EQ(tx.SetNativeAudioFormat(0, 0, 2, test::kPcmRateHz), 0);  // a push source
  ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
  ASSERT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
  ASSERT_EQ(tx.SetSocket(&link.Sender()), 0);
  CAudioCodec* channel = nullptr;
  ASSERT_EQ(tx.SetAudioCodec(0, channel), 0);
  // A thread that wrongly started on the codec and socket would show up as capturing within this
  // pause.
  std::this_thread::sleep_for(100ms);  // time for a thread that would start now
  EXPECT_FALSE(tx.IsCapturing()) << "started before Run";
  ASSERT_EQ(tx.SetClientId(5), 0);
  ASSERT_EQ(tx.SetFramesPerPacket(1), 0);
  ASSERT_EQ(tx.Run(), 0);
  ASSERT_TRUE(WaitUntil([&] { return tx.IsCapturing(); }));
  // One block of three frames; with one frame per packet it must leave as three datagrams.
  const std::vector<std::int16_t> frames(3 * test::kPcmFrameSamples, 1000);
  ASSERT_EQ(tx.WriteCaptureBlock(frames.data(), static_cast<std::uint32_t>(frames.size())), 0);
  std::vector<std::vector<std::uint8_t>> datagrams;
  // Each poll takes at most one datagram, so the count cannot jump past 3. The two-byte stop
  // datagrams would pass the length check too, but the filter is not stopped while this loop runs.
  ASSERT_TRUE(WaitUntil([&] {
    std::uint8_t buffer[kMaxAudioDatagramBytes];
    const int got = link.Receiver().Receive(buffer, sizeof buffer);
    if (got > 1) datagrams.emplace_back(buffer, buffer + got);  // keep-alives are not audio
    return datagrams.size() == 3;
  }));
  for (const std::vector<std::uint8_t>& datagram : datagrams) {
    // 8 bytes once per datagram and 4 + 320 for its single frame, 332 in all.
    EXPECT_EQ(datagram.size(), 8u + 4 + 320);
    EXPECT_EQ(AudioClientIndexOf(datagram.data()), 5);
  }
}

TEST(CAudioFilters, StoppingTheTransmitFilterSendsAStopAndTheFinalStop) {
  Devices devices;
  CLoopbackAudioLink link;
  std::vector<int> lengths;
  {
    // The inner scope destroys the filter before the socket is drained, so whatever Stop and the
    // destructor send is already on its way.
    CAudioTxFilter tx(devices.fake, nullptr);
    ASSERT_EQ(tx.SetNativeAudioFormat(0, 0, 2, test::kPcmRateHz), 0);
    ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
    ASSERT_EQ(tx.SetClientId(9), 0);
    CAudioCodec* channel = nullptr;
    ASSERT_EQ(tx.SetAudioCodec(0, channel), 0);
    ASSERT_EQ(tx.SetSocket(&link.Sender()), 0);
    ASSERT_EQ(tx.Run(), 0);
    ASSERT_TRUE(WaitUntil([&] { return tx.IsCapturing(); }));
    const std::vector<std::int16_t> frames(2 * test::kPcmFrameSamples, 1000);
    ASSERT_EQ(tx.WriteCaptureBlock(frames.data(), static_cast<std::uint32_t>(frames.size())), 0);
    std::uint8_t buffer[kMaxAudioDatagramBytes];
    // The audio must have arrived before Stop is called, which makes it the first entry in
    // lengths.
    ASSERT_TRUE(WaitUntil([&] {
      const int got = link.Receiver().Receive(buffer, sizeof buffer);
      if (got > 0) lengths.push_back(got);
      return !lengths.empty();
    }));
    EXPECT_EQ(tx.Stop(), 0);
  }
  std::uint8_t buffer[kMaxAudioDatagramBytes];
  // Reads until nothing is left, and the exact count of three then rules out any further datagram.
  for (int got; (got = link.Receiver().Receive(buffer, sizeof buffer)) > 0;) lengths.push_back(got);
  ASSERT_EQ(lengths.size(), 3u);
  // Both frames share one datagram: 8 + 2 * 324 = 656 bytes.
  EXPECT_EQ(lengths[0], 8 + 2 * (4 + 320));
  EXPECT_EQ(lengths[1], 2);
  EXPECT_EQ(lengths[2], 2);
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

TEST(CAudioFilters, TheInputLevelScalesTheSamplesAndLeavesTheDevicesVolumeAlone) {
  struct Case {
    int level;
    int expectedValue;  // of a captured 1000
  };
  // Level 15 gives 149 and not 150, so the scaling is not exact at every level and comes out just
  // below the true product here. Changing how the gain is calculated can move this value.
  const Case cases[] = {{50, 500}, {15, 149}, {100, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Fresh fakes for each level, so that no played samples or device volume carry over from the
    // case before.
    Devices devices;
    devices.fake.capture = {{"alsa_input.mic", std::string("Mic"), true}};
    const auto microphone = devices.fake.Endpoint("alsa_input.mic");
    CLoopbackAudioLink link;
    CAudioRxFilter rx(devices.fake, nullptr);
    ConfigureRx(rx, link.Receiver(), 0);
    CAudioTxFilter tx(devices.fake, nullptr);
    ASSERT_EQ(tx.SetInputDeviceName("Mic"), 0);
    // The second argument is 1 here and 0 in the push source tests, so the filter captures from
    // the named microphone instead of waiting for WriteCaptureBlock.
    ASSERT_EQ(tx.SetNativeAudioFormat(0, 1, 2, test::kPcmRateHz), 0);
    ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
    ASSERT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
    ASSERT_EQ(tx.SetAudioInputLevel(c.level), 0);
    CAudioCodec* channel = nullptr;
    ASSERT_EQ(tx.SetAudioCodec(0, channel), 0);
    ASSERT_EQ(tx.SetSocket(&link.Sender()), 0);
    ASSERT_EQ(tx.Run(), 0);
    ASSERT_TRUE(WaitUntil([&] { return microphone->Opened() == 1 && tx.IsCapturing(); }));
    microphone->AddCaptured(std::vector<std::int16_t>(10 * test::kPcmFrameSamples, 1000));
    ASSERT_TRUE(WaitUntil([&] { return devices.headset->Played().size() >= 10 * test::kPcmFrameSamples; }));
    for (const int value : test::FrameValues(devices.headset->Played())) EXPECT_EQ(value, c.expectedValue);
    // Starts far from the expected 0 dB, so a read that left it untouched would fail the check.
    double db = 99;
    ASSERT_EQ(devices.fake.GetVolumeDb(AudioDirection::Capture, "alsa_input.mic", db), 0);
    EXPECT_NEAR(db, 0.0, 0.01) << "the device's volume is every program's";
  }
}

}  // namespace
}  // namespace orun
