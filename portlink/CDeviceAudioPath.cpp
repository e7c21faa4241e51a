/*
 * Builds, watches and tears down one device's audio path: a filter graph joined to a telephone
 * line, to JACK ports or to the sound server, as the stored input device's name decides. Start
 * lets StartGraph acquire things step by step, each noted in a member. Undo reads those members to
 * release a half-built path after a failure and a complete one from Stop. AudioHostProblem judges
 * a running path by its flags and the service loss count taken at the start, and a stopped one by
 * asking the host its stored settings name.
 */
#include "portlink/CDeviceAudioPath.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/CAsioHost.h"
#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/DeviceSelection.h"
#include "client/CClientConfigurationData.h"
#include "client/CPanelSession.h"
#include "client/CSessionCore.h"
#include "client/FilterConfiguration.h"
#include "common/log/Trace.h"
#include "common/records/ClientOptionsRecord.h"
#include "platform/audio/IAudioDevices.h"
#include "portlink/BoardLibraries.h"
#include "portlink/CDeviceConfigurationLogic.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/CTelephoneBoard.h"
#include "portlink/CTelephoneChannel.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr int kFail = CAudioGraph::kResultFail;
constexpr const char* kAsioMark = "ASIO";
constexpr const char* kAsioSuffix = " (ASIO)";

// The mark may stand anywhere in the name; the telephone interface is ruled out first, so a device
// is never taken for both kinds.
bool IsJackDevice(const std::string& input) {
  return input != CDeviceAudioPath::kTelephoneInterface && input.find(kAsioMark) != std::string::npos;
}

// Shows the bits of a negative code, so -1 gives "0xffffffff"; its ten characters and the
// terminator fit the buffer.
std::string HexCode(int result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
  return text;
}

// A name the sound server is asked for: not "(None)" or a media file.
bool NamesSoundCard(const std::string& name) {
  return !name.empty() && name != CDeviceConfigurationLogic::kNoDevice && name != CDeviceConfigurationLogic::kMediaFile;
}

// Cuts the suffix at the very end of the name: "system (ASIO)" gives "system". A name with the
// mark elsewhere still counts as a JACK device and is returned whole.
std::string DriverName(const std::string& input) {
  const std::string suffix = kAsioSuffix;
  if (input.size() >= suffix.size() && input.compare(input.size() - suffix.size(), suffix.size(), suffix) == 0)
    return input.substr(0, input.size() - suffix.size());
  return input;
}

}  // namespace

CDeviceAudioPath::CDeviceAudioPath(CClientConfigurationData& tables, IAudioDevices& devices, int device,
                                   CAsioHost* asio)
    : m_tables(tables), m_devices(devices), m_device(device), m_asio(asio) {}

CDeviceAudioPath::~CDeviceAudioPath() {
  // A failed Start has already undone its own work, so there is something to stop just when
  // m_started is set.
  if (m_started) Stop();
}

// OpenLine sets m_channel before the rest of the path runs; testing m_started keeps the line
// hidden until Start has succeeded.
ITelephoneLine* CDeviceAudioPath::Line() { return m_started ? m_channel : nullptr; }

// An empty text means no problem. A running path is judged by what it was started with, a stopped
// one by its stored settings, which may have changed since.
std::string CDeviceAudioPath::AudioHostProblem() {
  if (m_started) {
    // m_asio needs no null test here: m_jackStarted is set only after LoadJack has succeeded, and
    // that fails without a host.
    if (m_jackStarted) return m_asio->IsServerLost() ? m_asio->ServerText() + " has stopped" : std::string();
    // Noticed by the connection's own state as it goes: nothing is asked of the server.
    if (m_onSoundServer && m_devices.ServiceLossCount() != m_lossesAtStart) m_soundServerStopped = true;
    // Once set, this stays while the path runs: a loss count of 2 at the start and 3 now means the
    // streams were lost, even if a server answers again. Start clears it, or a successful Connect
    // after the path has stopped.
    if (m_soundServerStopped) return kSoundServerStopped;
    // The filters say when a card went (its stream ends with it); the server is asked only then.
    const bool inputLost = NamesSoundCard(m_input) && m_graph->TxFilter()->IsInputLost();
    if (m_onSoundServer && (inputLost || m_graph->RxFilter()->IsOutputLost())) {
      const std::string missing = MissingSoundCard();
      // A card that is gone is named first; with the cards still listed, the text says which
      // direction stopped.
      if (!missing.empty()) return missing;
      return inputLost ? "microphone '" + m_input + "' stopped sending" : "the speaker stopped playing";
    }
    return {};
  }
  const std::string input = CDeviceRegistry(m_device).GetAudioInputDevice(CDeviceRegistry::kPrimaryAudio);
  if (input == kTelephoneInterface) {
    if (CTelephoneBoard::Instance().IsPresent()) return {};
    const std::string why = BoardLoadError();
    // An empty load error means the libraries were loaded, so what is missing is the board itself.
    return why.empty() ? "no voice board found" : "no voice board: " + why;
  }
  if (IsJackDevice(input)) {
    if (m_asio == nullptr) return "no JACK host";
    return m_asio->ProbeServer() ? std::string() : m_asio->ServerText() + " is not running";
  }
  const int error = m_devices.Connect();
  if (error == 0) {
    // The server answers again, so the earlier stop is forgotten and only a missing card can still
    // hold the device back.
    m_soundServerStopped = false;
    return MissingSoundCard();
  }
  // A server that stopped under the device is named so until it answers again.
  if (m_soundServerStopped) return kSoundServerStopped;
  return "no PulseAudio server answers (" + m_devices.ErrorText(error) + ")";
}

std::string CDeviceAudioPath::MissingSoundCard() {
  CDeviceRegistry key(m_device);
  // Turns "(None)", the media file and an empty name into an empty text, so they are not looked
  // for as cards. The output names lose their prefix first, as they do in StartGraph.
  const auto card = [](const std::string& name) { return NamesSoundCard(name) ? name : std::string(); };
  return orun::MissingSoundCard(
      m_devices, card(key.GetAudioInputDevice(CDeviceRegistry::kPrimaryAudio)),
      {card(StripDirectSoundPrefix(key.GetAudioOutputDevice(CDeviceRegistry::kPrimaryAudio))),
       card(StripDirectSoundPrefix(key.GetAudioOutputDevice(2)))});
}

int CDeviceAudioPath::Start(CSessionCore& session) {
  // Kept for the trace in Stop, so the session must live at least until the path has been stopped.
  m_session = &session;
  const char* name = session.GetLoginName().c_str();
  if (m_started) {
    // A second start keeps the running graph, with the settings it was built from, and counts as
    // success.
    TraceWarning(kCode, "{%s}: WARNING: Attempt to start Audio Capture and Playback but it was already started ", name);
    return 0;
  }
  CDeviceRegistry key(m_device);
  const std::string input = key.GetAudioInputDevice(CDeviceRegistry::kPrimaryAudio);
  const std::string connector = key.GetAudioInputConnector(CDeviceRegistry::kPrimaryAudio);
  m_failure.clear();
  // Before the streams open: a server lost while they do counts too.
  m_lossesAtStart = m_devices.ServiceLossCount();
  m_soundServerStopped = false;
  const int result = StartGraph(session, input, connector);
  if (result != 0) {
    // Called directly because m_started is still false, and Stop would return without releasing
    // what StartGraph had acquired.
    Undo();
    // Some steps fail without a text of their own, such as an invalid JACK sample rate or a filter
    // that cannot be configured; the code stands in for it.
    if (m_failure.empty()) m_failure = "the audio path could not be built (" + HexCode(result) + ")";
    return result;
  }
  m_started = true;
  return 0;
}

int CDeviceAudioPath::OpenLine(int clientIndex, const std::string& connector) {
  CTelephoneChannel* channel = CTelephoneBoard::Instance().FindChannel(connector.c_str());
  if (channel == nullptr) {
    m_failure = "no telephone line '" + connector + "'";
    return kFail;
  }
  std::uint8_t rings = 0;
  (void)m_tables.GetAutoAnswerRingCount(clientIndex, rings);
  channel->SetRingCount(rings);
  // A count of 0 turns automatic answering off; a count of 2 turns it on.
  channel->SetAutomaticAnswer(rings != 0);
  // The line works on the rings of both filters, so the graph must exist before this call, and the
  // line must be closed before the graph goes.
  channel->SetRings(m_graph->RxFilter()->GetPlaybackRingBuffer(), m_graph->TxFilter()->GetCaptureRingBuffer());
  if (channel->Open() != 0) {
    m_failure = "the telephone line '" + connector + "' cannot be opened";
    return kFail;
  }
  // Noted after Open has succeeded, so that Undo does not close a line this path never opened.
  m_channel = channel;
  return 0;
}

int CDeviceAudioPath::LoadJack(const char* name, const std::string& input, const std::string& inputConnector,
                               const std::string& outputConnector) {
  const std::string driver = DriverName(input);
  if (m_asio == nullptr || !m_asio->LoadDriver(driver)) {
    m_failure = m_asio == nullptr ? "no JACK host" : m_asio->ServerText() + " cannot be used";
    return kFail;
  }
  // Set before the checks below, so that a wrong connector or sample rate still makes Undo unload
  // the driver.
  m_jackLoaded = true;
  // The connectors must name channels before anything is built on them.
  const auto names = [](const std::vector<std::string>& list, const std::string& connector) {
    return std::find(list.begin(), list.end(), connector) != list.end();
  };
  if (!names(m_asio->GetDriverInputNames(CAsioHost::kMaxChannelsPerDirection), inputConnector)) {
    TraceError(kCode, "{%s}: ERROR: ASIO Input Connector '%s' invalid", name, inputConnector.c_str());
    m_failure = "no JACK input port '" + inputConnector + "'";
    return kFail;
  }
  if (!names(m_asio->GetDriverOutputNames(CAsioHost::kMaxChannelsPerDirection), outputConnector)) {
    TraceError(kCode, "{%s}: ERROR: ASIO Output Connector '%s' invalid", name, outputConnector.c_str());
    m_failure = "no JACK output port '" + outputConnector + "'";
    return kFail;
  }
  std::uint32_t rateHz = 0;
  // The server's rate is checked and traced, not passed on: the rings are attached with the
  // network rate from the settings.
  if (!m_asio->GetSampleRate(rateHz) || rateHz == 0) {
    TraceError(kCode, "{%s}: ERROR: ASIO device returned invalid Sample Frequency.", name);
    return kFail;
  }
  TraceInfo(kCode, "{%s}: Loaded ASIO driver %s ... sample frequency: %d KHz", name, driver.c_str(),
            static_cast<int>(rateHz));
  return 0;
}

// Attaches one direction for each call, because the filters are configured one after the other.
// The index returned is kept for Undo; a negative one means the attachment failed.
int CDeviceAudioPath::AttachJackRings(const char* name, const std::string& inputConnector,
                                      const std::string& outputConnector, std::uint32_t rateHz, bool capture) {
  if (capture) {
    TracePrint("Calling Asio.SetStreamingRingBuffer() ...");
    m_jackInput = m_asio->SetStreamingRingBuffer(inputConnector, m_graph->TxFilter()->GetCaptureRingBuffer(), rateHz);
    if (m_jackInput < 0) TraceError(kCode, "{%s}: ERROR: Unable to get pointer to Audio Output buffer", name);
    return m_jackInput < 0 ? kFail : 0;
  }
  CPacketRingBuffer* ring = m_graph->RxFilter()->GetPlaybackRingBuffer();
  TracePrint("Calling Asio.SetPlaybackRingBuffer(); connector: '%s', buffer: %p", outputConnector.c_str(),
             static_cast<void*>(ring));
  m_jackOutput = m_asio->SetPlaybackRingBuffer(outputConnector, ring, rateHz);
  if (m_jackOutput < 0) {
    TraceError(kCode, "{%s}: ERROR: Unable to get pointer to Audio Input buffer", name);
    return kFail;
  }
  // The ring is opened for input once the JACK side is attached to it.
  ring->EnableInput();
  return 0;
}

// The order matters: the JACK driver is loaded before the graph is built, the filters are
// configured before the line takes their rings, and the driver starts after capture and playback.
// A failing step returns at once and leaves the cleaning up to Start.
int CDeviceAudioPath::StartGraph(CSessionCore& session, const std::string& input, const std::string& connector) {
  CDeviceRegistry key(m_device);
  const int index = session.GetClientIndex();
  tagAudioSettings settings{};
  (void)m_tables.GetAudioSettingsRecord(index, settings);
  const bool telephone = input == kTelephoneInterface;
  const bool jack = IsJackDevice(input);
  const char* name = session.GetLoginName().c_str();
  const std::string outputConnector = key.GetAudioOutputConnector();
  // The JACK host converts between its rate and the rings', which run at the network rate.
  if (jack) {
    if (const int loaded = LoadJack(name, input, connector, outputConnector); loaded != 0) return loaded;
  }
  m_graph = std::make_unique<CAudioGraph>(m_devices, jack ? m_asio : nullptr, AudioGraphProgram::Portlink);
  CAudioGraph& graph = *m_graph;
  graph.SetNativeAudioFormat(1, 2, settings.encodeSampleRateHz);
  graph.StoreAudioOption(settings.captureBufferSizeMs);
  graph.SetInputDevice(1, input);
  graph.SetInputChannelFormat(static_cast<int>(key.GetAudioInputChannel()));
  const std::string stored = key.GetAudioOutputDevice(CDeviceRegistry::kPrimaryAudio);
  const std::string output = StripDirectSoundPrefix(stored);
  // Writes the name back without its prefix, so the key holds the form used here and the next
  // start finds nothing to strip.
  if (output != stored) (void)key.SetAudioOutputDevice(output);
  graph.SetOutputDeviceName(output);
  graph.SetSpeakerOutputDeviceName(StripDirectSoundPrefix(key.GetAudioOutputDevice(2)));
  graph.SetOutputChannelFormat(CAudioGraph::kHeadsetOutput, static_cast<int>(key.GetAudioOutputChannel()));
  TracePrint("Calling m_pAudioGraph->InitializeAudioGraphs() ...");
  const int initialized = graph.InitializeAudioGraphs();
  TracePrint("... Done.");
  if (initialized != 0) {
    m_failure = "the sound server's devices cannot be listed (" + m_devices.ErrorText(initialized) + ")";
    return initialized;
  }
  // Both filters are dereferenced from here on, and by AudioHostProblem while the path runs, so a
  // graph lacking either one is refused.
  if (graph.TxFilter() == nullptr || graph.RxFilter() == nullptr) return kFail;

  FilterConfiguration c;
  c.logName = session.GetLoginName();
  c.inputDeviceName = input;
  c.outputDeviceName = output;
  c.socket = &session.AudioSocket();
  c.audio = settings;
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(index, options);
  c.voiceActivityMs = VoiceActivityMs(options.panel.voiceActivityDetectionTimeMs);
  c.codec = CodecForServer(session.GetServerVersion(), settings);
  c.dimStep = DimStepForServer(session.GetServerVersion(), settings);
  c.inputLevel = static_cast<int>(key.GetAudioInputLevel(CDeviceRegistry::kPrimaryAudio));
  c.clientId = static_cast<std::uint16_t>(index);
  const auto rate = static_cast<std::uint32_t>(settings.encodeSampleRateHz);
  // The callback lets the configuration step attach the JACK ring at its own point; for other
  // devices it does nothing and returns 0. The echo reference is passed to this step and to the
  // receive one, so the two filters can share it.
  const int tx = ConfigureTransmitFilter(*graph.TxFilter(), c, m_echoReference, [&] {
    return jack ? AttachJackRings(name, connector, outputConnector, rate, true) : 0;
  });
  if (tx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Transmit filter (0x%0x)", static_cast<unsigned>(tx));
    return tx;
  }
  const int rx = ConfigureReceiveFilter(*graph.RxFilter(), c, m_echoReference, [&] {
    if (jack) {
      // A failed attachment leaves the callback before the volume is set, and its code is what the
      // callback returns.
      if (const int attached = AttachJackRings(name, connector, outputConnector, rate, false); attached != 0)
        return attached;
    }
    (void)graph.SetAudioOutputVolume(key.GetAudioOutputVolume());
    return 0;
  });
  if (rx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Receive filter (0x%0x)", static_cast<unsigned>(rx));
    return rx;
  }
  if (telephone) {
    // Opened after both filters are configured, since OpenLine hands their rings to the line.
    if (const int line = OpenLine(index, connector); line != 0) return line;
  }
  (void)graph.SetAudioInputLevel(c.inputLevel);
  (void)graph.SetAudioOutputVolumeRange(kVolumeScaleFirst, kVolumeScaleSecond);
  // The filters run on every kind of device: the transmit filter takes what
  // the JACK host writes into its ring only once it runs.
  (void)graph.RunPlayback();
  (void)graph.StartCapture();
  if (jack) {
    TracePrint("Calling Asio.StartDriver() ...");
    m_asio->StartDriverWithReferenceCount();
    // Noted so that Undo gives back the one reference taken here; a stop without a start would
    // upset the driver's count.
    m_jackStarted = true;
    TracePrint("CClient::StartAudioCaptureAndPlayback: StartDriverWithReferenceCount ... Done.");
  }
  // Nothing from Crossbar reaches a line until a call is up.
  if (telephone) graph.RxFilter()->GetPlaybackRingBuffer()->DisableInput();
  // Also true with "(None)" or a media file as input, as the output may still be a card;
  // AudioHostProblem therefore checks the input's name before asking whether it was lost.
  m_onSoundServer = !telephone && !jack;
  m_input = input;
  return 0;
}

void CDeviceAudioPath::Stop() {
  if (!m_started) {
    TraceWarning(kCode, "{%s}: WARNING: Attempt to stop Audio Capture and Playback but it is already stopped.",
                 m_session ? m_session->GetLoginName().c_str() : "");
    return;
  }
  Undo();
  m_started = false;
}

// Releases whatever has been acquired so far, each part guarded by its own member and then reset,
// so it serves a path that failed halfway, and a second call finds nothing left to close.
void CDeviceAudioPath::Undo() {
  if (m_asio != nullptr) {
    // The rings go before the filters that own them.
    m_asio->ReleaseRingBuffer(m_jackInput);
    // Both calls are made even when the index is -1, so ReleaseRingBuffer has to accept that
    // value.
    m_asio->ReleaseRingBuffer(m_jackOutput);
    m_jackInput = m_jackOutput = -1;
    // The driver is stopped before it is unloaded. The two flags are separate because LoadJack can
    // succeed and a later step fail before the driver was started.
    if (m_jackStarted) m_asio->StopDriverWithReferenceCount();
    if (m_jackLoaded) m_asio->UnloadDriver();
    m_jackStarted = m_jackLoaded = false;
  }
  if (m_channel != nullptr) {
    // Closed while the graph still exists, because the line was given rings that belong to its
    // filters.
    m_channel->Close();
    m_channel = nullptr;
  }
  if (m_graph) {
    (void)m_graph->StopPlayback();
    (void)m_graph->StopCapture();
    // Reached after playback and capture have been stopped, so the graphs are not taken apart
    // while they run.
    m_graph->DestroyAudioPlaybackGraph();
    m_graph->DestroyAudioCaptureGraph();
    m_graph.reset();
  }
  // Cleared with the graph, so the next one is not configured with a reference left from filters
  // already destroyed.
  m_echoReference = nullptr;
  // m_soundServerStopped is left as it is, so AudioHostProblem can still name the stopped server
  // after the path is gone.
  m_onSoundServer = false;
}

}  // namespace orun
