// Starting and stopping the REST interface: which ports serve, a busy port,
// HTTPS with a certificate made by openssl and without one, its suites as
// openssl s_client finds them, a key file open to others, a data folder
// where "Web Resources" cannot be made, and a stop that waits for a running
// request but not for an idle keep-alive connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "server/web/CWebServer.h"
#include "server/web/tests/WebTestSupport.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::Curl;
using test::HttpAnswer;
using test::LoginArguments;
using Clock = std::chrono::steady_clock;

// Starts and stops the web server inside the test process on free loopback ports, then looks at it
// from outside with curl, openssl s_client and raw sockets, and from inside through its trace
// lines. Most tests set the ports and start a CWebServerThread through the fixture; two build a
// CWebServer directly, to ask it whether it serves HTTPS. Certificates are made in the data folder
// before the server starts. Waiting for a port to accept comes before requests that expect an
// answer, since starting the thread does not mean the port is open yet.
constexpr char kMasterLogin[] = R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"})";
constexpr char kFailed[] = "[Web Server]: ***ERROR**** Failed to start";

class WebServerLifecycle : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, while the configuration still exists. Stop therefore has to
  // bear a thread that was never started and one the test has already stopped.
  ~WebServerLifecycle() override { thread.Stop(); }

  // The ports go into the options before the thread is started; 0 leaves that protocol off. A
  // failed ASSERT in here returns from this helper alone, not from the test that called it.
  void Start(std::uint16_t httpPort, std::uint16_t httpsPort = 0) {
    web.Options().webServerHttpPort = httpPort;
    web.Options().webServerHttpsPort = httpsPort;
    thread.Configure(web.world.configuration.get(), "127.0.0.1");
    ASSERT_TRUE(thread.Start());
  }
  // A plain GET of this path answers 404, so a 404 over HTTPS still proves that TLS and the
  // handlers work, while status 0 means no HTTP answer came.
  std::string Https(std::uint16_t port) const {
    return "https://127.0.0.1:" + std::to_string(port) + "/api/v1/authentication";
  }
  // keyKind: openssl req's -newkey argument.
  void MakeCertificate(const std::string& keyKind = "ec -pkeyopt ec_paramgen_curve:prime256v1") const {
    const std::string folder = web.DataFolder();
    // -nodes leaves the key without a passphrase, so nobody is asked for one. The IP address in
    // subjectAltName lets curl check the certificate against 127.0.0.1. The quotes keep a folder
    // name with spaces in one piece.
    const std::string command =
        "openssl req -x509 -newkey " + keyKind + " -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" + folder + "WebServerPrivateKey.pem' -out '" + folder +
        "WebServerCertificate.pem' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
  }

  // Members are destroyed in reverse order: the thread goes first, then the configuration it was
  // given, and the trace capture after both.
  test::CAllTracesOn allTraces;
  test::CTraceCapture trace;
  test::CWebWorld web;
  std::uint16_t http = test::FreeTcpPort();
  std::uint16_t https = test::FreeTcpPort();
  CWebServerThread thread;
};

TEST_F(WebServerLifecycle, AnHttpsPortAloneServesNothing) {
  Start(0, https);
  SleepMs(1200);  // more than one idle pass
  EXPECT_EQ(Curl("-k " + Https(https)).status, 0);
  // The shared beginning of the HTTP and HTTPS ready lines, so neither may have been written.
  EXPECT_EQ(trace.Count("Server ready for"), 0);
  const auto before = Clock::now();
  thread.Stop();
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1500)) << "an idle thread stops at once";
}

TEST_F(WebServerLifecycle, APortHeldByAnotherServerGivesTheFailureLine) {
  Start(http);
  // The first server must hold the port before the second tries it, or the second could win it.
  ASSERT_TRUE(test::Accepting(http));
  // A second server of the same process and user: with SO_REUSEPORT the
  // kernel would let it bind and split the connections between the two.
  CWebServerThread second;
  second.Configure(web.world.configuration.get(), "127.0.0.1");
  // Start succeeds although the port is taken; the failure comes later, from the running thread,
  // which is why the next line waits for it.
  ASSERT_TRUE(second.Start());
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count(kFailed) >= 2; })) << trace.All();  // trace and activity line
  second.Stop();
  EXPECT_EQ(trace.Count("Server ready for HTTP connections ...  IP Address: 127.0.0.1:" + std::to_string(http)), 1);
  // The first server still answers after the second has failed and stopped.
  EXPECT_EQ(Curl(LoginArguments(http, kMasterLogin)).status, 200);
}

TEST_F(WebServerLifecycle, HttpsServesWithACertificateMadeByOpenssl) {
  MakeCertificate();
  Start(http, https);
  ASSERT_TRUE(test::Accepting(https));
  const std::string certificate = web.DataFolder() + "WebServerCertificate.pem";
  // With --cacert curl verifies the certificate, which as a self-signed one is its own authority;
  // -k would accept anything.
  const HttpAnswer login = Curl("--cacert '" + certificate + "' -X POST --data-binary '" + kMasterLogin + "' " +
                                Https(https));
  EXPECT_EQ(login.status, 200);
  EXPECT_EQ(test::JsonString(login.body, "DISPLAY_NAME"), "Administrator");
  EXPECT_EQ(Curl("--cacert '" + certificate + "' " + Https(https)).status, 404);
  EXPECT_EQ(Curl(LoginArguments(http, kMasterLogin)).status, 200);
  EXPECT_EQ(trace.Count("Server ready for HTTPS connections ...  IP Address: 127.0.0.1:" + std::to_string(https)), 1);
  // These words stand in the header of a PEM key, so a key written to the trace would be found.
  EXPECT_EQ(trace.Count("PRIVATE KEY"), 0);
}

TEST_F(WebServerLifecycle, TlsOffersOnlyForwardSecretAeadSuites) {
  // An RSA key, with which the suites of plain RSA key exchange could be chosen.
  MakeCertificate("rsa:2048");
  Start(http, https);
  ASSERT_TRUE(test::Accepting(https));
  struct Case {
    const char* options;
    bool accepted;
  };
  // Each row offers one choice, so the handshake succeeds only if the server takes it.
  // AES128-GCM-SHA256 is AEAD but uses plain RSA key exchange; ECDHE-RSA-AES128-SHA has forward
  // secrecy but no AEAD. Either lack alone must be enough to refuse.
  for (const Case& c : {Case{"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
                        Case{"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
                        Case{"-tls1_3", true},
                        Case{"-tls1_2 -cipher AES128-SHA", false},
                        Case{"-tls1_2 -cipher AES256-SHA", false},
                        Case{"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", false},
                        Case{"-tls1_2 -cipher ECDHE-RSA-AES256-SHA384", false},
                        Case{"-tls1_2 -cipher AES128-GCM-SHA256", false}}) {
    // Input from /dev/null ends s_client after the handshake; otherwise it would wait for
    // something to send.
    const std::string command = std::string("openssl s_client -connect 127.0.0.1:") + std::to_string(https) + " " +
                                c.options + " </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.accepted) << c.options;
  }
}

TEST_F(WebServerLifecycle, AKeyFileOpenToOthersIsRefusedAndNamed) {
  MakeCertificate();
  const std::string key = web.DataFolder() + "WebServerPrivateKey.pem";
  // One mode lets the group read and the other lets others read, so each is shown to be enough for
  // a refusal.
  for (const mode_t mode : {0640, 0604}) {
    ASSERT_EQ(chmod(key.c_str(), mode), 0);
    CAccessTokenTable tokens;
    CWebServer server(ApiContext{web.world.configuration.get(), &tokens});
    // Start still succeeds, because HTTP is served without the key.
    ASSERT_TRUE(server.Start({http, https, "127.0.0.1", web.DataFolder(), "WebServerCertificate.pem",
                              "WebServerPrivateKey.pem"}));
    EXPECT_FALSE(server.ServesHttps()) << std::oct << mode;
    // Frees the ports, which the next round binds again.
    server.Stop();
  }
  EXPECT_EQ(trace.Count("[Web Server]: HTTPS not served: the private key file " + key + " is open to group or others"), 2)
      << trace.All();
}

TEST_F(WebServerLifecycle, WithoutCertificateFilesHttpServesOnAndTheReasonIsLogged) {
  Start(http, https);
  ASSERT_TRUE(test::Accepting(http));
  EXPECT_EQ(Curl(LoginArguments(http, kMasterLogin)).status, 200);
  EXPECT_EQ(Curl("-k " + Https(https)).status, 0);
  EXPECT_EQ(trace.Count("[Web Server]: HTTPS not served: no usable certificate"), 1) << trace.All();
  EXPECT_EQ(trace.Count("Server ready for HTTPS"), 0);
}

TEST_F(WebServerLifecycle, KeysUnderWebResourcesAreNotUsed) {
  MakeCertificate();
  const std::string folder = web.DataFolder();
  ASSERT_EQ(mkdir((folder + "Web Resources").c_str(), 0755), 0);
  ASSERT_EQ(std::rename((folder + "WebServerPrivateKey.pem").c_str(), (folder + "Web Resources/key.pem").c_str()), 0);
  CAccessTokenTable tokens;
  CWebServer server(ApiContext{web.world.configuration.get(), &tokens});
  // The key's path steps out of the folder and back in, so it names the moved file by a longer way
  // and must still count as lying inside. The certificate stays outside: the key's place alone is
  // enough to refuse HTTPS.
  WebServerSettings settings{http, https, "127.0.0.1", folder, "WebServerCertificate.pem", "Web Resources/../Web Resources/key.pem"};
  ASSERT_TRUE(server.Start(settings));
  EXPECT_FALSE(server.ServesHttps());
  EXPECT_EQ(trace.Count("HTTPS not served: the certificate and private key must not lie under 'Web Resources'"), 1);
  server.Stop();
}

TEST_F(WebServerLifecycle, WithoutADataFolderTheInterfaceServesWithoutFiles) {
  // With the parent folder gone, a plain mkdir of the sub-directory must fail.
  ASSERT_EQ(std::system(("rm -rf '" + web.DataFolder() + "'").c_str()), 0);
  Start(http);
  ASSERT_TRUE(test::Accepting(http));
  EXPECT_EQ(trace.Count("***ERROR***: Unable to create 'Web Resources' sub-directory"), 1);
  EXPECT_EQ(Curl(LoginArguments(http, kMasterLogin)).status, 200);
}

TEST_F(WebServerLifecycle, StopWaitsForARunningRequestButNotForAnIdleConnection) {
  Start(http);
  ASSERT_TRUE(test::Accepting(http));
  const std::string get = "GET /api/v1/authentication HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  test::CRawTcpPeer idle;
  ASSERT_TRUE(idle.Connect(http));
  ASSERT_TRUE(idle.Send(get.data(), get.size()));
  // Twelve bytes are the length of "HTTP/1.1 404", enough to know that an answer has begun.
  ASSERT_FALSE(idle.Receive(12, 10000).empty()) << "no answer on the keep-alive connection";

  // The slow request runs on a connection the server has already answered
  // once, so it is being served (not waiting to be accepted) when the stop begins.
  test::CRawTcpPeer slow;
  ASSERT_TRUE(slow.Connect(http));
  ASSERT_TRUE(slow.Send(get.data(), get.size()));
  ASSERT_FALSE(slow.Receive(12, 10000).empty());
  // Reads away the rest of the first answer, so that the next twelve bytes belong to the second.
  slow.ReceiveFor(100);
  const std::string body = R"({"LOGIN_NAME":""})";
  const std::string head = "POST /api/v1/authentication HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  ASSERT_TRUE(slow.Send(head.data(), head.size()));
  // Sends 5 of the 17 bytes that Content-Length promises, which leaves the request unfinished
  // until the other 12 follow.
  ASSERT_TRUE(slow.Send(body.data(), 5));
  SleepMs(200);
  Clock::time_point stopped;
  // Stop blocks until the request is done, so it needs a thread of its own. The time it writes is
  // read after the join, so the two threads never touch it at once.
  std::thread stopper([&] {
    thread.Stop();
    stopped = Clock::now();
  });
  // Gives the stop time to begin while the body is still incomplete.
  SleepMs(500);
  ASSERT_TRUE(slow.Send(body.data() + 5, body.size() - 5));
  const std::vector<std::uint8_t> answer = slow.Receive(12, 10000);
  const auto answered = Clock::now();
  stopper.join();
  EXPECT_EQ(std::string(answer.begin(), answer.end()), "HTTP/1.1 422") << "the running request was cut off";
  // Measured from the answer, so the time the test itself held the request back does not count.
  EXPECT_LT(stopped - answered, std::chrono::milliseconds(1500));
  EXPECT_TRUE(idle.WaitClosed(1000)) << "the idle connection outlived the stop";
}

}  // namespace
}  // namespace orun
