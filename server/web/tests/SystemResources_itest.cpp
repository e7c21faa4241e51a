// The system settings, force failover and restart over real HTTP with curl:
// PUT bodies read back by GET, the values refused whole, the master
// credentials, what a change marks and saves, the hand-over requests and
// the restart, and the access levels of every method.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <atomic>
#include <memory>
#include <utility>

#include "common/records/RecordFields.h"
#include "server/services/IApplicationControl.h"
#include "server/config/ConfigurationLock.h"
#include "server/failover/CFailoverState.h"
#include "server/web/tests/WebTestSupport.h"

namespace orun {
namespace {

using test::Curl;
using test::HttpAnswer;
using test::JsonString;
using test::LoginArguments;
using test::Url;

constexpr char kSettings[] = "/api/v1/config/system";
constexpr char kFailover[] = "/api/v1/action/forcefailover";
constexpr char kRestart[] = "/api/v1/action/systemrestart";

// Only records the call, so a restart request never ends the test process. The members are atomic
// because the web server's thread writes them while the test reads.
class CRecordingControl final : public IApplicationControl {
 public:
  std::int64_t StartTime() const override { return 0; }
  std::uint32_t ServerAddress() const override { return 0; }
  // The pause is stored before the count rises, so a reader that sees the new count also sees its
  // pause.
  void RequestRestart(std::uint16_t pauseMs) override {
    pause = pauseMs;
    restarts.fetch_add(1);
  }
  std::atomic<int> restarts{0};
  // Starts at -1 so that a requested pause of 0 can be told from no request at all.
  std::atomic<int> pause{-1};
};

// Counts the marks and save requests of the store.
class CRecordingSink final : public IConfigurationChangeSink {
 public:
  void MarkChanged(ChangeItem item, int) override { marks[static_cast<int>(item)].fetch_add(1); }
  // Keeps just the latest delay. A test that wants to see whether another save was asked for sets
  // it back to 0 first.
  void ScheduleSave(std::uint32_t delayMs) override { lastSaveDelay = static_cast<int>(delayMs); }
  std::atomic<int> marks[kChangeItemCount]{};
  std::atomic<int> lastSaveDelay{0};
};

// Runs a real web server on a free local port for each test and logs in as master. Tests change
// settings over HTTP, then look at the answers, the stored options and the two recorders.
class SystemResources : public ::testing::Test {
 protected:
  // Port, sink and loaded flag are set before Start, while no server thread reads the
  // configuration yet. The login comes last, since it needs the port to be accepting.
  SystemResources() {
    site.Options().webServerHttpPort = port;
    site.world.configuration->SetChangeSink(&sink);
    site.world.configuration->SetLoaded(true);
    thread.Configure(site.world.configuration.get(), "127.0.0.1", site.Server(&control));
    EXPECT_TRUE(thread.Start());
    EXPECT_TRUE(test::Accepting(port));
    master = Token("admin", "masterpw");
  }
  // The thread stops first, because a request still running could use the failover state or the
  // sink. The sink is then detached by hand: it is destroyed before the site, whose configuration
  // would otherwise keep a dangling pointer.
  ~SystemResources() override {
    thread.Stop();
    PublishFailoverState(nullptr);
    site.world.configuration->SetChangeSink(nullptr);
  }

  // Returns an empty string when the login is refused, which tests use as the sign of a wrong
  // password. Name and password go into the JSON unescaped, so they must not contain quotes or
  // backslashes.
  std::string Token(const std::string& name, const std::string& password) {
    const HttpAnswer answer = Curl(LoginArguments(port, R"({"LOGIN_NAME":")" + name + R"(","LOGIN_PASSWORD":")" +
                                                            password + R"("})"));
    return answer.status == 200 ? JsonString(answer.body, "ACCESS_TOKEN") : std::string();
  }
  // An empty token means the master's, so a request without any credentials has to call Curl
  // itself. The body is put between single quotes and must not contain one.
  HttpAnswer Request(const std::string& method, const std::string& path, const std::string& body = {},
                     const std::string& token = {}) {
    std::string arguments = "-X " + method + " -H 'Authorization: Bearer " + (token.empty() ? master : token) + "' ";
    if (method != "GET") arguments += "--data-binary '" + body + "' ";
    return Curl(arguments + Url(port, path));
  }
  HttpAnswer Put(const std::string& body) { return Request("PUT", kSettings, body); }
  web::json::value Settings() {
    const HttpAnswer answer = Request("GET", kSettings);
    EXPECT_EQ(answer.status, 200);
    std::error_code error;
    web::json::value value = web::json::value::parse(answer.body, error);
    EXPECT_FALSE(error) << answer.body;
    return value;
  }

  test::CWebWorld site;
  CRecordingControl control;
  CRecordingSink sink;
  std::uint16_t port = test::FreeTcpPort();
  // Two slots, so the primary state stays alive while the secondary is published in its place.
  std::unique_ptr<CFailoverState> failover[2];
  // Declared after all that its threads use, so it is destroyed before them.
  CWebServerThread thread;
  std::string master;
};

// The cases share one server and build on each other, since nothing is reset between rows. The
// first row therefore sees the untouched sample rate.
TEST_F(SystemResources, PutBodiesReadBackThroughGet) {
  struct Case {
    const char* body;
    const char* key;
    const char* value;  // JSON text of the member; nullptr: the key is absent
  };
  // Accepted is not the same as stored as sent. Data port 0 reads back as 27415, "6:05" as "6:5"
  // without the leading zero, and "12ab" is filled up to eight digits as 0x000012ab. Lower-case
  // "fixed" counts as Disabled, and a sample rate sent as a string is passed over, leaving 32000.
  // An interface address equal to the primary server's is not answered at all.
  const Case cases[] = {
      {"{}", "AUDIO_MIX_SAMPLE_RATE_IN_HZ", "32000"},
      {R"({"IP_ADDRESS_FOR_TELEX_TRUNK_MASTER":"10.0.0.5","IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA":0})",
       "IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA", "27415"},
      {R"({"IP_ADDRESS_FOR_DELEC_ORATIS":"10.0.0.6"})", "IP_ADDRESS_FOR_DELEC_ORATIS_1", "\"10.0.0.6\""},
      {R"({"IP_ADDRESS_FOR_DELEC_ORATIS":"10.0.0.6"})", "IP_PORT_FOR_DELEC_ORATIS_DATA_1", "6551"},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TYPE":"fixed"})", "FAILOVER_AUTOMATIC_FAILBACK_TYPE", "\"Disabled\""},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TYPE":"Fixed","FAILOVER_AUTOMATIC_FAILBACK_TIME":"6:05"})",
       "FAILOVER_AUTOMATIC_FAILBACK_TIME", "\"6:5\""},
      {R"({"IP_ADDRESS_FOR_PRIMARY_SERVER":"10.0.0.1","IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER":"10.0.0.1"})",
       "IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER", nullptr},
      {R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":"16000"})", "AUDIO_MIX_SAMPLE_RATE_IN_HZ", "32000"},
      {R"({"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"12ab"})", "VOICE_ACTIVITY_INDICATION_TEXT_COLOR", "\"0x000012ab\""},
      {R"({"OVERSEER_LOGIN_NAME":" "})", "OVERSEER_LOGIN_NAME", "\" \""},
      {R"({"OVERSEER_LOGIN_NAME":"admin"})", "OVERSEER_LOGIN_NAME", "\"admin\""},
  };
  for (const Case& c : cases) {
    const HttpAnswer put = Put(c.body);
    EXPECT_EQ(put.status, 204) << c.body;
    EXPECT_EQ(put.body, "") << c.body;
    const web::json::value settings = Settings();
    if (c.value == nullptr) {
      EXPECT_FALSE(settings.has_field(c.key)) << c.body;
    } else {
      ASSERT_TRUE(settings.has_field(c.key)) << c.body;
      // Comparing the serialized member checks its type too: the number 32000 and the string
      // "32000" differ by their quotes.
      EXPECT_EQ(settings.at(c.key).serialize(), c.value) << c.body;
    }
  }
  // rfind with position 0 tests for a prefix. The raw body is needed because a lookup by key does
  // not show order, and the name is admin again thanks to the last row.
  EXPECT_EQ(Request("GET", kSettings).body.rfind(R"({"OVERSEER_LOGIN_NAME":"admin",)", 0), 0u) << "the first member";
}

// The first body pairs a valid port 81 with a bad address: if fields were stored one by one, the
// port would have changed by the time the address was refused.
TEST_F(SystemResources, ValuesTheRecordCannotHoldChangeNothing) {
  const std::string before = Request("GET", kSettings).body;
  const int marksBefore = sink.marks[0].load();
  // Each refusal names the field refused, where there is one, so the caller knows what to mend.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"IP_PORT_FOR_WEB_SERVER_HTTP":81,"IP_ADDRESS_FOR_LUMICAST":"1.2.3.999"})", "IP_ADDRESS_FOR_LUMICAST"},
      {R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":44100})", "AUDIO_MIX_SAMPLE_RATE_IN_HZ"},
      {R"({"IP_PORT_FOR_PRIMARY_SERVER_SIP":70000})", "IP_PORT_FOR_PRIMARY_SERVER_SIP"},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"25:00"})", "FAILOVER_AUTOMATIC_FAILBACK_TIME"},
      {R"({"OVERSEER_LOGIN_PASSWORD":"twenty-one-characters"})", "OVERSEER_LOGIN_PASSWORD"},
      {"not json", ""},
      {"{\"a\":", ""}};
  for (const auto& [body, field] : cases) {
    const HttpAnswer answer = Put(body);
    EXPECT_EQ(answer.status, 422) << body;
    EXPECT_EQ(answer.body.rfind(R"({"MESSAGE":"Malformed or missing JSON Field)", 0), 0u) << answer.body;
    // For the bodies that are not JSON the field is empty, and finding an empty string always
    // succeeds, so only the message is checked there.
    EXPECT_NE(answer.body.find(field), std::string::npos) << answer.body;
  }
  EXPECT_EQ(Request("GET", kSettings).body, before);
  EXPECT_EQ(sink.marks[0].load(), marksBefore);
  // GET does not show the password, so comparing bodies cannot prove it unchanged; logging in with
  // the old one does.
  EXPECT_TRUE(Token("admin", "masterpw").size() == 64) << "the refused password was not stored";
}

// A new password takes effect at once: the old one stops working for logins while the token
// already issued still serves the requests of this test.
TEST_F(SystemResources, ANewMasterPasswordServesTheNextLoginAndIsNeverAnswered) {
  ASSERT_EQ(Put(R"({"OVERSEER_LOGIN_PASSWORD":"fresh-secret"})").status, 204);
  EXPECT_EQ(sink.marks[static_cast<int>(ChangeItem::MasterCredentials)].load(), 1);
  // The save is asked for with a delay of 10000 ms, not carried out within the request.
  EXPECT_EQ(sink.lastSaveDelay.load(), 10000);
  EXPECT_TRUE(Token("admin", "masterpw").empty());
  EXPECT_EQ(Token("admin", "fresh-secret").size(), 64u);
  const std::string body = Request("GET", kSettings).body;
  EXPECT_EQ(body.find("fresh-secret"), std::string::npos);
  EXPECT_EQ(body.find("PASSWORD"), std::string::npos);
}

TEST_F(SystemResources, AChangeIsMarkedAndSavedButAMovedServerIsNotPushed) {
  ASSERT_EQ(Put(R"({"VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR":"0x00123456"})").status, 204);
  EXPECT_EQ(sink.marks[0].load(), 1);
  EXPECT_EQ(sink.lastSaveDelay.load(), 10000);
  // The port is stored, as the option below shows, but the mark count stays at 1 from the colour
  // change.
  ASSERT_EQ(Put(R"({"IP_PORT_FOR_PRIMARY_SERVER_DATA":9999,"IP_PORT_FOR_WEB_SERVER_HTTPS":9443})").status, 204);
  EXPECT_EQ(sink.marks[0].load(), 1) << "a client told of the new port would reconnect where nothing listens";
  EXPECT_EQ(site.Options().primaryServerDataPort, 9999);
  // Cleared because the earlier changes left 10000 here; sending the same 9443 again must leave it
  // at 0.
  sink.lastSaveDelay = 0;
  ASSERT_EQ(Put(R"({"IP_PORT_FOR_WEB_SERVER_HTTPS":9443})").status, 204);
  EXPECT_EQ(sink.lastSaveDelay.load(), 0) << "nothing changed, nothing to save";
}

// GET refuses a path tail, while PUT ignores it and stores the port all the same. The action paths
// refuse a tail before acting, so the restart count stays 0.
TEST_F(SystemResources, PathsAndMethodsOfTheSettings) {
  EXPECT_EQ(Request("GET", std::string(kSettings) + "/x").status, 400);
  EXPECT_EQ(Request("PUT", std::string(kSettings) + "/x", R"({"IP_PORT_FOR_WEB_SERVER_HTTPS":444})").status, 204);
  EXPECT_EQ(site.Options().webServerHttpsPort, 444);
  EXPECT_EQ(Request("POST", kSettings, "{}").status, 404);
  EXPECT_EQ(Request("DELETE", kSettings).status, 404);
  EXPECT_EQ(Request("GET", kRestart).status, 404);
  EXPECT_EQ(Request("POST", std::string(kRestart) + "/now").status, 400);
  EXPECT_EQ(Request("POST", std::string(kFailover) + "/now").status, 400);
  EXPECT_EQ(control.restarts.load(), 0);
}

// Walks through what a hand-over needs: a published state, a partner in Standby and, on a primary,
// a secondary address. Each step changes one condition and asks again.
TEST_F(SystemResources, ForceFailoverNeedsAStandbyPartner) {
  const auto expect = [&](int status, const char* message) {
    const HttpAnswer answer = Request("POST", kFailover);
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.body, std::string(R"({"MESSAGE":")") + message + "\"}");
  };
  expect(403, "Standby Server is not connected");  // no failover state at all
  // The lock lasts only for this assignment and is released on return, before the next request is
  // sent.
  const auto setSecondary = [&](std::uint32_t address) {
    const CConfigurationEditLock store(*site.world.configuration);  // the server reads it meanwhile
    site.Options().secondaryServerAddress = address;
  };

  // Members, so they outlive the server's threads (stopped first by the fixture).
  failover[0] = std::make_unique<CFailoverState>(FailoverRole::Primary, FailoverSettings{}, nullptr);
  CFailoverState& primary = *failover[0];
  PublishFailoverState(&primary);
  primary.SetRemote(FailoverState::Standby, 0);
  expect(403, "Standby Server is not connected");  // a primary without a secondary address
  setSecondary(0x0200000A);
  primary.SetRemote(FailoverState::Active, 0);
  expect(403, "Standby Server is not connected");
  // The refused requests must have left no hand-over waiting, otherwise it would be taken here.
  EXPECT_FALSE(primary.TakeHandOver());
  primary.SetRemote(FailoverState::Standby, 0);
  expect(200, "Switching from Primary to Secondary");
  EXPECT_TRUE(primary.TakeHandOver());

  failover[1] = std::make_unique<CFailoverState>(FailoverRole::Secondary, FailoverSettings{}, nullptr);
  CFailoverState& secondary = *failover[1];
  PublishFailoverState(&secondary);
  secondary.SetRemote(FailoverState::Standby, 0);
  // The address is cleared on purpose: a secondary hands back without one, whereas the primary
  // above was refused for lacking it.
  setSecondary(0);
  expect(200, "Switching from Secondary to Primary");
  EXPECT_TRUE(secondary.TakeHandOver());
}

TEST_F(SystemResources, SystemRestartAsksTheApplicationAtOnce) {
  const HttpAnswer answer = Request("POST", kRestart);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"MESSAGE":"Restarting"})");
  // Read straight after the answer with no waiting, so the request must reach the control before
  // the client has its reply.
  EXPECT_EQ(control.restarts.load(), 1);
  EXPECT_EQ(control.pause.load(), 0);
}

// The access check comes before the method check: DELETE on the settings gives 404 to the master
// but 403 to the diagnostic user.
TEST_F(SystemResources, EveryMethodNeedsTheMastersToken) {
  const std::string standard = Token("std", "stdpw");
  const std::string diagnostic = Token("diag", "diagpw");
  // Request would replace an empty token with the master's, so a failed login has to stop the test
  // here.
  ASSERT_FALSE(standard.empty());
  ASSERT_FALSE(diagnostic.empty());
  // Each method meets each kind of refusal on one of the paths, in turn.
  const char* methods[] = {"GET", "PUT", "POST", "DELETE"};
  const char* paths[] = {kSettings, kFailover, kRestart};
  for (int p = 0; p < 3; ++p) {
    for (int m = 0; m < 4; ++m) {
      // Shifting the method by the path number spreads the four refusals over all methods with 12
      // requests instead of 48. Path 1 with refusal 0 gives index 1, a PUT without a token; path 2
      // with refusal 3 gives 5 % 4 = 1, a PUT by the diagnostic user.
      const std::string method = methods[(m + p) % 4];
      const std::string where = method + " " + paths[p];
      switch (m) {
        case 0:
          // Calls Curl directly, because Request always adds an Authorization header.
          EXPECT_EQ(Curl("-X " + method + (method == "GET" ? " " : " --data-binary '' ") + Url(port, paths[p])).status,
                    401) << where;
          break;
        case 1: EXPECT_EQ(Request(method, paths[p], {}, "0123abcd").status, 401) << where; break;
        // A known user of a lower level gets 403, whereas a missing or unknown token gets 401.
        case 2: EXPECT_EQ(Request(method, paths[p], {}, standard).status, 403) << where; break;
        default: EXPECT_EQ(Request(method, paths[p], {}, diagnostic).status, 403) << where; break;
      }
    }
  }
  // The round includes a POST to the restart path without a token, so a count of 0 shows that the
  // refusal came before the action.
  EXPECT_EQ(control.restarts.load(), 0);
}

}  // namespace
}  // namespace orun
