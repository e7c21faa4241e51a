/*
 * Builds a transmit and a receive filter from settings stored beforehand and passes run-time
 * commands on to them. InitializeAudioGraphs lists the sound server's devices where they are
 * needed, makes the capture side and then the playback side, and frees the lists again. That order
 * matters, because configuring capture can change the sample rate and sample size that playback
 * then uses. A capture failure is tolerated, while a playback failure undoes both sides. The flags
 * for started, running, found and dimmed record what has been done, so repeated calls have no
 * further effect on the filters.
 */
#include "audio/CAudioGraph.h"

#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/EndpointEnumeration.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr int kRenderDirection = 0;
constexpr int kCaptureDirection = 1;

// Failure codes such as kResultFail are negative as int; the cast gives the hex formats the
// unsigned value they expect.
unsigned Hex(int result) { return static_cast<unsigned>(result); }

}  // namespace

CAudioGraph::CAudioGraph(IAudioDevices& devices, CAsioHost* asio, AudioGraphProgram program)
    : m_devices(devices), m_asio(asio), m_program(program) {}

CAudioGraph::~CAudioGraph() {
  DestroyAudioCaptureGraph();
  ReleaseDeviceLists();
}

// Sets the channel count of both directions. The channel format setters then adjust each direction
// by itself, so they have to be called after this one.
void CAudioGraph::SetNativeAudioFormat(int channels, int bytesPerSample, int sampleRateHz) {
  m_txChannels = channels;
  m_rxChannels = channels;
  m_bytesPerSample = bytesPerSample;
  m_rateHz = sampleRateHz;
}

void CAudioGraph::SetInputDevice(int index, const std::string& name) {
  m_inputIndex = index;
  m_inputName = name;
  // Starts again from Endpoint, so the kind of an earlier device does not stick. The first two
  // names must match exactly, whereas "ASIO" may stand anywhere in the name.
  m_inputKind = InputKind::Endpoint;
  if (m_program != AudioGraphProgram::Portlink) return;
  if (name == "Media File") m_inputKind = InputKind::MediaFile;
  else if (name == "Dialogic Telephone Interface") m_inputKind = InputKind::Telephone;
  else if (name.find("ASIO") != std::string::npos) m_inputKind = InputKind::Asio;
}

void CAudioGraph::SetInputChannelFormat(int format) {
  m_inputChannelFormat = format;
  // Mono needs one channel. Left and right each need two, since one side is picked out of a stereo
  // pair. Any other format leaves the count as it was.
  if (format == 0) m_txChannels = 1;
  else if (format == 1 || format == 2) m_txChannels = 2;
}

void CAudioGraph::SetOutputDeviceName(const std::string& name) {
  m_outputName = name;
  if (m_rx) (void)m_rx->SetOutputDeviceName(name);
}

void CAudioGraph::SetSpeakerOutputDeviceName(const std::string& name) {
  m_speakerName = name;
  if (m_rx) (void)m_rx->SetSpeakerOutputDeviceName(name);
}

void CAudioGraph::SetOutputChannelFormat(int output, int format) {
  if (output == kSpeakerOutput) m_speakerFormat = format;
  else m_headsetFormat = format;
  // One receive channel count serves both outputs, so the last call decides it: 1 for mono, 2 for
  // any other format.
  m_rxChannels = format == kChannelsMono ? 1 : 2;
}

int CAudioGraph::InitializeAudioGraphs() {
  // A second start without a teardown would leave the old filters running.
  if (m_tx || m_rx) DestroyAudioCaptureGraph();
  // Sharing is judged by name alone, so two empty names also count as one device.
  m_shared = m_outputName == m_speakerName;
  if (m_shared) TracePrint("Headset and Speaker sharing output device");
  int result = 0;
  // A JACK or telephone device plays and captures through its own host: the
  // sound server is not asked, and need not run.
  if (UsesSoundServer()) {
    TracePrint("Calling GetCaptureFilterList() ...");
    result = EnumFiltersToList(m_devices, kCaptureDirection, m_captureList);
    if (result != 0) {
      TracePrint("***ERROR*** Failed to enumerate audio input devices (0x%0x)", Hex(result));
      ReleaseDeviceLists();
      return result;
    }
    TracePrint("Calling GetRendererFilterList() ...");
    result = EnumFiltersToList(m_devices, kRenderDirection, m_renderList);
    if (result != 0) {
      ReleaseDeviceLists();
      return result;
    }
  }
  TracePrint("Calling CreateAudioCaptureGraph() ...");
  // The failure is not returned. m_tx is then null, and the capture calls answer 0 without doing
  // anything.
  if (CreateAudioCaptureGraph() != 0) TracePrint("WARNING: Failed to create Audio Capture filter graph");
  TracePrint("Calling CreateAudioPlaybackGraph() ...");
  result = CreateAudioPlaybackGraph();
  if (result != 0) {
    TracePrint("ERROR: Failed to create Audio Playback filter graph");
    DestroyAudioCaptureGraph();
    DestroyAudioPlaybackGraph();
  }
  // The lists are needed just until CreateAudioPlaybackGraph has looked up the output and speaker
  // names.
  ReleaseDeviceLists();
  return result;
}

int CAudioGraph::CreateAudioCaptureGraph() {
  m_tx = std::make_unique<CAudioTxFilter>(m_devices, m_asio);
  const int result = ConfigureCaptureFormat();
  if (result != 0) {
    m_tx.reset();  // a half-configured filter would capture from the wrong source
    return result;
  }
  m_captureBuilt = true;
  return 0;
}

// Besides configuring the transmit filter, this can overwrite m_rateHz and m_bytesPerSample, which
// CreateAudioPlaybackGraph reads next. With a telephone input, for example, the receive filter is
// also set to 8000 Hz and 1 byte per sample.
int CAudioGraph::ConfigureCaptureFormat() {
  int result = 0;
  switch (m_inputKind) {
    case InputKind::MediaFile:
      // The file is pushed into the ring at its own rate, one channel.
      m_rateHz = kMediaFileRateHz;
      result = m_tx->SetNativeAudioFormat(m_inputChannelFormat, 0, m_bytesPerSample, m_rateHz);
      if (result != 0) TracePrint("ERROR: Unable to configure Audio Transmitter Audio Format");
      return result;
    case InputKind::Telephone:
      m_txChannels = 1;
      m_bytesPerSample = 1;
      m_rateHz = 8000;
      // The telephone's fixed format goes through the same call as an ASIO device; neither selects
      // an input device by name.
      [[fallthrough]];
    case InputKind::Asio:
      result = m_tx->SetNativeAudioFormat(m_inputChannelFormat, m_txChannels, m_bytesPerSample, m_rateHz);
      if (result != 0) TracePrint("ERROR: Unable to configure Audio Transmitter sample frequency");
      return result;
    case InputKind::Endpoint:
      // The format is set only once the filter has accepted the device, and the first error is the
      // one returned.
      result = m_tx->SetInputDeviceName(m_inputName);
      if (result == 0)
        result = m_tx->SetNativeAudioFormat(m_inputChannelFormat, m_txChannels, m_bytesPerSample, m_rateHz);
      if (result != 0)
        TracePrint("ERROR: CAudioGraph::CreateAudioCaptureGraph: Unable to configure Audio Transmitter Native Audio "
                   "Format: 0x%08x",
                   Hex(result));
      return result;
  }
  return result;
}

int CAudioGraph::CreateAudioPlaybackGraph() {
  m_rx = std::make_unique<CAudioRxFilter>(m_devices, m_asio);
  (void)m_rx->SetOutputDeviceName(m_outputName);
  const int result = m_rx->SetNativeAudioFormat(m_headsetFormat, m_rxChannels, m_bytesPerSample, m_rateHz);
  if (result != 0) {
    TracePrint("ERROR: Unable to configure Pelliton Audio Receiver sample frequency");
    return result;
  }
  // These flags later tell SetSpeakerConnectState whether there is anything to switch:
  // m_outputFound for a shared device, m_speakerFound for a separate one.
  m_outputFound = UsesSoundServer() && m_renderList.Find(-1, m_outputName) >= 0;
  if (m_outputFound) (void)m_rx->SetOutputDeviceName(m_outputName);
  m_speakerFound = !m_shared && m_renderList.Find(-1, m_speakerName) >= 0;
  if (m_speakerFound) (void)m_rx->SetSpeakerOutputDeviceName(m_speakerName);
  return 0;
}

bool CAudioGraph::UsesSoundServer() const {
  return m_inputKind != InputKind::Telephone && m_inputKind != InputKind::Asio;
}

void CAudioGraph::ReleaseDeviceLists() {
  ReleaseFilterList(m_captureList);
  ReleaseFilterList(m_renderList);
}

int CAudioGraph::StartCapture() {
  if (m_captureStarted || !m_tx) return 0;
  // The filter starts its thread when made; after a thread stop it starts again.
  if (!m_tx->IsRunning()) (void)m_tx->Start();
  // Set whatever Run answers, so that StopCapture still reaches the filter after a failed start.
  m_captureStarted = true;
  return m_tx->Run();
}

int CAudioGraph::StopCapture() {
  if (!m_captureStarted) return 0;
  m_captureStarted = false;
  return m_tx ? m_tx->Stop() : 0;
}

int CAudioGraph::RunPlayback() {
  if (m_playbackRunning || !m_rx) return 0;
  m_playbackRunning = true;
  return m_rx->Run();
}

int CAudioGraph::StopPlayback() {
  if (!m_playbackRunning) return 0;
  const int result = m_rx ? m_rx->Stop() : 0;
  TracePrint("Successfully Stopped AudioRx filter graph");
  m_playbackRunning = false;
  return result;
}

void CAudioGraph::EnableAudioCaptureGraphStreaming() {
  TracePrint("CAudioGraph::EnableAudioCaptureGraphStreaming");
  m_streamingEnabled = true;
  if (m_tx) (void)m_tx->EnableStreaming();
}

void CAudioGraph::DisableAudioCaptureGraphStreaming() {
  TracePrint("CAudioGraph::DisableAudioCaptureGraphStreaming");
  m_streamingEnabled = false;
  if (m_tx) (void)m_tx->DisableStreaming();  // sends one audio stop
}

int CAudioGraph::SetAudioOutputVolumeRange(int first, int second) {
  return m_rx ? m_rx->SetAudioOutputVolumeRange(first, second) : 1;
}

int CAudioGraph::SetAudioOutputVolume(int volume) {
  if (!m_rx) return 0;
  const int result = m_rx->SetAudioOutputVolume(volume);
  if (result != 0) TracePrint("ERROR: Unable to adjust volume.");
  return result;
}

int CAudioGraph::GetAudioOutputVolume(int& volume) {
  if (!m_rx) return 0;
  const int result = m_rx->GetAudioOutputVolume(volume);
  if (result != 0) TracePrint("ERROR: Unable to retrive volume.");
  return result;
}

int CAudioGraph::SetAudioInputLevel(int percent) {
  m_inputLevel = percent;
  return m_tx ? m_tx->SetAudioInputLevel(percent) : 0;
}

int CAudioGraph::SetSpeakerConnectState(bool connected) {
  if (!m_shared) {
    if (!m_speakerFound) return kResultFail;
    // A separate speaker is switched with playback stopped, and playback resumes only if it was
    // running before.
    const bool wasRunning = m_playbackRunning;
    if (wasRunning) (void)StopPlayback();
    m_speakerConnected = connected;
    TracePrint("CAudioGraph::SetSpeakerConnectState: call m_pAudioRxFilter->SetSpeakerState: SpeakerConnected: %d",
               connected ? 1 : 0);
    if (m_rx) (void)m_rx->SetSpeakerState(connected);
    if (wasRunning) (void)RunPlayback();
  } else {
    if (!m_outputFound) return kResultFail;
    // The speaker is the second channel of the shared device.
    m_speakerConnected = connected;
    // Connecting opens both channels of the shared device; disconnecting goes back to the
    // headset's own format. Playback is not stopped for this.
    const int format = connected ? kChannelsBoth : m_headsetFormat;
    if (m_rx) {
      (void)m_rx->SetSpeakerState(connected);
      (void)m_rx->SetNativeAudioFormat(format, m_rxChannels, m_bytesPerSample, m_rateHz);
    }
  }
  // A change of connection can start or end dimming, so the dim state is worked out again.
  return m_program == AudioGraphProgram::Deskset ? SpeakerDimStep() : 0;
}

int CAudioGraph::SetSpeakerDimEnable(bool enable) {
  m_dimEnabled = enable;
  return SpeakerDimStep();
}

// Brings the filter's dim state in line with the current conditions and calls it only on a change.
// With dimming enabled, the speakerphone as input, capture built and the speaker connected, the
// speaker is dimmed; disconnecting it makes the next step lift the dimming.
int CAudioGraph::SpeakerDimStep() {
  // The speaker is dimmed while the operator talks into the speakerphone.
  const bool dimmed = m_dimEnabled && m_inputIndex != kHeadsetInput && m_captureBuilt && m_speakerConnected;
  if (dimmed == m_dimmed || !m_rx) return 0;
  const int result = m_rx->SetSpeakerDimState(dimmed);
  if (result != 0) {
    TracePrint("ERROR: Unable to configure AudioRx Speaker Dim State");
    return result;
  }
  // Recorded only after success, so a failed change is tried again at the next step.
  m_dimmed = dimmed;
  return 0;
}

void CAudioGraph::DestroyAudioCaptureGraph() {
  m_captureBuilt = false;
  if (m_tx) (void)m_tx->Stop();
  if (m_rx) (void)m_rx->Stop();
  // Both threads end before either filter goes: the receive thread feeds the
  // transmit filter's codec channel while echo cancellation is on.
  if (m_rx) m_rx->CThread::Stop();
  if (m_tx) m_tx->CThread::Stop();
  m_rx.reset();
  m_tx.reset();
  m_captureStarted = false;
  m_playbackRunning = false;
  // Goes with the deleted filter, so the next step sends the state to a new one if dimming still
  // applies. The wish itself, m_dimEnabled, is kept.
  m_dimmed = false;
}

// Just forgets the lookup results; the receive filter is deleted by DestroyAudioCaptureGraph.
void CAudioGraph::DestroyAudioPlaybackGraph() {
  m_outputFound = false;
  m_speakerFound = false;
}

}  // namespace orun
