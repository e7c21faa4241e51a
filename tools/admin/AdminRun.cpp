/*
 * Runs one session against Crossbar as the options describe: connect, handshake, log in, read the
 * initial configuration, send, listen and log out. Each step returns an AdminResult, and the first
 * that is not Ok ends the run and becomes its outcome. The received messages form a growing list
 * addressed by index, and m_next is the place in it up to which the steps have read. Steps move it
 * forward as they consume answers, so a later wait does not find an old message again. With
 * --console, the work goes to RunAdminConsole instead.
 */
#include "tools/admin/AdminRun.h"

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "client/LoginRequest.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageParsers.h"
#include "common/records/DomainLoginKey.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "tools/admin/AdminConsoleRun.h"
#include "tools/admin/AdminMessageText.h"
#include "tools/station/CStationRawLink.h"
#include "tools/station/StationIdentity.h"
#include "tools/station/StationOutput.h"

namespace orun {
namespace {

// Limits the wait for Crossbar to close the link after the last of several rejected logins.
constexpr int kClosedLinkWaitMs = 2000;

// Holds the state of a single run and is meant for one call of Run: the start time is taken at
// construction, and m_next is not set back.
class CAdminSteps {
 public:
  CAdminSteps(const AdminOptions& options, std::FILE* out, std::FILE* err)
      : m_options(options), m_output(out, err), m_link(options.applicationId, options.packedVersion) {}

  // The order is fixed: the login needs the handshake's answer, and SendAll and Listen continue
  // from where the login left m_next. With --no-login the handshake still takes place.
  AdminResult Run() {
    const int opened = m_link.Open(m_options.host, m_options.port);
    if (opened != 0)
      return Fail(AdminResult::LinkFailed, "cannot connect to %s:%u (%d)", m_options.host.c_str(),
                  static_cast<unsigned>(m_options.port), opened);
    AdminResult result = Handshake();
    if (result == AdminResult::Ok && m_options.login) result = m_options.panel ? PanelLogin() : ConsoleLogin();
    if (result == AdminResult::Ok) result = SendAll();
    if (result == AdminResult::Ok) result = Listen();
    if (result == AdminResult::Ok) result = Logout();
    // A run that got through Logout has already closed the link there; this call serves those that
    // stopped at an earlier step.
    m_link.Close();
    return result;
  }

 private:
  // The attribute counts the hidden this as argument 1, so format is argument 3 and its values
  // start at 4. Returning the given result lets a step report and leave in one statement.
  [[gnu::format(printf, 3, 4)]] AdminResult Fail(AdminResult result, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" because it may contain a percent sign, for instance from
    // a login name, which must not be read as a format again.
    m_output.Error("%s", text);
    return result;
  }
  // Called after a wait that found nothing, to tell a link that ended from an answer that did not
  // come in time. The two give different results, LinkFailed and NoAnswer.
  AdminResult Missing(const char* what) {
    if (m_link.client.HasLinkEnded()) return Fail(AdminResult::LinkFailed, "the link ended while waiting for %s", what);
    return Fail(AdminResult::NoAnswer, "no %s within %d ms", what, m_options.timeoutMs);
  }
  std::string Describe(std::size_t index) const {
    const StationMessage message = m_link.client.At(index);
    return DescribeAdminMessage(message.id, message.parameter, message.payload.data(), message.payload.size());
  }

  AdminResult Handshake() {
    // Searches from index 0, the very start of the received messages; a negative index means that
    // the answer was not found.
    const int at = m_link.client.WaitForMessage({MessageId::APPLICATION_COMPATIBILITY_RESPONSE}, 0, m_options.timeoutMs);
    if (at < 0) return Missing("compatibility answer");
    const StationMessage answer = m_link.client.At(static_cast<std::size_t>(at));
    CompatibilityAnswer parsed;
    if (ParseCompatibilityResponse(answer.payload.data(), answer.payload.size(), parsed) != PayloadCheck::Ok)
      return Fail(AdminResult::NoAnswer, "malformed compatibility answer");
    // A console goes on to its login either way: that is where Crossbar
    // gives an old console its reason.
    m_output.Line("handshake: %s", parsed.compatible ? "compatible" : "incompatible");
    m_next = static_cast<std::size_t>(at) + 1;
    return AdminResult::Ok;
  }

  AdminResult ConsoleLogin() {
    // The braces set the whole payload to zero, so whatever is not filled in below goes out as
    // zero.
    AdminLoginRequestPayload request{};
    SetWideField(request.loginName, m_options.name);
    if (m_options.domain) {
      char16_t clear[kAdminNameUnits] = {};
      SetWideField(clear, m_options.name);
      // The cipher depends on the local port of this connection, so the request can only be built
      // once the link is open. The name still travels in loginName as well; only the password
      // field holds its enciphered form.
      if (!TransformDomainPassword(reinterpret_cast<const std::uint8_t*>(clear), sizeof clear,
                                   m_link.client.GetLocalPort(), reinterpret_cast<std::uint8_t*>(request.password)))
        return Fail(AdminResult::UsageError, "cannot encipher the domain login");
    } else {
      SetWideField(request.password, m_options.password);
    }
    // The same request goes out on each attempt. Only a rejection leads to the next one; an
    // acceptance, a missing answer or a failed send leaves the loop at once.
    for (int attempt = 1; attempt <= m_options.attempts; ++attempt) {
      // The length comes from --login-bytes rather than from sizeof request, so a login cut short
      // can be sent on purpose.
      if (!m_link.client.SendUnchecked(Id(MessageId::ADMIN_LOGIN_REQUEST), 0, &request,
                                       static_cast<std::uint32_t>(m_options.loginBytes)))
        return Fail(AdminResult::LinkFailed, "cannot queue the login request");
      const int at = m_link.client.WaitForMessage({MessageId::ADMIN_LOGIN_ACCEPTED, MessageId::CLIENT_LOGIN_RESPONSE},
                                                  m_next, m_options.timeoutMs);
      if (at < 0) {
        if (!m_link.client.HasLinkEnded()) m_output.Line("login: no answer");
        return Missing("login answer");
      }
      // Moving past the answer before the next attempt keeps its wait from finding this rejection
      // again. If the first rejection is at index 1, the second wait starts at index 2.
      m_next = static_cast<std::size_t>(at) + 1;
      const StationMessage answer = m_link.client.At(static_cast<std::size_t>(at));
      if (answer.id == Id(MessageId::ADMIN_LOGIN_ACCEPTED)) {
        AdminLoginAcceptedPayload accepted;
        if (ReadFixedPayload(MessageId::ADMIN_LOGIN_ACCEPTED, answer.parameter, answer.payload.data(),
                             answer.payload.size(), accepted) != PayloadCheck::Ok)
          return Fail(AdminResult::NoAnswer, "malformed login answer");
        m_output.Line("login: accepted index %d level %u", accepted.administratorIndex,
                      static_cast<unsigned>(accepted.privilegeLevel));
        // Passes the index of the acceptance, not the one after it, because the configuration is
        // read and printed with that message as its first.
        return ReadConfiguration(static_cast<std::size_t>(at), MessageId::ADMIN_LOGIN_COMPLETE);
      }
      // The reason is the single byte of the payload; with another size there is none to show and
      // -1 is printed.
      const int reason = answer.payload.size() == 1 ? answer.payload[0] : -1;
      m_output.Line("login: rejected (reason %d)", reason);
    }
    // With one attempt the left side is false and the wait is skipped, so a plain rejected login
    // returns without the delay of up to two seconds.
    if (m_options.attempts > 1 && WaitForLinkEnd(kClosedLinkWaitMs)) m_output.Line("link: closed by Crossbar");
    return Fail(AdminResult::LoginRejected, "Crossbar rejected the login of \"%s\"", m_options.name.c_str());
  }

  // Logs in once with the station's client type. Unlike ConsoleLogin it sends the whole request
  // and does not look at --attempts or --login-bytes.
  AdminResult PanelLogin() {
    LoginRequestPayload request;
    if (!BuildLoginRequest(kStationClientType, m_options.name, m_options.password, false,
                           m_link.client.GetLocalPort(), request))
      return Fail(AdminResult::UsageError, "cannot build the login request");
    if (!m_link.client.Send(MessageId::CLIENT_LOGIN_REQUEST, 0, &request, sizeof request))
      return Fail(AdminResult::LinkFailed, "cannot queue the login request");
    const int at = m_link.client.WaitForMessage({MessageId::CLIENT_LOGIN_ACCEPTED, MessageId::CLIENT_LOGIN_REJECTED},
                                                m_next, m_options.timeoutMs);
    if (at < 0) return Missing("login answer");
    const StationMessage answer = m_link.client.At(static_cast<std::size_t>(at));
    if (answer.id == Id(MessageId::CLIENT_LOGIN_REJECTED)) {
      m_output.Line("login: rejected (reason %d)", answer.payload.size() == 1 ? answer.payload[0] : -1);
      return Fail(AdminResult::LoginRejected, "Crossbar rejected the login of \"%s\"", m_options.name.c_str());
    }
    LoginAcceptedPayload accepted;
    if (ReadFixedPayload(MessageId::CLIENT_LOGIN_ACCEPTED, answer.parameter, answer.payload.data(),
                         answer.payload.size(), accepted) != PayloadCheck::Ok)
      return Fail(AdminResult::NoAnswer, "malformed login answer");
    m_output.Line("login: accepted client %u", static_cast<unsigned>(accepted.clientIndex));
    return ReadConfiguration(static_cast<std::size_t>(at), MessageId::CLIENT_LOGIN_COMPLETE);
  }

  // From the acceptance at `first` to the end message, timed from the connection.
  AdminResult ReadConfiguration(std::size_t first, MessageId end) {
    const int at = m_link.client.WaitForMessage({end}, first, m_options.timeoutMs);
    if (at < 0) return Missing("end of the initial configuration");
    // Taken before the printing and saving below, so that their time is not counted.
    const std::uint64_t elapsed = MonotonicMs() - m_started;
    const auto last = static_cast<std::size_t>(at);
    if (m_options.printBurst)
      for (std::size_t i = first; i <= last; ++i) m_output.Line("burst: %s", Describe(i).c_str());
    if (!m_options.saveBurstFile.empty() && !SaveBurstMessage(first, last)) return AdminResult::UsageError;
    // Leaves out both the acceptance and the end message: with these at 4 and 10, the count is 10
    // - 4 - 1 = 5. The printed burst does include the two.
    m_output.Line("configuration: %zu messages in %llu ms", last - first - 1, static_cast<unsigned long long>(elapsed));
    m_next = last + 1;
    return AdminResult::Ok;
  }

  // The first message --save-burst names, written whole to its file.
  bool SaveBurstMessage(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
      const StationMessage message = m_link.client.At(i);
      // A negative saveBurstParameter skips the comparison, so the first message with the right id
      // is taken.
      if (message.id != m_options.saveBurstId ||
          (m_options.saveBurstParameter >= 0 && message.parameter != m_options.saveBurstParameter))
        continue;
      std::ofstream file(m_options.saveBurstFile, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(message.payload.data()),
                 static_cast<std::streamsize>(message.payload.size()));
      // Flushing here brings a failed write to light while it can still be reported; the
      // destructor would close the file silently. A file that could not be opened is caught as
      // well, since the stream stays in its failed state.
      if (file.flush()) return true;
      m_output.Line("error: cannot write %s", m_options.saveBurstFile.c_str());
      return false;
    }
    m_output.Line("error: no message %u in the initial configuration", static_cast<unsigned>(m_options.saveBurstId));
    return false;
  }

  bool WaitForLinkEnd(int timeoutMs) {
    // A fixed end time keeps messages that arrive meanwhile from stretching the wait: one after
    // 500 of 2000 ms leaves 1500 for the next round.
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
    while (!m_link.client.HasLinkEnded()) {
      const std::uint64_t now = MonotonicMs();
      if (now >= deadline) return false;
      (void)m_link.client.WaitForMore(m_link.client.ReceivedCount(), static_cast<int>(deadline - now));
    }
    return true;
  }

  AdminResult SendAll() {
    for (const AdminSend& send : m_options.sends) {
      std::vector<std::uint8_t> payload;
      std::string error;
      // Files are read one by one as their turn comes, so when one cannot be read, the messages
      // before it have already been queued.
      if (!LoadAdminSendPayload(send, payload, error)) return Fail(AdminResult::UsageError, "%s", error.c_str());
      if (!m_link.client.SendUnchecked(send.id, send.parameter, payload.data(),
                                       static_cast<std::uint32_t>(payload.size())))
        return Fail(AdminResult::LinkFailed, "cannot queue message %u", static_cast<unsigned>(send.id));
      m_output.Line("sent %u param %u bytes %zu", static_cast<unsigned>(send.id), static_cast<unsigned>(send.parameter),
                    payload.size());
    }
    // A successful SendUnchecked only means that the message is queued. Waiting here keeps the
    // later Close from coming before the data has gone out.
    if (!m_link.client.WaitUntilSent(m_options.timeoutMs))
      return Fail(AdminResult::LinkFailed, "the link ended before everything was sent");
    return AdminResult::Ok;
  }

  // Prints what arrives, until --wait-for is met or --listen-ms has passed.
  AdminResult Listen() {
    if (m_options.waitForCount == 0 && m_options.listenMs == 0) return AdminResult::Ok;
    // With --wait-for the time limit is --timeout-ms and running out of it is an error; otherwise
    // --listen-ms is the limit and reaching it is the normal end.
    const int bound = m_options.waitForCount > 0 ? m_options.timeoutMs : m_options.listenMs;
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(bound);
    int seen = 0;
    for (;;) {
      // Starts at m_next, so messages that came in while SendAll was working are printed and
      // counted too. Those arriving during this loop are left for the next pass.
      for (const std::size_t count = m_link.client.ReceivedCount(); m_next < count; ++m_next) {
        m_output.Line("received %s", Describe(m_next).c_str());
        if (m_link.client.At(m_next).id == m_options.waitForId) ++seen;
      }
      // Tested before the deadline, so a count completed by the last batch still succeeds. The
      // batch is printed in full first, so seen can exceed the number asked for.
      if (m_options.waitForCount > 0 && seen >= m_options.waitForCount) return AdminResult::Ok;
      const std::uint64_t now = MonotonicMs();
      // Comes before the test for an ended link: when the listening time is up, the step ends
      // normally even if the link has ended meanwhile.
      if (now >= deadline) break;
      if (m_link.client.HasLinkEnded()) return Fail(AdminResult::LinkFailed, "the link ended while listening");
      (void)m_link.client.WaitForMore(m_next, static_cast<int>(deadline - now));
    }
    if (m_options.waitForCount > 0)
      return Fail(AdminResult::NoAnswer, "%d of %d messages %u within %d ms", seen, m_options.waitForCount,
                  static_cast<unsigned>(m_options.waitForId), m_options.timeoutMs);
    return AdminResult::Ok;
  }

  // Closing the link is the whole logout here; no message is sent for it. The check first makes a
  // link that Crossbar's side or the network ended count as LinkFailed instead of a finished
  // logout.
  AdminResult Logout() {
    if (m_link.client.HasLinkEnded()) return Fail(AdminResult::LinkFailed, "the link ended before the logout");
    m_link.Close();
    m_output.Line("logout: done");
    return AdminResult::Ok;
  }

  // Only a reference, so the caller's options must outlive this object.
  const AdminOptions& m_options;
  CStationOutput m_output;
  CStationRawLink m_link;
  // Set while the object is built, before Run opens the connection, so the time reported for the
  // configuration includes connecting, the handshake and the login.
  const std::uint64_t m_started = MonotonicMs();
  std::size_t m_next = 0;  // first received message no step has read yet
};

}  // namespace

// ParseAdminOptions has already refused the options that do not go with --console, so no check is
// repeated here.
AdminResult RunAdmin(const AdminOptions& options, std::FILE* out, std::FILE* err) {
  if (options.console) return RunAdminConsole(options, out, err);
  return CAdminSteps(options, out, err).Run();
}

}  // namespace orun
