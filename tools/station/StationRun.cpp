#include "tools/station/StationRun.h"

#include <cstdarg>
#include <memory>
#include <utility>

#include "client/CConnectionThread.h"
#include "client/LoginRequest.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/base/CSoftwareVersion.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageParsers.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "tools/station/CStationClient.h"

namespace orun {
namespace {

constexpr std::uint8_t kDesksetClientType = 10;  // a desktop panel

// The Deskset version the station presents: current enough for every login.
std::uint32_t StationVersion() { return CSoftwareVersion(4, 3, 3, 1, SoftwarePlatform::WindowsX86).GetPacked(); }

[[gnu::format(printf, 2, 3)]] void Line(std::FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fflush(file);
}

// The link and its thread; stops the thread on every way out.
class CStationLink {
 public:
  CStationLink() : client(kApplicationIdDeskset, StationVersion()) {}
  ~CStationLink() { Close(); }
  CStationLink(const CStationLink&) = delete;
  CStationLink& operator=(const CStationLink&) = delete;

  // 0 or the socket's error code.
  int Open(const StationOptions& options) {
    const int result = m_socket.Connect(nullptr, 0, options.host.c_str(), options.port);
    if (result != 0) return result;
    m_thread = std::make_unique<CConnectionThread>(m_socket, client);
    return m_thread->Start() ? 0 : -1;
  }
  void Close() {
    if (!m_thread) return;
    (void)client.Disconnect();
    m_thread->Stop();
    m_thread.reset();
  }

  CStationClient client;

 private:
  CIpSocket m_socket;
  std::unique_ptr<CConnectionThread> m_thread;
};

class CStationSteps {
 public:
  CStationSteps(const StationOptions& options, std::FILE* out, std::FILE* err)
      : m_options(options), m_out(out), m_err(err) {}

  StationResult Run() {
    const int opened = m_link.Open(m_options);
    if (opened != 0)
      return Fail(StationResult::LinkFailed, "cannot connect to %s:%u (%d)", m_options.host.c_str(),
                  static_cast<unsigned>(m_options.port), opened);
    StationResult result = Handshake();
    if (result == StationResult::Ok) result = Login();
    if (result == StationResult::Ok) result = ReadConfiguration();
    if (result == StationResult::Ok && m_options.talkLabel != 0) result = Talk();
    if (result == StationResult::Ok) result = Logout();
    m_link.Close();
    return result;
  }

 private:
  [[gnu::format(printf, 3, 4)]] StationResult Fail(StationResult result, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Line(m_err, "error: %s", text);
    return result;
  }
  // A missing answer: the link ended, or the wait did.
  StationResult Missing(const char* what) {
    if (m_link.client.HasLinkEnded()) return Fail(StationResult::LinkFailed, "the link ended while waiting for %s", what);
    return Fail(StationResult::ProtocolError, "no %s within %d ms", what, m_options.timeoutMs);
  }

  StationResult Handshake() {
    const int at = m_link.client.WaitForMessage({MessageId::APPLICATION_COMPATIBILITY_RESPONSE}, 0, m_options.timeoutMs);
    if (at < 0) return Missing("compatibility answer");
    const StationMessage answer = m_link.client.At(static_cast<std::size_t>(at));
    CompatibilityAnswer parsed;
    const PayloadCheck check = ParseCompatibilityResponse(answer.payload.data(), answer.payload.size(), parsed);
    if (check != PayloadCheck::Ok)
      return Fail(StationResult::ProtocolError, "malformed compatibility answer: %s", PayloadCheckText(check));
    if (!parsed.compatible) {
      Line(m_out, "handshake: incompatible");
      return Fail(StationResult::Incompatible, "Crossbar does not accept this Deskset version");
    }
    Line(m_out, "handshake: compatible");
    m_next = static_cast<std::size_t>(at) + 1;
    return StationResult::Ok;
  }

  StationResult Login() {
    LoginRequestPayload request;
    if (!BuildLoginRequest(kDesksetClientType, m_options.name, m_options.password, false, m_link.client.GetLocalPort(),
                           request))
      return Fail(StationResult::ProtocolError, "cannot build the login request");
    if (!m_link.client.Send(MessageId::CLIENT_LOGIN_REQUEST, 0, &request, sizeof request))
      return Fail(StationResult::LinkFailed, "cannot queue the login request");
    const int at = m_link.client.WaitForMessage({MessageId::CLIENT_LOGIN_ACCEPTED, MessageId::CLIENT_LOGIN_REJECTED},
                                                m_next, m_options.timeoutMs);
    if (at < 0) return Missing("login answer");
    const StationMessage answer = m_link.client.At(static_cast<std::size_t>(at));
    if (answer.id == Id(MessageId::CLIENT_LOGIN_REJECTED)) {
      const int reason = answer.payload.size() == 1 ? answer.payload[0] : -1;
      Line(m_out, "login: rejected (reason %d)", reason);
      return Fail(StationResult::LoginRejected, "Crossbar rejected the login of \"%s\" (reason %d)",
                  m_options.name.c_str(), reason);
    }
    LoginAcceptedPayload accepted;
    const PayloadCheck check = ReadFixedPayload(MessageId::CLIENT_LOGIN_ACCEPTED, answer.parameter,
                                                answer.payload.data(), answer.payload.size(), accepted);
    if (check != PayloadCheck::Ok)
      return Fail(StationResult::ProtocolError, "malformed login answer: %s", PayloadCheckText(check));
    Line(m_out, "login: accepted client %u as \"%s\"", static_cast<unsigned>(accepted.clientIndex),
         WideFieldToUtf8(accepted.labelText).c_str());
    m_next = static_cast<std::size_t>(at) + 1;
    return StationResult::Ok;
  }

  // Everything between the acceptance and the end of the login block; every
  // payload must fit its message.
  StationResult ReadConfiguration() {
    const int at = m_link.client.WaitForMessage({MessageId::CLIENT_LOGIN_COMPLETE}, m_next, m_options.timeoutMs);
    if (at < 0) return Missing("end of the initial configuration");
    const auto end = static_cast<std::size_t>(at);
    for (std::size_t i = m_next; i < end; ++i) {
      const StationMessage message = m_link.client.At(i);
      const PayloadCheck check =
          CheckMessagePayload(message.id, message.parameter, message.payload.data(), message.payload.size());
      if (check != PayloadCheck::Ok)
        return Fail(StationResult::ProtocolError, "configuration message %u (%s) is malformed: %s",
                    static_cast<unsigned>(message.id), MessageName(message.id), PayloadCheckText(check));
    }
    Line(m_out, "configuration: %zu messages", end - m_next);
    m_next = end + 1;
    return StationResult::Ok;
  }

  StationResult Talk() {
    const TalkListenPayload talk{m_options.talkLabel};
    for (const auto& [id, word] : {std::pair{MessageId::DESKSET_TALK_ON, "on"}, std::pair{MessageId::DESKSET_TALK_OFF, "off"}}) {
      if (!m_link.client.Send(id, 0, &talk, sizeof talk) || !m_link.client.WaitUntilSent(m_options.timeoutMs))
        return Fail(StationResult::LinkFailed, "cannot send talk %s %d", word, static_cast<int>(m_options.talkLabel));
      Line(m_out, "talk %s %d: sent", word, static_cast<int>(m_options.talkLabel));
    }
    return StationResult::Ok;
  }

  // A panel logs out by closing its link; what it queued is sent first.
  StationResult Logout() {
    if (!m_link.client.WaitUntilSent(m_options.timeoutMs))
      return Fail(StationResult::LinkFailed, "the link ended before everything was sent");
    if (m_link.client.HasLinkEnded()) return Fail(StationResult::LinkFailed, "the link ended before the logout");
    m_link.Close();
    Line(m_out, "logout: done");
    return StationResult::Ok;
  }

  const StationOptions& m_options;
  std::FILE* m_out;
  std::FILE* m_err;
  CStationLink m_link;
  std::size_t m_next = 0;  // first received message no step has read yet
};

}  // namespace

StationResult RunStation(const StationOptions& options, std::FILE* out, std::FILE* err) {
  return CStationSteps(options, out, err).Run();
}

}  // namespace orun
