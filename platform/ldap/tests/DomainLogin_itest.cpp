/*
 * Runs the domain login against a real slapd, a stopped one and a socket that never answers,
 * checking both the outcome and the time taken. Each login runs in a forked child that inherits
 * the environment and sends its outcome back through a pipe. The configuration must therefore be
 * in place before ValidateInChild is called.
 */
#include "platform/ldap/DomainLogin.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "tests/support/SlapdDaemon.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

constexpr std::uint32_t kTimeoutMs = 1500;

// The client library reads ldap.conf once per process: each configuration
// is tried in a child of its own.
DomainLoginOutcome ValidateInChild(std::uint32_t timeoutMs) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const DomainLoginOutcome outcome = ValidateDomainLogin(timeoutMs);
    // The first character carries the flag and the rest the name, so success for alice travels as
    // "1alice".
    const std::string answer = (outcome.ok ? "1" : "0") + outcome.accountName;
    (void)!write(fds[1], answer.data(), answer.size());
    // _exit skips the exit handlers and static destructors copied from the test process, which
    // must run only in the parent.
    _exit(0);
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::string answer;
  char buffer[256];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that died before writing leaves nothing to read, which counts as a failed login.
  if (answer.empty()) return {};
  return {answer[0] == '1', answer.substr(1)};
}

TEST(DomainLogin, AccountNamesLoseTheirDomainOrRealm) {
  const std::pair<const char*, const char*> rows[] = {
      {"alice", "alice"}, {"EXAMPLE\\alice", "alice"}, {"alice@EXAMPLE.ORG", "alice"}, {"", ""}, {"\\x", "x"}};
  for (const auto& [login, account] : rows) EXPECT_EQ(DomainAccountName(login), account) << login;
  EXPECT_FALSE(CurrentLoginName().empty());
}

class DomainLoginAgainstSlapd : public ::testing::Test {
 protected:
  // Declared before the daemon that works in it, so the folder is created first and removed last.
  test::CTempFolder m_temp;
  test::CSlapdDaemon m_slapd{m_temp.Path()};
};

TEST_F(DomainLoginAgainstSlapd, ExternalOverTheLocalSocketBindsChosenOrNegotiated) {
  for (const char* lines : {"SASL_MECH EXTERNAL", ""}) {
    SCOPED_TRACE(lines);
    m_slapd.WriteClientConfiguration(lines);
    const DomainLoginOutcome outcome = ValidateInChild(kTimeoutMs);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.accountName, DomainAccountName(CurrentLoginName()));
  }
}

TEST_F(DomainLoginAgainstSlapd, GssapiWithoutATicketAndAStoppedServerFailWithinTheTimeout) {
  m_slapd.WriteClientConfiguration("SASL_MECH GSSAPI");
  std::uint64_t start = MonotonicMs();
  EXPECT_FALSE(ValidateInChild(kTimeoutMs).ok);
  // The bound is 4500 ms, not 1500, because one login makes several steps that may each wait for
  // the full time-out.
  EXPECT_LT(MonotonicMs() - start, 3 * kTimeoutMs);

  m_slapd.WriteClientConfiguration();
  m_slapd.Stop();
  start = MonotonicMs();
  EXPECT_FALSE(ValidateInChild(kTimeoutMs).ok);
  EXPECT_LT(MonotonicMs() - start, 3 * kTimeoutMs);
}

TEST(DomainLogin, AServerThatNeverAnswersFailsWithinTheTimeout) {
  // A listener that accepts into its backlog and never reads.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the kernel picks a free one; getsockname below reads it back for
  // the configuration file.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  test::CTempFolder temp;
  const std::string conf = temp.Path() + "/ldap.conf";
  FILE* file = std::fopen(conf.c_str(), "w");
  std::fprintf(file, "URI ldap://127.0.0.1:%u\n", ntohs(address.sin_port));
  std::fclose(file);
  setenv("LDAPCONF", conf.c_str(), 1);
  const std::uint64_t start = MonotonicMs();
  EXPECT_FALSE(ValidateInChild(kTimeoutMs).ok);
  const std::uint64_t elapsed = MonotonicMs() - start;
  // The lower bound of 1400 ms shows that the login really waited for an answer; a refused
  // connection would fail at once. The 100 ms allow for timer inaccuracy.
  EXPECT_GE(elapsed, kTimeoutMs - 100);
  EXPECT_LT(elapsed, 3 * kTimeoutMs);
  unsetenv("LDAPCONF");
  close(listener);
}

}  // namespace
}  // namespace orun
