// The audio graph's set-up and switching over the device layer's fakes: the
// filters it makes are real (their threads run), the sound server is not.
#include "audio/CAudioGraph.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/tests/LoopbackAudioLink.h"
#include "audio/tests/RxTestDatagrams.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CFakeAudioDevices;

// Sets up CAudioGraph with fake devices and checks which devices it finds, which filters it builds
// and how later switches reach those filters. Settings go in first, InitializeAudioGraphs then
// lists the devices and builds the capture and playback graphs, and only after that do RxFilter
// and TxFilter give something to inspect. Speaker tests change the graph's state and read it back
// from both the graph and the receive filter, since the two must agree. The last test runs real
// audio through both filters to tear one down while the other is working.
constexpr const char* kHeadset = "Headset";
constexpr const char* kSpeaker = "Speaker";
constexpr const char* kMicrophone = "Microphone";

// The devices are found by the description, such as "Headset", while endpoints are fetched by the
// internal name, such as "out.headset".
struct Devices {
  Devices() {
    fake.render = {{"out.headset", std::string(kHeadset), true}, {"out.speaker", std::string(kSpeaker), true}};
    fake.capture = {{"in.microphone", std::string(kMicrophone), true}};
    headset = fake.Endpoint("out.headset");
    (void)fake.Endpoint("out.speaker");
  }
  std::shared_ptr<test::CFakeEndpoint> headset;
  CFakeAudioDevices fake;
};

// A Deskset graph on the speakerphone input with the given outputs, started.
void StartGraph(CAudioGraph& graph, const std::string& output, const std::string& speaker, int input = 2) {
  // Everything is set before InitializeAudioGraphs, which uses the names to look the devices up.
  graph.SetNativeAudioFormat(1, 2, 16000);
  graph.SetInputDevice(input, kMicrophone);
  graph.SetInputChannelFormat(0);
  graph.SetOutputDeviceName(output);
  graph.SetOutputChannelFormat(CAudioGraph::kHeadsetOutput, 0);
  graph.SetSpeakerOutputDeviceName(speaker);
  graph.SetOutputChannelFormat(CAudioGraph::kSpeakerOutput, 0);
  // A failed ASSERT leaves just this helper, not the test that called it, so the caller still runs
  // on and may meet a null filter.
  ASSERT_EQ(graph.InitializeAudioGraphs(), 0);
  ASSERT_NE(graph.RxFilter(), nullptr);
}

TEST(CAudioGraph, ASharedOutputSwitchesTheReceiveFilterToBothChannelsInsteadOfASecondDevice) {
  Devices devices;
  // Must exist before StartGraph, as the sharing message is traced during initialization.
  test::CTraceCapture trace;
  CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
  StartGraph(graph, kHeadset, kHeadset);
  EXPECT_TRUE(graph.IsOutputShared());
  EXPECT_EQ(trace.Count("Headset and Speaker sharing output device"), 1);
  EXPECT_TRUE(graph.IsOutputDeviceFound());
  // The speaker counts as not found although its device exists: when both names are the same, the
  // device belongs to the headset side and the speaker has none of its own.
  EXPECT_FALSE(graph.IsSpeakerDeviceFound());

  EXPECT_EQ(graph.ConnectSpeaker(), 0);
  EXPECT_TRUE(graph.IsSpeakerConnected());
  EXPECT_TRUE(graph.RxFilter()->GetSpeakerState());
  // Connecting turns the one open device from mono to both channels, and disconnecting turns it
  // back.
  EXPECT_EQ(graph.RxFilter()->GetChannelFormat(), CAudioGraph::kChannelsBoth);
  EXPECT_EQ(graph.DisconnectSpeaker(), 0);
  EXPECT_FALSE(graph.RxFilter()->GetSpeakerState());
  EXPECT_EQ(graph.RxFilter()->GetChannelFormat(), CAudioGraph::kChannelsMono);
}

TEST(CAudioGraph, ASeparateSpeakerIsSwitchedOnlyWhenItsDeviceWasFound) {
  Devices devices;
  {
    CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
    // No fake device has this description, so initialization succeeds with the headset alone and
    // ConnectSpeaker must fail without changing any state.
    StartGraph(graph, kHeadset, "Unplugged Speaker");
    EXPECT_FALSE(graph.IsSpeakerDeviceFound());
    EXPECT_EQ(graph.ConnectSpeaker(), CAudioGraph::kResultFail);
    EXPECT_FALSE(graph.IsSpeakerConnected());
    EXPECT_FALSE(graph.RxFilter()->GetSpeakerState());
  }
  CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
  StartGraph(graph, kHeadset, kSpeaker);
  EXPECT_TRUE(graph.IsSpeakerDeviceFound());
  // Playback is started first so that the switch happens on a running graph and the last check can
  // see it resumed.
  EXPECT_EQ(graph.RunPlayback(), 0);
  EXPECT_EQ(graph.ConnectSpeaker(), 0);
  EXPECT_TRUE(graph.RxFilter()->GetSpeakerState());
  // Unlike the shared case, the channel format stays mono, since the speaker is a device of its
  // own.
  EXPECT_EQ(graph.RxFilter()->GetChannelFormat(), CAudioGraph::kChannelsMono);
  EXPECT_TRUE(graph.IsPlaybackRunning()) << "playback runs again after the switch";
}

TEST(CAudioGraph, TheSpeakerIsDimmedOnlyWhileTheSpeakerphoneInputFeedsABuiltCaptureGraph) {
  Devices devices;
  CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
  StartGraph(graph, kHeadset, kSpeaker, CAudioGraph::kSpeakerphoneInput);
  ASSERT_TRUE(graph.IsCaptureGraphBuilt());
  // The request succeeds but takes no effect yet. It is remembered, so ConnectSpeaker below dims
  // the speaker without a second request.
  EXPECT_EQ(graph.SetSpeakerDimEnable(true), 0);
  EXPECT_FALSE(graph.IsSpeakerDimmed()) << "the speaker is not connected yet";
  EXPECT_EQ(graph.ConnectSpeaker(), 0);
  EXPECT_TRUE(graph.IsSpeakerDimmed());
  EXPECT_TRUE(graph.RxFilter()->GetSpeakerDimState());
  // With the headset input selected, even a repeated request to dim must lift the dimming, in the
  // graph and in the filter.
  graph.SetInputDevice(CAudioGraph::kHeadsetInput, kMicrophone);
  EXPECT_EQ(graph.SetSpeakerDimEnable(true), 0);
  EXPECT_FALSE(graph.IsSpeakerDimmed());
  EXPECT_FALSE(graph.RxFilter()->GetSpeakerDimState());
}

TEST(CAudioGraph, TheInputChannelFormatSetsTheTransmitChannelsOnlyForFormatsItKnows) {
  const struct {
    int format;
    int channels;
  } cases[] = {{1, 2}, {0, 1}, {2, 2}, {3, 2}, {0, 1}, {3, 1}};
  // The cases depend on their order: format 3 is unknown and keeps the channels of the case before
  // it, giving 2 after format 2 and 1 after format 0. One graph therefore serves all of them.
  Devices devices;
  CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
  for (const auto& c : cases) {
    graph.SetInputChannelFormat(c.format);
    EXPECT_EQ(graph.GetTransmitChannels(), c.channels) << "format " << c.format;
  }
}

TEST(CAudioGraph, PortlinksInputKindDecidesTheTransmitFormatAndWhetherTheOutputIsADevice) {
  // For Portlink some input names stand for a kind of source and override the native 16000 Hz,
  // 2-byte format set below: "Media File" gives 32000 Hz and the telephone interface 8000 Hz with
  // 1 byte. These inputs leave the source name empty. Deskset has no such names, so there "Media
  // File" is an ordinary device name.
  const struct {
    AudioGraphProgram program;
    const char* input;
    bool pushSource;
    const char* sourceName;
    int rateHz;
    int bytesPerSample;
    bool outputFound;
  } cases[] = {
      {AudioGraphProgram::Portlink, "Media File", true, "", 32000, 2, true},
      {AudioGraphProgram::Portlink, "Dialogic Telephone Interface", false, "", 8000, 1, false},
      {AudioGraphProgram::Portlink, "Line In (ASIO)", false, "", 16000, 2, false},
      {AudioGraphProgram::Portlink, kMicrophone, false, kMicrophone, 16000, 2, true},
      {AudioGraphProgram::Deskset, "Media File", false, "Media File", 16000, 2, true},
  };
  Devices devices;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CAudioGraph graph(devices.fake, nullptr, c.program);
    graph.SetNativeAudioFormat(1, 2, 16000);
    graph.SetInputDevice(1, c.input);
    graph.SetOutputDeviceName(kHeadset);
    graph.SetSpeakerOutputDeviceName(kSpeaker);
    // Succeeds for each case, also where the output is expected not to be found.
    ASSERT_EQ(graph.InitializeAudioGraphs(), 0);
    ASSERT_NE(graph.TxFilter(), nullptr);
    EXPECT_EQ(graph.TxFilter()->IsPushSource(), c.pushSource);
    EXPECT_EQ(graph.TxFilter()->GetInputDeviceName(), c.sourceName);
    EXPECT_EQ(graph.GetSampleRate(), c.rateHz);
    EXPECT_EQ(graph.GetBytesPerSample(), c.bytesPerSample);
    EXPECT_EQ(graph.IsOutputDeviceFound(), c.outputFound);
  }
}

TEST(CAudioGraph, InitializingTracesItsStepsInOrderAndAFailedListingMakesNoFilter) {
  Devices devices;
  {
    test::CTraceCapture trace;
    CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
    StartGraph(graph, kHeadset, kSpeaker);
    const std::vector<std::string> steps = {"Calling GetCaptureFilterList() ...", "Calling GetRendererFilterList() ...",
                                            "Calling CreateAudioCaptureGraph() ...",
                                            "Calling CreateAudioPlaybackGraph() ..."};
    // Moves on only when the next expected step appears, so other lines may lie between, but a
    // step traced too early leaves the count below four.
    std::size_t next = 0;
    for (const std::string& line : trace.Lines())
      if (next < steps.size() && line.find(steps[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, steps.size()) << trace.All();
  }
  // Set after the first graph was built, so the same fakes serve the working and the failing
  // listing.
  devices.fake.listError = -ECONNREFUSED;
  test::CTraceCapture trace;
  CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Deskset);
  graph.SetOutputDeviceName(kHeadset);
  EXPECT_NE(graph.InitializeAudioGraphs(), 0);
  // The input devices are listed first, so theirs is the error reported, and no filter is made
  // after it.
  EXPECT_EQ(trace.Count("***ERROR*** Failed to enumerate audio input devices (0x"), 1);
  EXPECT_EQ(graph.TxFilter(), nullptr);
  EXPECT_EQ(graph.RxFilter(), nullptr);
  // Without a receive filter the two volume calls differ: setting the range returns 1, while
  // setting the volume returns 0.
  EXPECT_EQ(graph.SetAudioOutputVolumeRange(5000, 0), 1) << "no receive filter";
  EXPECT_EQ(graph.SetAudioOutputVolume(100), 0);
}

// Repeated because the outcome depends on how the two threads happen to be timed at the moment of
// teardown.
TEST(CAudioGraph, TeardownWhileEchoCancelledAudioFlowsStopsBothThreadsBeforeDeletingEither) {
  for (int round = 0; round < 3; ++round) {
    Devices devices;
    // Declared before the graph, so the sockets are still there when the graph's destructor ends
    // the remaining filter.
    test::CLoopbackAudioLink link;
    CAudioGraph graph(devices.fake, nullptr, AudioGraphProgram::Portlink);
    graph.SetNativeAudioFormat(1, 2, test::kPcmRateHz);
    graph.SetInputDevice(1, "Media File");  // a push source the test feeds
    graph.SetOutputDeviceName(kHeadset);
    graph.SetSpeakerOutputDeviceName(kSpeaker);
    ASSERT_EQ(graph.InitializeAudioGraphs(), 0);
    CAudioTxFilter& tx = *graph.TxFilter();
    CAudioRxFilter& rx = *graph.RxFilter();
    ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
    ASSERT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
    ASSERT_EQ(tx.SetEchoCancellation(true, 100), 0);
    CAudioCodec* channel = nullptr;
    ASSERT_EQ(tx.SetAudioCodec(0, channel), 0);
    ASSERT_EQ(rx.SetEncodedAudioFormat(1, 2, test::kPcmRateHz), 0);
    // The receive filter is given the codec obtained from the transmit filter, which ties the two
    // together. It also fixes the order: tx.SetAudioCodec has to fill channel first.
    ASSERT_EQ(rx.SetEchoCancellation(true, channel), 0);
    ASSERT_EQ(rx.SetSocket(&link.Receiver()), 0);
    ASSERT_EQ(rx.SetAudioCodec(0), 0);
    ASSERT_EQ(tx.SetSocket(&link.Sender()), 0);
    ASSERT_EQ(graph.RunPlayback(), 0);
    ASSERT_EQ(graph.StartCapture(), 0);
    auto& headset = devices.headset;
    ASSERT_TRUE(test::WaitFor([&] { return headset->Opened() == 1 && tx.IsCapturing(); }));
    const std::vector<std::int16_t> frame(test::kPcmFrameSamples, 1000);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(tx.WriteCaptureBlock(frame.data(), test::kPcmFrameSamples), 0);
    // Waits for four of the twenty frames, enough to know that audio is flowing while more may
    // still be on its way when the teardown begins.
    ASSERT_TRUE(test::WaitFor([&] { return headset->Played().size() >= 4 * test::kPcmFrameSamples; }));
    // The tx reference taken above is dead after this call, so the checks below go through the
    // graph.
    graph.DestroyAudioCaptureGraph();  // while the receive thread decodes
    EXPECT_EQ(graph.TxFilter(), nullptr);
    EXPECT_FALSE(graph.IsCaptureStarted());
  }
}

}  // namespace
}  // namespace orun
