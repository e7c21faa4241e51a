/*
 * Drives one administrator session from login to logout and reports each step as a line of text.
 * The settings are filled in first, then the session is built on them and the store, and one pump
 * loop moves it on: once until the login settles, and again until the queued messages are out or
 * the listening time is over. A step that fails returns its own result at once, without the
 * logout.
 */
#include "tools/admin/AdminConsoleRun.h"

#include <string>
#include <vector>

#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleIdentity.h"
#include "platform/Clock.h"
#include "tools/station/StationOutput.h"

namespace orun {
namespace {

constexpr int kWakeWaitMs = 100;

int CountLabels(const CConsoleStore& store) {
  int count = 0;
  // Starts below the first key; the loop relies on GetNextLabel moving key on, and a negative
  // result ends the count.
  std::int16_t key = -1;
  while (store.GetNextLabel(key) >= 0) ++count;
  return count;
}

}  // namespace

AdminResult RunAdminConsole(const AdminOptions& options, std::FILE* out, std::FILE* err) {
  CStationOutput output(out, err);
  (void)CConsoleSettings::SelectProfile("orun-admin");
  CConsoleSettings settings;
  (void)settings.SetServerIPAddress(options.host);
  (void)settings.SetDataIpPort(options.port);
  (void)settings.SetClientIPAddress(options.host.rfind("127.", 0) == 0 ? options.host : std::string());
  (void)settings.SetSecondaryServerIpAddress("");
  (void)settings.SetUseDomainAuthentication(options.domain);
  // Declared before the session, so it is destroyed after the session that was given it.
  CConsoleStore store;
  CConsoleSession session(store, settings, ConsoleProgramIdentity({"orun-admin"}, options.packedVersion));
  // Moves the session on until done holds or the time-out.
  const auto pump = [&](auto done, int waitMs) {
    const std::uint64_t end = MonotonicMs() + static_cast<std::uint64_t>(waitMs);
    for (;;) {
      session.ProcessMessages();
      // Tested before the clock, so even a wait of 0 gets one full round. The end can be overshot
      // by one wait: with 250 ms and no wake, rounds fall at about 0, 100, 200 and 300.
      if (done()) return true;
      if (MonotonicMs() >= end) return false;
      (void)session.WaitForWake(kWakeWaitMs);
    }
  };

  const std::uint64_t start = MonotonicMs();
  ConsoleLoginProgress progress = session.Login(options.name, options.password);
  // Declining an update yields a new progress, which is judged in the same round. The last value
  // stays in progress for the check after the pump.
  const auto settled = [&] {
    progress = session.GetLoginProgress();
    if (progress == ConsoleLoginProgress::UpdateOffered) {
      output.Line("update: offered, declined");
      progress = session.UpdateDialogEnded(UpdateDialogResult::Cancel);
    }
    return progress == ConsoleLoginProgress::LoggedIn || progress == ConsoleLoginProgress::Failed;
  };
  if (!pump(settled, options.timeoutMs)) {
    output.Error("no login within %d ms", options.timeoutMs);
    return AdminResult::NoAnswer;
  }
  if (progress != ConsoleLoginProgress::LoggedIn) {
    output.Line("login: failed (%s)", session.GetErrorText().c_str());
    // LinkFailed needs both a link that is down and exactly this text, so rewording it in the
    // session would change the result.
    return session.IsLinkConnected() || session.GetErrorText() != "Unable to connect to Crossbar!"
               ? AdminResult::LoginRejected
               : AdminResult::LinkFailed;
  }
  output.Line("login: accepted index %d level %u", static_cast<std::int16_t>(session.GetAdministratorIndex()),
              static_cast<unsigned>(session.GetPrivilegeLevel()));
  output.Line("configuration: %d labels, %d credentials in %llu ms", CountLabels(store), store.GetCredentialsCount(),
              static_cast<unsigned long long>(MonotonicMs() - start));

  for (const AdminSend& send : options.sends) {
    std::vector<std::uint8_t> payload;
    std::string error;
    if (!LoadAdminSendPayload(send, payload, error)) {
      output.Error("%s", error.c_str());
      return AdminResult::UsageError;
    }
    if (!session.Send(static_cast<MessageId>(send.id), send.parameter, payload.data(),
                      static_cast<std::uint32_t>(payload.size()))) {
      output.Error("message %u refused", static_cast<unsigned>(send.id));
      return AdminResult::UsageError;
    }
    output.Line("sent %u param %u bytes %zu", static_cast<unsigned>(send.id), static_cast<unsigned>(send.parameter),
                payload.size());
  }
  (void)pump([&] {
    if (session.TakeNewStatus())
      output.Line("status: up %llu s, connections %u",
                  static_cast<unsigned long long>(session.GetStatus().upTimeSeconds),
                  static_cast<unsigned>(session.GetStatus().activeConnections));
    // With a listening time, an empty queue does not end the pump; only a lost link or the time
    // does.
    return !session.CheckConnection() || (!session.HasUnsentMessages() && options.listenMs == 0);
  }, options.listenMs > 0 ? options.listenMs : options.timeoutMs);
  if (!session.CheckConnection()) {
    output.Error("the link ended");
    return AdminResult::LinkFailed;
  }
  session.Logout();
  output.Line("logout: done");
  return AdminResult::Ok;
}

}  // namespace orun
