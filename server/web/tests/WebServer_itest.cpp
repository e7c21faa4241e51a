// The REST interface over real HTTP on loopback, with curl as the peer: the
// common request handling on every path, logins at every level and their
// refusals, the access check, static files, and the token limit.
#include <gtest/gtest.h>

#include <chrono>

#include <fstream>
#include <sys/stat.h>

#include "server/web/ApiPaths.h"
#include "server/web/tests/WebTestSupport.h"
#include "server/link/CLoginThrottle.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::Curl;
using test::HttpAnswer;
using test::JsonString;
using test::LoginArguments;
using test::Url;

// Sends requests with curl to a server on a free loopback port and compares status, headers and
// often the whole body with the exact texts a client gets. The fixture starts a server and waits
// for it to accept before each test, and stops it afterwards, so tokens, failed logins and traces
// do not carry over between tests. Tests that need access log in through Token and send the result
// back in an Authorization header. The captured trace shows what was logged, and that passwords
// and tokens were not.
constexpr char kNotSupported[] = R"({"MESSAGE":"The requested HTTP method is not supported for this API."})";
// Comes with status 500, both for a method the interface does not know, such as PATCH, and for a
// login when no token record is left.
constexpr char kUndefined[] = R"({"MESSAGE":"Status Code Undefined"})";
// The same text for a wrong password, a suspended account, one without privileges and a domain
// client, so the answer does not tell a client which it was. The trace does, for some of them.
constexpr char kRejected[] = R"({"MESSAGE":"Login rejected due to invalid Login Name and/or Password."})";
constexpr char kMalformed[] = R"({"MESSAGE":"Malformed or missing JSON Field"})";
constexpr char kJson[] = "Content-Type: application/json;charset=utf-8";

class WebServer : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from their function, which a constructor does not
  // allow. The members are already built here, so the port has been chosen.
  WebServer() {
    web.Options().webServerHttpPort = port;
    thread.Configure(web.world.configuration.get(), "127.0.0.1", web.Server());
    EXPECT_TRUE(thread.Start());
    EXPECT_TRUE(test::Accepting(port));
  }
  // Stops the thread while the configuration it works on still exists.
  ~WebServer() override { thread.Stop(); }

  HttpAnswer Login(const std::string& body) { return Curl(LoginArguments(port, body)); }
  // For logins that must succeed. Name and password are pasted into the JSON as they are, so they
  // must hold no quote or backslash.
  std::string Token(const char* name, const char* password) {
    const HttpAnswer answer =
        Login(std::string(R"({"LOGIN_NAME":")") + name + R"(","LOGIN_PASSWORD":")" + password + R"("})");
    EXPECT_EQ(answer.status, 200) << name;
    return JsonString(answer.body, "ACCESS_TOKEN");
  }

  test::CAllTracesOn allTraces;
  test::CTraceCapture trace;
  test::CWebWorld web;
  std::uint16_t port = test::FreeTcpPort();
  CWebServerThread thread;
};

TEST_F(WebServer, OptionsOnEveryPathAnswersNoContentWithTheCrossOriginHeaders) {
  // Walks the server's own list of paths, so a path added there is tested without a change here.
  for (std::string_view path : kApiResourcePaths) {
    const HttpAnswer answer = Curl("-X OPTIONS " + Url(port, std::string(path)));
    EXPECT_EQ(answer.status, 204) << path;
    EXPECT_TRUE(answer.HasHeader("Content-Type: text/plain")) << answer.headers;
    EXPECT_TRUE(answer.HasHeader("Access-Control-Allow-Origin: *")) << path;
    EXPECT_TRUE(answer.HasHeader("Access-Control-Allow-Methods: GET, PUT, POST, DELETE, OPTIONS")) << path;
    // The header is missing when the request did not ask for any; the request below asks and gets
    // its own list back.
    EXPECT_EQ(answer.headers.find("Access-Control-Allow-Headers"), std::string::npos) << path;
    EXPECT_EQ(answer.body, "") << path;
  }
  const HttpAnswer asked = Curl("-X OPTIONS -H 'Access-Control-Request-Headers: authorization, content-type' " +
                                Url(port, "/api/v1/config/labels/10001"));
  EXPECT_EQ(asked.status, 204);
  EXPECT_TRUE(asked.HasHeader("Access-Control-Allow-Headers: authorization, content-type")) << asked.headers;
}

TEST_F(WebServer, UnknownMethodsAndUnservedOnesAnswerTheirCodes) {
  // PATCH is a valid HTTP method that no resource knows, hence 500. HEAD is treated the same way.
  // GET, PUT and DELETE are known but not served on this path, which gives 404 and another
  // message.
  const HttpAnswer patch = Curl("-X PATCH --data-binary '{}' " + Url(port, "/api/v1/authentication"));
  EXPECT_EQ(patch.status, 500);
  EXPECT_EQ(patch.body, kUndefined);
  EXPECT_TRUE(patch.HasHeader("Access-Control-Allow-Origin: *"));
  EXPECT_EQ(Curl("--head " + Url(port, "/api/v1/status/system")).status, 500);
  const HttpAnswer get = Curl(Url(port, "/api/v1/authentication"));
  EXPECT_EQ(get.status, 404);
  EXPECT_TRUE(get.HasHeader(kJson)) << get.headers;
  EXPECT_EQ(get.body, kNotSupported);
  EXPECT_EQ(Curl("-X DELETE " + Url(port, "/api/v1/authentication")).body, kNotSupported);
  EXPECT_EQ(Curl("-X PUT --data-binary '{}' " + Url(port, "/api/v1/authentication")).body, kNotSupported);
  // The HTTP library refuses what it cannot parse before any handler.
  EXPECT_EQ(Curl("-X get " + Url(port, "/api/v1/authentication")).status, 400);
  // A path that goes on below the login resource is not taken for a login, although the method
  // would fit.
  EXPECT_EQ(Curl("-X POST --data-binary '{}' " + Url(port, "/api/v1/authentication/x")).body, kUndefined);
  EXPECT_GE(trace.Count("CBaseApiResource::handleRequest() - From 127.0.0.1, Method PATCH, Path: "
                        "/api/v1/authentication,, Path Info: , Response: 500 - JSON - Status Code Undefined"),
            1)
      << trace.All();
}

TEST_F(WebServer, PostsAndPutsWithoutABodyGetTheCommonHandling) {
  // curl -X POST without data sends neither a length nor chunks: a request without a body.
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  };
  // A missing body is answered like a malformed one on the login path, and on the others the
  // method or path decides before the body matters.
  for (const Case& c : {Case{"POST", "/api/v1/authentication", kMalformed},
                        Case{"PUT", "/api/v1/authentication", kNotSupported},
                        Case{"POST", "/api/v1/authentication/x", kUndefined}}) {
    const HttpAnswer answer = Curl(std::string("-X ") + c.method + " " + Url(port, c.path));
    EXPECT_EQ(answer.body, c.body) << c.method << " " << c.path;
    EXPECT_TRUE(answer.HasHeader(kJson)) << answer.headers;
    EXPECT_TRUE(answer.HasHeader("Access-Control-Allow-Origin: *")) << answer.headers;
  }
}

TEST_F(WebServer, LoginsAnswerTheirLevelOrTheirRefusal) {
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* displayName;  // accepted: the display name; else the whole body
    // 0 is the highest level and 2 the lowest. Rows that expect a refusal carry a 0 that is never
    // compared.
    int level;
  };
  // The account "nopw" gets in with the password member left out. The password "stdp" is the
  // beginning of "stdpw" and must fail, so the compare has to cover the full length. A name that
  // is empty or not a string is a malformed request, 422, and not a rejected login, 401.
  const Case cases[] = {
      {"master", R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"})", 200, "Administrator", 0},
      {"standard", R"({"LOGIN_NAME":"std","LOGIN_PASSWORD":"stdpw"})", 200, "std", 1},
      {"diagnostic", R"({"LOGIN_NAME":"diag","LOGIN_PASSWORD":"diagpw"})", 200, "diag", 2},
      {"no password member", R"({"LOGIN_NAME":"nopw"})", 200, "nopw", 2},
      {"wrong password", R"({"LOGIN_NAME":"std","LOGIN_PASSWORD":"nope"})", 401, kRejected, 0},
      {"password prefix", R"({"LOGIN_NAME":"std","LOGIN_PASSWORD":"stdp"})", 401, kRejected, 0},
      {"suspended", R"({"LOGIN_NAME":"susp","LOGIN_PASSWORD":"susppw"})", 401, kRejected, 0},
      {"no privileges", R"({"LOGIN_NAME":"none","LOGIN_PASSWORD":"nonepw"})", 401, kRejected, 0},
      {"domain client", R"({"LOGIN_NAME":"dom","LOGIN_PASSWORD":"dompw"})", 401, kRejected, 0},
      {"name beyond 20", R"({"LOGIN_NAME":"adminxxxxxxxxxxxxxxxxxxx","LOGIN_PASSWORD":"masterpw"})", 401, kRejected, 0},
      {"empty name", R"({"LOGIN_NAME":"","LOGIN_PASSWORD":"x"})", 422, kMalformed, 0},
      {"not JSON", "LOGIN_NAME=admin", 422, kMalformed, 0},
      {"name no string", R"({"LOGIN_NAME":7})", 422, kMalformed, 0},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Login(c.body);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_TRUE(answer.HasHeader(kJson)) << c.what;
    // In a refused row displayName holds the whole expected body, and there is no token to check.
    if (c.status != 200) {
      EXPECT_EQ(answer.body, c.displayName) << c.what;
      continue;
    }
    EXPECT_EQ(JsonString(answer.body, "DISPLAY_NAME"), c.displayName) << c.what;
    // The comma after the number keeps level 1 from matching a longer number that begins with 1.
    EXPECT_NE(answer.body.find("\"ACCESS_LEVEL\":" + std::to_string(c.level) + ","), std::string::npos) << c.what;
    const std::string token = JsonString(answer.body, "ACCESS_TOKEN");
    EXPECT_EQ(token.size(), 64u) << c.what;
    EXPECT_EQ(JsonString(answer.body, "AUTHORIZATION"), token) << c.what;
    // Level 0 alone gets the restart, failover, settings and deletion rights. Showing passwords is
    // denied at every level.
    const std::string allow = c.level == 0 ? "true" : "false";
    // Comparing the whole text fixes the order and the spelling of the members as well as their
    // values, so a renamed member fails here.
    const std::string expected =
        "{\"DISPLAY_NAME\":\"" + std::string(c.displayName) + "\",\"ACCESS_LEVEL\":" + std::to_string(c.level) +
        ",\"ACCESS_TOKEN\":\"" + token + "\",\"AUTHORIZATION\":\"" + token + "\",\"ALLOW_RESTART_SYSTEM\":" + allow +
        ",\"ALLOW_FORCE_FAILOVER\":" + allow + ",\"ALLOW_PASSWORD_DISPLAY\":false,\"ALLOW_SYSTEM_SETTINGS_CHANGES\":" +
        allow + ",\"ALLOW_CLIENT_DELETION\":" + allow +
        ",\"SUPPORTS_FAILOVER\":true,\"SUPPORTS_TELEX_TRUNKING\":true,\"SUPPORTS_DELEC_TRUNKING\":true,"
        "\"SUPPORTS_SNMP\":true,\"SUPPORTS_GEO_MAPPING\":true,\"SUPPORTS_USER_INFERFACE_SETTINGS\":true,"
        "\"SUPPORTS_TELEX_TELEPHONE_INTERFACE\":true,\"SUPPORTS_SIP_SERVER\":true,\"SUPPORTS_PARTY_LINE_ONLY\":false,"
        "\"SUPPORTS_AUDIO_ENCRYPTION\":true}";
    EXPECT_EQ(answer.body, expected) << c.what;
    // The token gives access to whoever holds it, so it must not be readable in a log.
    EXPECT_EQ(trace.Count(token), 0) << "a token reached a trace";
  }
  // The line carries the display name, not the login name "admin".
  EXPECT_EQ(trace.Count("[Administrator]: Administrator login ...  IP Address: 127.0.0.1"), 1) << trace.All();
  // Two lines, from the wrong password and from the password prefix. The domain client gets the
  // same reason below, under its own name.
  EXPECT_EQ(trace.Count("[std]: Administrator login rejected due to invalid login name and password."), 2);
  EXPECT_EQ(trace.Count("[susp]: Administrator login rejected due to suspension of login privileges."), 1);
  EXPECT_EQ(trace.Count("[none]: Administrator login rejected due to no administrative priveleges."), 1);
  EXPECT_EQ(trace.Count("[dom]: Administrator login rejected due to invalid login name and password."), 1);
  // Covers the passwords of refused accounts too, since those were sent as well.
  for (const char* secret : {"masterpw", "stdpw", "diagpw", "susppw", "nonepw", "dompw"})
    EXPECT_EQ(trace.Count(secret), 0) << secret << " reached a trace";
}

TEST_F(WebServer, EachWrongPasswordFromAnAddressIsAnsweredLaterButARightOneAtOnce) {
  using SteadyClock = std::chrono::steady_clock;
  // Uses the steady clock, so a change of the system time during the test cannot spoil the
  // measurement.
  const auto elapsedMs = [](SteadyClock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count();
  };
  // 50, 100, 200, 400, 800 and 1,000 ms: the sum is the least the guesses take.
  const SteadyClock::time_point guessing = SteadyClock::now();
  // Each guess is a different password, so the delay grows with the number of failures and not
  // with repeats of one text. It doubles from 50 ms, and the sixth, which would be 1,600, is held
  // at 1,000: 2,550 ms in all.
  for (int guess = 0; guess < 6; ++guess)
    EXPECT_EQ(Login(R"({"LOGIN_NAME":"std","LOGIN_PASSWORD":"guess)" + std::to_string(guess) + R"("})").status, 401);
  EXPECT_GE(elapsedMs(guessing), 2550);
  const SteadyClock::time_point right = SteadyClock::now();
  EXPECT_EQ(Login(R"({"LOGIN_NAME":"std","LOGIN_PASSWORD":"stdpw"})").status, 200);
  // After six failures another wrong guess would wait the full maximum, so an answer in less time
  // shows that a right password skips the wait.
  EXPECT_LT(elapsedMs(right), static_cast<long>(CLoginThrottle::kMaxDelayMs)) << "a right password waits for nothing";
  // Each guess is a trace line, not a line of the operator's log.
  EXPECT_EQ(trace.Count("[std]: Administrator login rejected due to invalid login name and password."), 6);
}

TEST_F(WebServer, LoggedNamesLoseControlCharacters) {
  // The raw string leaves the escapes to the JSON parser, so the name arrives with a real newline
  // and a 0x01 in it. Both are dropped from the log, where the newline would otherwise break the
  // line in two.
  EXPECT_EQ(Login(R"({"LOGIN_NAME":"ev\nil\u0001","LOGIN_PASSWORD":"x"})").status, 401);
  EXPECT_EQ(trace.Count("[evil]: Administrator login rejected"), 1) << trace.All();
}

TEST_F(WebServer, TheTwentySixthLoginFails) {
  std::string token;
  // Takes all records but one straight from the table, without the cost of real logins.
  // CreateAccessToken returns the index of the record, and an empty table fills from 0 upwards.
  for (int i = 0; i < kAccessTokenRecords - 1; ++i) ASSERT_EQ(thread.Tokens().CreateAccessToken(0, "x", token), i);
  // This login takes the last free record.
  ASSERT_FALSE(Token("admin", "masterpw").empty());
  const HttpAnswer refused = Login(R"({"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"})");
  // Name and password are right, so the refusal is a server failure and not a 401.
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.body, kUndefined);
  EXPECT_EQ(trace.Count("***ERROR**** Maximum number of authentication instances exceeded!"), 1);
}

TEST_F(WebServer, RequestsNeedAValidTokenOfTheRequiredLevel) {
  // Two resources with different demands: the diagnostic level may read the status but not the
  // configuration.
  const std::string system = Url(port, "/api/v1/config/system");
  const std::string status = Url(port, "/api/v1/status/system");
  const std::string master = Token("admin", "masterpw");
  const std::string diagnostic = Token("diag", "diagpw");
  struct Case {
    std::string arguments;
    int status;
    const char* body;
  };
  // An absent token and an empty one after "Bearer " both count as missing. A valid token with one
  // character added is invalid, so the match must be exact. A valid token of too low a level gives
  // 403 instead of 401. The word "Bearer" may be left out.
  const Case cases[] = {
      {system, 401, R"({"MESSAGE":"Request rejected due to missing authentication."})"},
      {"-H 'Authorization: Bearer ' " + system, 401, R"({"MESSAGE":"Request rejected due to missing authentication."})"},
      {"-H 'Authorization: Bearer nonsense' " + system, 401,
       R"({"MESSAGE":"Request rejected due to invalid authentication."})"},
      {"-H 'Authorization: Bearer " + master + "x' " + system, 401,
       R"({"MESSAGE":"Request rejected due to invalid authentication."})"},
      {"-H 'Authorization: Bearer " + diagnostic + "' " + system, 403,
       R"({"MESSAGE":"Request rejected due to insufficent administrative priveleges."})"},
      {"-H 'Authorization: Bearer " + diagnostic + "' " + status, 200, nullptr},
      {"-H 'Authorization: Bearer " + master + "' " + system, 200, nullptr},
      {"-H 'Authorization: " + master + "' " + system, 200, nullptr},
      {"-X DELETE -H 'Authorization: " + diagnostic + "' " + Url(port, "/api/v1/config/labels/10001"), 403,
       R"({"MESSAGE":"Request rejected due to insufficent administrative priveleges."})"},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Curl(c.arguments);
    EXPECT_EQ(answer.status, c.status) << c.arguments;
    // Successful answers carry live system data, so for them the status is all that is compared.
    if (c.body != nullptr) {
      EXPECT_EQ(answer.body, c.body) << c.arguments;
    }
  }
}

TEST_F(WebServer, FilesComeFromWebResourcesButNeverInPlaceOfTheInterface) {
  // Starting the server in the fixture has made this folder; the mkdir calls below depend on it
  // and add one level at a time.
  const std::string root = web.DataFolder() + "Web Resources/";
  ASSERT_EQ(mkdir((root + "api").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "api/v1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "api/v1/config").c_str(), 0755), 0);
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is requested.
  std::ofstream(root + "index.html") << "<p>hello</p>";
  // A file lying at the path of a real resource. The interface must win: without a token the
  // answer is 401, and the file's text must not appear.
  std::ofstream(root + "api/v1/config/system") << "shadow";
  // Lies next to the served folder, one step up, as the target of the paths tried below.
  std::ofstream(web.DataFolder() + "secret.txt") << "outside";
  const HttpAnswer page = Curl(Url(port, "/index.html"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>hello</p>");
  const HttpAnswer api = Curl(Url(port, "/api/v1/config/system"));
  EXPECT_EQ(api.status, 401);
  EXPECT_EQ(api.body.find("shadow"), std::string::npos);
  // A plain step up, the same with its dots written as %2e, and one that goes into an existing
  // folder first and then climbs two levels.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/api/../../secret.txt"}) {
    // Without --path-as-is curl would resolve the dots itself, and the server would never see
    // them.
    const HttpAnswer escape = Curl("--path-as-is " + Url(port, path));
    // The kind of refusal is left open; what counts is that the request fails and the file's text
    // stays out of the answer.
    EXPECT_NE(escape.status, 200) << path;
    EXPECT_EQ(escape.body.find("outside"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace orun
