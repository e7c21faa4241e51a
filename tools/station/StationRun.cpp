/*
 * Plays one client of a Crossbar server from login to logout. RunStation selects a settings
 * profile, then a CStationSteps object runs its steps in order; each returns a StationResult, and
 * the first that is not Ok skips the steps after it. The steps read the received messages through
 * a shared index, m_next, and hand on what they learn, such as the client index and the audio
 * settings, in members. Requests go through the session's queue and are waited for until sent. A
 * staying station serves its input, the stop request, link ends and audio restarts from one wait.
 */
#include "tools/station/StationRun.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "client/CClientConfigurationData.h"
#include "client/CPanelLink.h"
#include "client/CPanelSession.h"
#include "client/CProfileSettings.h"
#include "client/CUpdateDialogLogic.h"
#include "audio/CAudioGraph.h"
#include "common/base/CSoftwareVersion.h"
#include "common/link/CLink.h"
#include "common/net/CIpSocket.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageParsers.h"
#include "common/records/RecordFields.h"
#include "platform/File.h"
#include "platform/audio/CPulseAudio.h"
#include "platform/Text.h"
#include "common/records/ClientRecords.h"
#include "common/records/SystemRecords.h"
#include "tools/station/CStationAudio.h"
#include "tools/station/CStationHandler.h"
#include "tools/station/CStationNotifications.h"
#include "tools/station/CStationUpdateView.h"
#include "tools/station/StationCommand.h"
#include "tools/station/StationIdentity.h"
#include "tools/station/StationOutput.h"
#include "tools/station/WavFile.h"

namespace orun {
namespace {

constexpr int kIdleWaitMs = 60000;  // a wait for a command; it simply starts again
// About a quarter of the 16-bit full scale of 32,767, so a rounded sine sample fits its type with
// room to spare.
constexpr double kToneAmplitude = 8000.0;

std::uint32_t HostAddress(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

ClientProgramIdentity StationProgram(const StationOptions& options) {
  ClientProgramIdentity identity;
  identity.applicationId = StationApplicationId(options.clientType);
  identity.packedVersion = CSoftwareVersion(options.version[0], options.version[1], options.version[2],
                                            options.version[3], SoftwarePlatform::WindowsX86)
                               .GetPacked();
  identity.shortName = "DSK";
  identity.commandLine = options.commandLine;
  return identity;
}

using CStationLink = CPanelLink<CStationHandler>;

// The registry profile's server addresses and devices as the command line gives them.
void WriteProfile(const StationOptions& options, CProfileSettings& profile) {
  // With --secondary the one server given is entered as the secondary, and a --secondary-host
  // given as well is not written to the profile.
  const bool onlySecondary = options.secondary;
  (void)profile.SetServerIPAddress(onlySecondary ? "0.0.0.0" : options.host);  // 0.0.0.0: no primary to try
  (void)profile.SetDataIpPort(options.port);
  if (onlySecondary) {
    (void)profile.SetSecondaryServerIpAddress(options.host);
    (void)profile.SetSecondaryServerIpPort(options.port);
  } else if (!options.secondaryHost.empty()) {
    (void)profile.SetSecondaryServerIpAddress(options.secondaryHost);
    (void)profile.SetSecondaryServerIpPort(options.secondaryPort);
  }
  if (!options.localAddress.empty()) (void)profile.SetClientIPAddress(options.localAddress);
  else if (options.host.rfind("127.", 0) == 0) (void)profile.SetClientIPAddress("127.0.0.1");
  // The option parser accepts the two devices only together, so a filled input device means the
  // output device is there too.
  if (!options.inputDevice.empty()) {
    (void)profile.SetAudioInputDevice(CPanelSession::kHeadsetSelection, options.inputDevice);
    (void)profile.SetAudioInputChannel(CPanelSession::kHeadsetSelection, 0);
    (void)profile.SetAudioOutputDevice(CPanelSession::kHeadsetSelection, options.outputDevice);
    (void)profile.SetAudioOutputChannel(CPanelSession::kHeadsetSelection, 0);
    (void)profile.SetAudioOutputDevice(CPanelSession::kSpeakerphoneSelection, "");
  }
}

// Owns all that one run needs. The order of the members matters: they are built from top to bottom
// and destroyed in reverse, so the tables and the profile outlive the link, the link outlives the
// session, and the session outlives m_audio, which uses its socket. The options are held by
// reference and must outlive the object.
class CStationSteps {
 public:
  // stop may be null. Pauses are then plain sleeps that nothing cuts short, and the end of the
  // input ends the stay.
  CStationSteps(const StationOptions& options, std::FILE* out, std::FILE* err, const CWakeFd* stop)
      : m_options(options),
        m_output(out, err),
        m_stop(stop),
        m_devices("orun-station"),
        m_link(StationProgram(options), m_tables, m_profile, options.clientType, ClientDataFolder("orun-station")),
        m_session(m_link, m_tables, m_profile, m_devices),
        m_audio(m_output, m_session.AudioSocket()) {
    Client().PrintStatusResponsesTo(&m_output);
    // The panel's engine follows the audio settings Crossbar sends, as Deskset's does.
    if (PanelAudio()) m_session.SetNotificationSink(&m_notifications);
  }
  // Cleans up however Run ended, so after a failed step too. The audio stops first because its
  // threads use the session's socket; the link goes last. After a normal run the audio and the
  // session have been stopped already and get these calls a second time. The members still exist
  // while this body runs, so the link's thread can finish its work on them.
  ~CStationSteps() {
    m_audio.Stop();
    m_session.Logout();
    m_link.Disconnect();
    CLink::ShutdownLinks();  // waits until the thread has deleted itself
  }
  CStationSteps(const CStationSteps&) = delete;
  CStationSteps& operator=(const CStationSteps&) = delete;

  StationResult Run() {
    // Login is given only a name and a password, so the servers must be in the profile before it
    // is called.
    WriteProfile(m_options, m_profile);
    if (m_session.Login(m_options.name, m_options.password) == LoginProgress::Failed)
      return Fail(StationResult::LinkFailed, "cannot connect to %s:%u (%s)", m_options.host.c_str(),
                  static_cast<unsigned>(m_options.port), m_session.GetErrorText().c_str());
    StationResult result = Handshake();
    if (m_launched) return result;  // the installer runs; a client ends here so that it can be replaced
    if (result == StationResult::Ok) result = Login();
    if (result == StationResult::Ok) result = ReadConfiguration();
    if (result == StationResult::Ok) result = ProvePath();
    if (result == StationResult::Ok && m_options.audio) result = StartAudio();
    if (result == StationResult::Ok && m_options.talkLabel != 0) result = Talk();
    if (result == StationResult::Ok && m_options.stay) result = FollowCommands();
    // Runs after a failed step as well, so that --record still writes what was heard up to then.
    // The orderly logout below is for a good run only; otherwise the destructor closes the
    // session.
    if (m_options.audio) StopAudio();
    if (result == StationResult::Ok) result = Logout();
    return result;
  }

 private:
  CStationHandler& Client() { return m_link.Handler(); }
  bool PanelAudio() const { return !m_options.inputDevice.empty(); }

  // Prints the reason and returns the result it was given, so a step can fail in one return
  // statement. The attribute counts the hidden this pointer, which makes the format argument 3 and
  // the first value argument 4.
  [[gnu::format(printf, 3, 4)]] StationResult Fail(StationResult result, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in it, say from a file name, is not
    // read as a format again.
    m_output.Error("%s", text);
    return result;
  }
  // A missing answer: the link ended, or the wait did.
  StationResult Missing(const char* what) {
    if (Client().HasLinkEnded()) return Fail(StationResult::LinkFailed, "the link ended while waiting for %s", what);
    return Fail(StationResult::ProtocolError, "no %s within %d ms", what, m_options.timeoutMs);
  }

  StationResult Handshake() {
    (void)Client().WaitForUpdateCheck(m_options.timeoutMs);
    // The wait's own result is dropped, as this test decides: without an answer, Missing tells an
    // ended link from a timeout.
    if (!Client().IsCheckDone()) return Missing("compatibility answer");
    const bool compatible = Client().IsCompatible();
    m_output.Line(compatible ? "handshake: compatible" : "handshake: incompatible");
    StationResult result = StationResult::Ok;
    // An incompatible answer is not yet a failure, because an offered update gets its turn first.
    // If the update is launched, the run ends well; if it is declined, Update returns Ok with
    // m_launched still false, and the test below reports Incompatible.
    if (m_session.ContinueLogin() == LoginProgress::UpdateOffered) result = Update();
    if (result == StationResult::Ok && !compatible && !m_launched)
      return Fail(StationResult::Incompatible, "Crossbar does not accept this Deskset version");
    return result;
  }

  // The update dialog's logic, answered from the command line, on its 5 ms tick.
  StationResult Update() {
    m_output.Line("update: offered 0x%08x (%u components)", Client().GetOfferedVersion(),
                  static_cast<unsigned>(Client().GetComponentCount()));
    CStationUpdateView view(m_options.update);
    // The operator cancels once the first block has arrived.
    const bool cancel = m_options.update == StationUpdateAnswer::Cancel;
    // Set before the dialog starts, so the limit of one block holds from the first tick. The loop
    // below then cancels the dialog itself once the view has counted a step.
    if (cancel) Client().CancelAfterBlocks(1);
    CUpdateDialogLogic dialog(view);
    dialog.SetHandler(&m_session.UpdateDownload());
    dialog.Start();
    // One deadline for the whole dialog, download included, not for each tick. With --update
    // accept, --timeout-ms must therefore be long enough for the full download.
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(m_options.timeoutMs);
    while (!dialog.HasEnded()) {
      if (MonotonicMs() >= deadline) {
        dialog.Cancel();
        return Fail(StationResult::ProtocolError, "the update did not end within %d ms", m_options.timeoutMs);
      }
      dialog.Tick();
      if (cancel && view.Steps() >= 1) dialog.Cancel();
      // Asked again because the tick or the cancel above may just have ended the dialog, and then
      // there is nothing left to sleep for.
      if (!dialog.HasEnded()) SleepMs(CUpdateDialogLogic::kTickMs);
    }
    // Quit is the one outcome that means an installer was started. For any other, the answer asked
    // for decides: declining or cancelling went as planned, while an accepted update that was not
    // launched is a failure.
    if (m_session.UpdateDialogEnded(dialog.Result()) == LoginProgress::Quit) {
      m_launched = true;
      m_output.Line("update: downloaded and launched");
      return StationResult::Ok;
    }
    switch (m_options.update) {
      case StationUpdateAnswer::Decline: m_output.Line("update: declined"); break;
      case StationUpdateAnswer::Cancel: m_output.Line("update: cancelled after block %d", view.Steps()); break;
      case StationUpdateAnswer::Accept: return Fail(StationResult::ProtocolError, "the update failed");
    }
    return StationResult::Ok;
  }

  StationResult Login() {
    // The login part sends the request when the handshake hands the link over.
    if (!Client().WaitForLoginTurn(m_options.timeoutMs)) return Missing("the end of the handshake");
    // The search starts at m_next, and the index after the answer is stored there at the end, so
    // the next step begins with the first message behind the login answer.
    const int at = Client().WaitForMessage({MessageId::CLIENT_LOGIN_ACCEPTED, MessageId::CLIENT_LOGIN_REJECTED},
                                                m_next, m_options.timeoutMs);
    if (at < 0) return Missing("login answer");
    const StationMessage answer = Client().At(static_cast<std::size_t>(at));
    if (answer.id == Id(MessageId::CLIENT_LOGIN_REJECTED)) {
      // A reason is exactly one byte; a payload of any other size is reported as reason -1.
      const int reason = answer.payload.size() == 1 ? answer.payload[0] : -1;
      m_output.Line("login: rejected (reason %d)", reason);
      return Fail(StationResult::LoginRejected, "Crossbar rejected the login of \"%s\" (reason %d)",
                  m_options.name.c_str(), reason);
    }
    LoginAcceptedPayload accepted;
    const PayloadCheck check = ReadFixedPayload(MessageId::CLIENT_LOGIN_ACCEPTED, answer.parameter,
                                                answer.payload.data(), answer.payload.size(), accepted);
    if (check != PayloadCheck::Ok)
      return Fail(StationResult::ProtocolError, "malformed login answer: %s", PayloadCheckText(check));
    // Kept for later steps: the audio path is set up with this index, and the client's audio
    // settings are looked up by it.
    m_clientIndex = accepted.clientIndex;
    m_output.Line("login: accepted client %u as \"%s\"", static_cast<unsigned>(accepted.clientIndex),
         WideFieldToUtf8(accepted.labelText).c_str());
    m_next = static_cast<std::size_t>(at) + 1;
    return StationResult::Ok;
  }

  // Everything between the acceptance and the end of the login block; every
  // payload must fit its message.
  StationResult ReadConfiguration() {
    // Waits for the closing message first, so everything before it has already arrived and the
    // loop needs no further waits. With m_next at 5 and the closing message at 12, messages 5 to
    // 11 are checked, 7 are reported, and m_next becomes 13.
    const int at = Client().WaitForMessage({MessageId::CLIENT_LOGIN_COMPLETE}, m_next, m_options.timeoutMs);
    if (at < 0) return Missing("end of the initial configuration");
    const auto end = static_cast<std::size_t>(at);
    for (std::size_t i = m_next; i < end; ++i) {
      const StationMessage message = Client().At(i);
      const PayloadCheck check =
          CheckMessagePayload(message.id, message.parameter, message.payload.data(), message.payload.size());
      if (check != PayloadCheck::Ok)
        return Fail(StationResult::ProtocolError, "configuration message %u (%s) is malformed: %s",
                    static_cast<unsigned>(message.id), MessageName(message.id), PayloadCheckText(check));
      if (message.id == Id(MessageId::CLIENT_AUDIO_SETTINGS)) {
        // Copies a whole record without a size test of its own and so relies on the payload check
        // above. If the message comes more than once, the last one counts.
        std::memcpy(&m_audioSettings, message.payload.data(), sizeof m_audioSettings);
        m_haveAudioSettings = true;
      } else if (message.id == Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS)) {
        // The record starts zeroed and the copy is bound by the shorter of the two sizes. A
        // payload that ends before the port fields leaves them 0, which StartAudio takes as no
        // port named.
        tagSystemOptions system{};
        std::memcpy(&system, message.payload.data(), std::min(sizeof system, message.payload.size()));
        m_serverAudioPort =
            m_session.IsConnectedToPrimary() ? system.primaryServerAudioPort : system.secondaryServerAudioPort;
      }
    }
    m_output.Line("configuration: %zu messages", end - m_next);
    m_next = end + 1;
    return StationResult::Ok;
  }

  // The server the session is logged in to: the primary, or the secondary
  // (--host itself with --secondary).
  const std::string& ServerHost() const {
    return m_session.IsConnectedToPrimary() || m_options.secondaryHost.empty() ? m_options.host
                                                                               : m_options.secondaryHost;
  }

  // The login part proves the UDP audio path after the configuration; the
  // station's requests go out only once it has.
  StationResult ProvePath() {
    CStationHandler& client = Client();
    // A lost link ends this wait too, so the station does not sit out the timeout. ContinueLogin
    // then tells a finished login from a failed one, and a failure without a text of its own is
    // reported as an ended link.
    if (!client.WaitUntil([&] { return client.IsLoginFinished() || !client.IsConnected(); }, m_options.timeoutMs))
      return Missing("the audio path test");
    if (m_session.ContinueLogin() != LoginProgress::LoggedIn) {
      const std::string reason = m_session.GetErrorText();
      return Fail(StationResult::AudioFailed, "%s", reason.empty() ? "the link ended during the path test" : reason.c_str());
    }
    m_pathTry = client.GetPathTestTry();
    return StationResult::Ok;
  }

  // A request that cannot be queued is not waited for. True means that it was sent, not that
  // Crossbar answered or agreed. As each caller waits here, requests leave in the order of the
  // commands.
  bool SendRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
    return m_session.QueueRequest(id, parameter, payload, length) &&
           Client().WaitUntilSent(m_session.SessionQueue(), m_options.timeoutMs);
  }

  StationResult Talk() {
    StationResult result = Select(MessageId::DESKSET_TALK_ON, "talk on", m_options.talkLabel);
    if (result == StationResult::Ok) result = Select(MessageId::DESKSET_TALK_OFF, "talk off", m_options.talkLabel);
    return result;
  }

  // Talk and listen requests share one payload, the label id; only the message id tells them
  // apart, so id and what must be passed as a matching pair.
  StationResult Select(MessageId id, const char* what, std::int32_t label) {
    const TalkListenPayload payload{label};
    if (!SendRequest(id, 0, &payload, sizeof payload))
      return Fail(StationResult::LinkFailed, "cannot send %s %d", what, static_cast<int>(label));
    m_output.Line("%s %d: sent", what, static_cast<int>(label));
    return StationResult::Ok;
  }

  StationResult SendVoiceActivity(bool on) {
    const std::uint8_t state = on ? 1 : 0;
    if (!SendRequest(MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE, 0, &state, sizeof state))
      return Fail(StationResult::LinkFailed, "cannot send voice %s", on ? "on" : "off");
    m_output.Line("voice %s: sent", on ? "on" : "off");
    return StationResult::Ok;
  }

  StationResult SendStatusReport(std::int32_t battery, std::int32_t batteryState) {
    // The two loads are a constant 1, not measured. The battery values come from the command, and
    // 255, which stands for none, still fits the byte.
    StatusReportPayload report{};
    report.systemLoadPercent = 1;
    report.processLoadPercent = 1;
    report.batteryLevel = static_cast<std::uint8_t>(battery);
    report.batteryState = static_cast<std::uint8_t>(batteryState);
    if (!SendRequest(MessageId::CLIENT_STATUS_REPORT, 0, &report, sizeof report))
      return Fail(StationResult::LinkFailed, "cannot send a status report");
    m_output.Line("status: sent");
    return StationResult::Ok;
  }

  // --- Audio ------------------------------------------------------------------------

  StationResult StartAudio() {
    // Needs ReadConfiguration to have run, since the settings and the default port come from
    // there. Reconnect calls this again after a new login, so it sets everything up from the
    // members each time.
    if (!m_haveAudioSettings) return Fail(StationResult::ProtocolError, "no audio settings in the configuration");
    if (PanelAudio()) return StartPanelAudio();
    const std::uint16_t port = m_options.audioPort != 0 ? m_options.audioPort : m_serverAudioPort;
    if (port == 0) return Fail(StationResult::ProtocolError, "no audio port: none given and none in the system options");
    // The path comes before the start of the stream. ServerHost picks the address and
    // m_serverAudioPort the port of the same server, the one logged in to.
    m_audio.UsePath(HostAddress(ServerHost()), port, m_clientIndex);
    m_output.Line("audio path: proven on try %d (port %u)", m_pathTry, static_cast<unsigned>(m_audio.LocalPort()));
    const StationStream stream = StreamFromSettings(m_audioSettings);
    const char* error = "";
    if (!m_audio.Start(stream, error))
      return Fail(StationResult::AudioFailed, "codec %d at %u Hz: %s", stream.codec, stream.rateHz, error);
    // After a reconnect the file is read again, but m_soundAt is not reset, so the next send goes
    // on where the last one ended.
    if (!m_options.wavFile.empty()) {
      std::string reason;
      if (!ReadWavFile(m_options.wavFile, m_sound, reason))
        return Fail(StationResult::UsageError, "%s: %s", m_options.wavFile.c_str(), reason.c_str());
    }
    m_output.Line("audio: codec %d, %u Hz, %d frames a packet", stream.codec, stream.rateHz, stream.framesPerPacket);
    return StationResult::Ok;
  }

  // The panel's own engine on the sound server's devices, as Deskset runs it
  // on the headset: streaming, playback on, no speaker, no dimming.
  StationResult StartPanelAudio() {
    // The headset is the selection that WriteProfile entered the two devices for, so it has to be
    // chosen before the engine starts.
    m_session.SetAudioHardwareSelection(CPanelSession::kHeadsetSelection);
    const int started = m_session.StartAudio(true, true, false, false);
    if (started != 0) return Fail(StationResult::AudioFailed, "the audio engine did not start (%d)", started);
    const CAudioGraph& graph = *m_session.AudioGraph();
    // A start that returned 0 does not yet mean that both devices were there. Each is asked for on
    // its own, so that the message can name the missing one.
    if (!graph.IsCaptureGraphBuilt())
      return Fail(StationResult::AudioFailed, "no input device \"%s\"", m_options.inputDevice.c_str());
    if (!graph.IsOutputDeviceFound())
      return Fail(StationResult::AudioFailed, "no output device \"%s\"", m_options.outputDevice.c_str());
    m_output.Line("audio path: proven on try %d (port %u)", m_pathTry,
                  static_cast<unsigned>(m_session.AudioSocket().GetLocalPort()));
    m_output.Line("audio: panel on \"%s\" and \"%s\", codec %d, %u Hz, %d frames a packet", m_options.inputDevice.c_str(),
                  m_options.outputDevice.c_str(), m_audioSettings.codec,
                  static_cast<unsigned>(m_audioSettings.encodeSampleRateHz), m_audioSettings.framesPerPacket);
    return StationResult::Ok;
  }

  void StopAudio() {
    if (PanelAudio()) {
      if (m_session.IsAudioStarted()) m_session.StopAudio();
      return;
    }
    // Stopped before the recording is saved, so that the file holds all that was heard. Parts
    // already written by save commands are left out of it.
    m_audio.Stop();
    if (m_options.recordFile.empty()) return;
    (void)Save(m_options.recordFile);
  }

  // Writes what was heard and not yet saved, and starts again.
  StationResult Save(const std::string& path) {
    if (PanelAudio()) return Fail(StationResult::UsageError, "save needs --audio without --input-device");
    // The recording is taken from its very beginning, and m_savedSamples says how much of it
    // earlier saves wrote. With 8,000 samples saved and 12,000 heard, the first 8,000 are dropped,
    // 4,000 are written and the count becomes 12,000.
    WavSound heard = m_audio.Recording();
    heard.samples.erase(heard.samples.begin(), heard.samples.begin() + static_cast<std::ptrdiff_t>(m_savedSamples));
    m_savedSamples += heard.samples.size();
    if (!WriteWavFile(path, heard)) return Fail(StationResult::UsageError, "cannot write %s", path.c_str());
    m_output.Line("saved: %zu samples to %s", heard.samples.size(), path.c_str());
    return StationResult::Ok;
  }

  // The next ms of the WAV file (from where the last send ended), or of the tone.
  std::vector<std::int16_t> NextSound(int ms) {
    const std::uint32_t rate = m_audio.Stream().rateHz;
    // The product is formed in 64 bits, because 48,000 Hz times 100,000 ms is already 4.8 billion,
    // more than 32 bits hold. At 16,000 Hz, 20 ms make 320 samples.
    const auto count = static_cast<std::size_t>(static_cast<std::uint64_t>(rate) * static_cast<std::uint32_t>(ms) / 1000);
    std::vector<std::int16_t> samples;
    if (!m_sound.samples.empty()) {
      // The file is not repeated. With 1,000 samples, 900 of them spoken and 320 asked for, take
      // is 100; the send after that gets an empty vector.
      const std::size_t from = std::min(m_soundAt, m_sound.samples.size());
      const std::size_t take = std::min(count, m_sound.samples.size() - from);
      samples.assign(m_sound.samples.begin() + static_cast<std::ptrdiff_t>(from),
                     m_sound.samples.begin() + static_cast<std::ptrdiff_t>(from + take));
      m_soundAt = from + take;
      return samples;
    }
    samples.resize(count);
    // The angle between two samples: 440 Hz at 16,000 Hz gives about 0.173 radians. Each send
    // starts at angle 0 again, so the tone does not continue the phase of the one before.
    const double step = 2.0 * std::numbers::pi * m_options.toneHz / rate;
    for (std::size_t i = 0; i < count; ++i)
      samples[i] = static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(step * static_cast<double>(i))));
    return samples;
  }

  StationResult Send(int ms) {
    if (!m_options.audio || PanelAudio())
      return Fail(StationResult::UsageError, "send needs --audio without --input-device");
    // Checked at each send rather than when the file is read, because a codec command can change
    // the stream's rate in between. The samples are passed on as they are, without resampling.
    if (!m_sound.samples.empty() && m_sound.sampleRateHz != m_audio.Stream().rateHz)
      return Fail(StationResult::UsageError, "%s is at %u Hz, the stream at %u Hz", m_options.wavFile.c_str(),
                  m_sound.sampleRateHz, m_audio.Stream().rateHz);
    const int frames = m_audio.Speak(NextSound(ms));
    m_output.Line("send: %d frames, then a stop", frames);
    return StationResult::Ok;
  }

  // Asks Crossbar for the codec (the client's own audio settings) and uses it.
  StationResult ChangeCodec(int codec) {
    if (!m_options.audio) return Fail(StationResult::UsageError, "codec needs --audio");
    // Works on a copy in which only the codec differs. m_audioSettings takes it over at the very
    // end, so a step that fails leaves the old settings in place there. Crossbar's answer is not
    // waited for: the station switches as soon as its request is sent.
    tagAudioSettings asked = m_audioSettings;
    asked.codec = static_cast<std::uint8_t>(codec);
    if (!SendRequest(MessageId::CLIENT_AUDIO_SETTINGS, 0, &asked, sizeof asked))
      return Fail(StationResult::LinkFailed, "cannot send the audio settings");
    if (PanelAudio()) {
      // The panel's own settings change as Crossbar's did; its engine starts again on them.
      if (!m_tables.SetAudioSettings(m_clientIndex, &asked, sizeof asked))
        return Fail(StationResult::AudioFailed, "codec %d: the settings were refused", codec);
      // The tables were updated just before, so the engine finds the new codec when it starts
      // again. Whether it did start shows only in IsAudioStarted.
      m_session.RestartAudio();
      if (!m_session.IsAudioStarted()) return Fail(StationResult::AudioFailed, "codec %d: the audio engine did not start", codec);
    } else {
      const char* error = "";
      if (!m_audio.ChangeStream(StreamFromSettings(asked), error))
        return Fail(StationResult::AudioFailed, "codec %d: %s", codec, error);
    }
    m_audioSettings = asked;
    m_output.Line("codec %d: asked and in use", codec);
    return StationResult::Ok;
  }

  // --- Commands -----------------------------------------------------------------------

  StationResult FollowCommands() {
    Client().EchoTo(&m_output);
    m_output.Line("ready for commands");
    std::string pending;
    bool inputOpen = true;
    for (;;) {
      // Lines already read are followed one by one before the station waits again. After reading
      // "wait 100", a line end and "qu", it follows the wait and keeps "qu" until the rest of that
      // line arrives.
      const std::size_t end = pending.find('\n');
      if (end != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        bool quit = false;
        const StationResult result = Follow(line, quit);
        if (result != StationResult::Ok || quit) return Finish(result);
        continue;
      }
      // Without more input the station stays until it is told to stop.
      if (!inputOpen && m_stop == nullptr) return Finish(StationResult::Ok);
      const CWakeFd* linkEnded = m_options.reconnect ? &Client().LinkEndedWake() : nullptr;
      const CWakeFd* audioRestarts = PanelAudio() ? &m_notifications.Wake() : nullptr;
      // An input at its end stays readable for good, so its descriptor is replaced by -1;
      // otherwise this loop would spin. The wakes that do not apply to this run are passed as
      // null.
      const SocketWait wait = WaitForSocket(inputOpen ? STDIN_FILENO : -1, SocketInterest::Input,
                                            {m_stop, linkEnded, audioRestarts}, kIdleWaitMs);
      // Taken before the wait's result is looked at, so a restart that came together with input or
      // a timeout is served as well.
      if (PanelAudio() && m_notifications.TakeAudioRestart()) RestartPanelAudio();
      if (wait == SocketWait::TimedOut) continue;
      if (wait == SocketWait::Woken) {
        // The stop request is looked at before the link, so a station told to stop while its link
        // is lost does not begin to reconnect.
        if (m_stop != nullptr && m_stop->WaitUs(0)) return Finish(StationResult::Ok);  // told to stop
        if (linkEnded != nullptr && linkEnded->WaitUs(0)) {
          Client().ConsumeLinkEnded();  // before the check, so an end noted meanwhile wakes the next wait
          if (Client().HasLinkEnded()) {
            const StationResult result = Reconnect();
            if (result != StationResult::Ok || m_stopped) return Finish(result);
          }
        }
        continue;  // else an audio restart, taken above
      }
      // Anything but readable input at this point, such as a failed wait, ends the stay as an
      // orderly stop would.
      if (wait != SocketWait::SocketReady) return Finish(StationResult::Ok);
      char buffer[512];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      // A read error is treated like the end of the input. The station then stays on without
      // commands if it has a stop request to wait for.
      if (n <= 0) {
        inputOpen = false;
        if (!pending.empty()) pending.push_back('\n');  // a last line without its end
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Crossbar sent the own audio settings: the engine starts again on them.
  void RestartPanelAudio() {
    m_session.RestartAudio();
    tagAudioSettings settings{};
    (void)m_tables.GetAudioSettingsRecord(m_clientIndex, settings);
    m_output.Line("audio restart: codec %d, %u Hz: %s", settings.codec,
                  static_cast<unsigned>(settings.encodeSampleRateHz), m_session.IsAudioStarted() ? "running" : "stopped");
  }

  // A lost link, logged in again on the panel's schedule.
  StationResult Reconnect() {
    Client().ConsumeLinkEnded();
    // The login part sees the end before the handler has let go of the
    // link: wait for that, so the session finds the link gone.
    (void)Client().Disconnect();
    m_output.Line("link lost");
    if (!PanelAudio()) m_audio.Stop();  // its threads use the session's socket, which the logout closes
    // Lets the session notice the lost link. It is the session that moves to ReconnectPending, and
    // the loop below depends on that state.
    m_session.CheckConnection();
    // The session decides how many tries there are and when each is due: the loop runs while its
    // state is ReconnectPending, and attempt only numbers the printed lines.
    for (int attempt = 1; m_session.GetState() == PanelSessionState::ReconnectPending; ++attempt) {
      const std::int64_t dueMs = m_session.MsUntilReconnectDue();
      if (dueMs > 0 && Wait(static_cast<int>(dueMs))) {
        // Ok alone would send the command loop back to waiting. This flag tells it to finish
        // instead, as for a stop at any other time.
        m_stopped = true;
        return StationResult::Ok;
      }
      // Skips all that was received over the lost link, so that ReadConfiguration below checks
      // only the messages of the new login and does not find the old closing message.
      m_next = Client().ReceivedCount();
      const LoginProgress progress = FinishLogin(m_session.Login(m_options.name, m_options.password));
      // A failed try can leave a link end noted. It is cleared here so that it does not wake a
      // later wait for a link that is already dealt with.
      Client().ConsumeLinkEnded();
      if (progress == LoginProgress::LoggedIn) {
        m_output.Line("reconnect try %d: logged in", attempt);
        if (PanelAudio()) return StartPanelAudio();
        if (!m_options.audio) return StationResult::Ok;
        // The audio resumes on the server now logged in to, at its audio port.
        StationResult result = ReadConfiguration();
        if (result == StationResult::Ok) {
          m_pathTry = Client().GetPathTestTry();
          result = StartAudio();
        }
        return result;
      }
      m_output.Line("reconnect try %d: failed: %s", attempt, m_session.GetErrorText().c_str());
    }
    return Fail(StationResult::LinkFailed, "no login again after the link was lost");
  }

  // Moves a login on until it has ended, waiting on the link's events; an
  // offered update is declined.
  LoginProgress FinishLogin(LoginProgress progress) {
    // Bounds the login as a whole, however many waits it takes. At the deadline the progress is
    // returned as it stands, still waiting, which Reconnect counts as a failed try because it is
    // not LoggedIn.
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(m_options.timeoutMs);
    for (;;) {
      if (progress == LoginProgress::UpdateOffered) {
        // The decision is set before the dialog is reported as ended, and the progress that comes
        // back goes round the loop like any other.
        m_session.UpdateDownload().SetUserDecision(false);
        progress = m_session.UpdateDialogEnded(UpdateDialogResult::Cancel);
        continue;
      }
      if (progress != LoginProgress::WaitingForUpdateCheck && progress != LoginProgress::WaitingForLoginResult)
        return progress;
      const std::uint64_t now = MonotonicMs();
      if (now >= deadline) return progress;
      const bool checking = progress == LoginProgress::WaitingForUpdateCheck;
      // A server that does not answer is left for its partner once its answer is due.
      std::int64_t waitMs = static_cast<std::int64_t>(deadline - now);
      // A negative value means that no answer is due. Otherwise the wait runs 1 ms past the due
      // time, so that ContinueLogin finds it expired: with 10,000 ms to the deadline and an answer
      // due in 2,000 ms, it waits 2,001 ms.
      if (const std::int64_t answerDue = m_session.MsUntilAnswerDue(); checking && answerDue >= 0)
        waitMs = std::min(waitMs, answerDue + 1);
      (void)Client().WaitUntilOrLinkEnd([&] { return checking ? Client().IsCheckDone() : Client().IsLoginFinished(); },
                                        static_cast<int>(waitMs));
      // Called whether the condition was met, the time ran out or the link ended; the session
      // works out which and returns the next progress.
      progress = m_session.ContinueLogin();
    }
  }

  // True when told to stop meanwhile.
  bool Wait(int ms) {
    if (m_stop == nullptr) {
      SleepMs(static_cast<std::uint32_t>(ms));
      return false;
    }
    // Waits on the descriptor of the stop request itself, so a stop cuts the pause short and gives
    // true, while a pause that runs its full time gives false.
    return WaitForSocket(m_stop->Handle(), SocketInterest::Input, nullptr, nullptr, ms) == SocketWait::SocketReady;
  }

  // The command loop returns only through here, so received messages are no longer echoed while
  // the later steps shut down the audio and log out.
  StationResult Finish(StationResult result) {
    Client().EchoTo(nullptr);
    return result;
  }

  StationResult Follow(const std::string& line, bool& quit) {
    StationCommand command;
    std::string error;
    // A line that cannot be read as a command ends the stay with a usage error instead of being
    // skipped, so a mistake in a script shows in the station's result.
    if (!ParseStationCommand(line, command, error)) return Fail(StationResult::UsageError, "%s", error.c_str());
    // Once the link has ended, only skipped lines and quit are still accepted; even wait and save
    // fail.
    if (Client().HasLinkEnded() && command.kind != StationCommandKind::None && command.kind != StationCommandKind::Quit)
      return Fail(StationResult::LinkFailed, "the link has ended");
    switch (command.kind) {
      case StationCommandKind::None: return StationResult::Ok;
      case StationCommandKind::TalkOn: return Select(MessageId::DESKSET_TALK_ON, "talk on", command.value);
      case StationCommandKind::TalkOff: return Select(MessageId::DESKSET_TALK_OFF, "talk off", command.value);
      case StationCommandKind::ListenOn: return Select(MessageId::DESKSET_LISTEN_ON, "listen on", command.value);
      case StationCommandKind::ListenOff: return Select(MessageId::DESKSET_LISTEN_OFF, "listen off", command.value);
      case StationCommandKind::Voice: return SendVoiceActivity(command.value != 0);
      case StationCommandKind::Status: return SendStatusReport(command.battery, command.batteryState);
      case StationCommandKind::Send: return Send(command.value);
      case StationCommandKind::Codec: return ChangeCodec(command.value);
      case StationCommandKind::Save: return Save(command.text);
      // A pause cut short by a stop request counts as quit, so the stay ends with Ok.
      case StationCommandKind::Wait: quit = Wait(command.value); return StationResult::Ok;
      case StationCommandKind::Quit: quit = true; return StationResult::Ok;
    }
    // The switch has a case for each kind and no default, so a compiler can warn when a new kind
    // is left out.
    return StationResult::Ok;
  }

  // A panel logs out by closing its link; what it queued is sent first.
  StationResult Logout() {
    // The queue can be empty although the link is gone, so both are asked. This must come before
    // the session's logout, which closes the link itself.
    if (!Client().WaitUntilSent(m_session.SessionQueue(), m_options.timeoutMs))
      return Fail(StationResult::LinkFailed, "the link ended before everything was sent");
    if (Client().HasLinkEnded()) return Fail(StationResult::LinkFailed, "the link ended before the logout");
    m_session.Logout();
    m_output.Line("logout: done");
    return StationResult::Ok;
  }

  const StationOptions& m_options;
  CStationOutput m_output;
  const CWakeFd* m_stop;
  CPulseAudio m_devices;  // connects on first use: the UDP audio station never does
  CClientConfigurationData m_tables;
  CProfileSettings m_profile;
  CStationLink m_link;
  CStationNotifications m_notifications;  // before the session, which posts to it
  CPanelSession m_session;
  CStationAudio m_audio;  // speaks on the session's audio socket
  std::size_t m_next = 0;  // first received message no step has read yet
  bool m_stopped = false;  // told to stop while reconnecting
  bool m_launched = false;  // an update's installer was started
  std::uint16_t m_clientIndex = 0;
  tagAudioSettings m_audioSettings{};
  bool m_haveAudioSettings = false;
  // Stays 0 until the system options have been read; --audio-port takes precedence over it.
  std::uint16_t m_serverAudioPort = 0;
  int m_pathTry = 0;  // the path test's try that was answered
  WavSound m_sound;             // from --wav; empty: the tone
  std::size_t m_soundAt = 0;    // where the next send starts in m_sound
  // How much of the recording, counted from its start, has been written to files.
  std::size_t m_savedSamples = 0;
};

}  // namespace

// The profile is selected before any CProfileSettings object is built, both the temporary below
// that applies the key settings and the member that the steps use, so that both work on the same
// profile.
StationResult RunStation(const StationOptions& options, std::FILE* out, std::FILE* err, const CWakeFd* stop) {
  // Each station name keeps a profile of its own unless told otherwise, so
  // stations started side by side never read each other's servers or devices.
  CProfileSettings::SelectProfile(options.profile.empty() ? "Station " + options.name : options.profile);
  // The keys it enciphers with are its profile's, as every client's are.
  std::string error;
  if (!CProfileSettings().ApplyKeySettings(error)) {
    // Printed directly, since the CStationOutput belongs to the steps, which have not been built
    // yet.
    std::fprintf(err, "error: %s\n", error.c_str());
    return StationResult::SettingsError;
  }
  // The temporary object lives until the end of this statement, so its destructor has stopped the
  // audio and shut down the links before the caller gets the result.
  return CStationSteps(options, out, err, stop).Run();
}

}  // namespace orun
