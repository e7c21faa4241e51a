// What the REST interface reads from a peer: label references, URL paths,
// authorization headers and login bodies. Each is checked with a table of
// malformed inputs and a bounded loop of random ones: a clear refusal, no
// crash.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "server/config/CConfigurationData.h"
#include "server/web/ApiPaths.h"
#include "server/web/CAuthenticationApiResource.h"
#include "tests/support/Sanitizers.h"

namespace orun {
namespace {

// Feeds hand-picked and pseudo-random text straight to the parsers, without a server. RandomText
// draws a length from 0 to maxLength and fills it from the given alphabet or, when that is empty,
// with arbitrary bytes including NUL. Each random test seeds its generator with a constant, so a
// failing round comes back on the next run. Random input has no fixed answer to compare with, so
// those loops check a property instead: the id is a known one, the split path joins up again, a
// refusal leaves the outputs empty.
std::string RandomText(std::mt19937& random, std::size_t maxLength, std::string_view alphabet = {}) {
  std::string text(random() % (maxLength + 1), '\0');
  for (char& c : text)
    c = alphabet.empty() ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
  return text;
}

// Every resource reads label references the same way, through its base.
class CAnyResource final : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  // The tests call ParseLabelId directly and make no request, so no access decision hangs on this
  // answer.
  std::int8_t GetRequiredAccessLevel(int) const override { return kAccessNone; }
};

class LabelReference : public ::testing::Test {
 protected:
  // Two neighbouring labels are allocated, which leaves the next id, 10002, as the closest one
  // that does not exist.
  LabelReference() {
    first = config.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
    second = config.AllocateLabel(kSystemLocal, 0, kKindClient, 1);
  }
  // Must stay ahead of the resource: members are initialised in declaration order, and the
  // resource is given the addresses of the configuration and the token table.
  CConfigurationData config{std::string()};
  CAccessTokenTable tokens;
  CAnyResource resource{ApiContext{&config, &tokens}};
  std::int16_t first = 0;
  std::int16_t second = 0;
};

TEST_F(LabelReference, ReadsOneCharacterAndTheIdOfAnExistingLabel) {
  // The table below spells the ids as literals, so the test stops here if allocation starts
  // elsewhere.
  ASSERT_EQ(first, 10000);
  ASSERT_EQ(second, 10001);
  struct Case {
    const char* text;
    int expected;
  };
  // The first character is skipped whatever it is and the rest is read as a leading number:
  // "x10000" gives 10000, while "10000" loses its 1, reads as 0 and finds no label. "/4294977296"
  // is 2^32 + 10000 and would pass for label 10000 if the number were cut to 32 bits.
  const Case cases[] = {
      {"/10000", 10000}, {",10001", 10001},   {"x10000", 10000},  {"/ 10000", 10000},   {"/+10000", 10000},
      {"/10000abc", 10000}, {"/9999", -1},    {"/30000", -1},     {"/10002", -1},       {"/29999", -1},
      {"/", -1},         {"", -1},            {"10000", -1},      {"/-10000", -1},      {"/abc", -1},
      {"/4294977296", -1}, {"/99999999999999999999999", -1}, {"//10000", -1}, {"/0010000", 10000},
  };
  for (const Case& c : cases) EXPECT_EQ(resource.ParseLabelId(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(LabelReference, RandomTextsGiveAnExistingLabelOrNothing) {
  std::mt19937 random(7);
  const int rounds = test::SanitizerRounds(20000, 2000);
  for (int i = 0; i < rounds; ++i) {
    // Odd rounds use only separators, digits, blanks and signs, which come close to real
    // references; even rounds use any bytes.
    const std::string text = RandomText(random, 12, i % 2 ? "/,0123456789 +-" : "");
    const int id = resource.ParseLabelId(text);
    EXPECT_TRUE(id == -1 || id == first || id == second) << text;
  }
}

TEST(ApiPath, SplitsResourceAndPathInfo) {
  struct Case {
    const char* path;
    int resource;
    const char* pathInfo;
  };
  // A resource path counts only when the request path ends there or goes on with a slash, so
  // "labelsx" is refused and "labels/" leaves "/" as path info. The comparison is case-sensitive.
  const Case cases[] = {
      {"/api/v1/authentication", 0, ""},
      {"/api/v1/config/labels/10001", 2, "/10001"},
      {"/api/v1/config/labels/", 2, "/"},
      {"/api/v1/action/systemrestart", 11, ""},
      {"/api/v1/config/labelsx", -1, ""},
      {"/api/v1/config", -1, ""},
      {"/api/v1/", -1, ""},
      {"/api/v2/authentication", -1, ""},
      {"api/v1/authentication", -1, ""},
      {"", -1, ""},
      {"/API/V1/AUTHENTICATION", -1, ""},
  };
  for (const Case& c : cases) {
    // Preset, so that a refused path has to clear the path info as well.
    std::string_view info = "stale";
    EXPECT_EQ(MatchApiPath(c.path, info), c.resource) << c.path;
    EXPECT_EQ(info, c.pathInfo) << c.path;
  }
  // Each listed path must find its own index, which would fail if a shorter entry ahead of it
  // swallowed it.
  for (int i = 0; i < kApiResourceCount; ++i) {
    std::string_view info;
    EXPECT_EQ(MatchApiPath(kApiResourcePaths[static_cast<std::size_t>(i)], info), i);
  }
  std::mt19937 random(11);
  const int rounds = test::SanitizerRounds(20000, 2000);
  for (int i = 0; i < rounds; ++i) {
    // The valid prefix stays fixed, so the random part is spent on the resource name and what
    // follows it.
    const std::string path = "/api/v1/" + RandomText(random, 30, i % 2 ? "abcdefghilnorstuvy/" : "");
    std::string_view info;
    const int index = MatchApiPath(path, info);
    ASSERT_GE(index, -1);
    ASSERT_LT(index, kApiResourceCount);
    if (index >= 0) {
      // Joining both parts must give back the request path, so nothing is lost or counted twice at
      // the split.
      EXPECT_EQ(std::string(kApiResourcePaths[static_cast<std::size_t>(index)]) + std::string(info), path);
    }
  }
}

TEST(AuthorizationHeader, TakesTheBearerTokenOrTheBareOne) {
  struct Case {
    const char* header;
    const char* token;
  };
  // The scheme word is dropped only in this spelling and only before white space or the end.
  // "Bearerabc" and "bearer abc" therefore come back whole, as bare tokens.
  const Case cases[] = {
      {"Bearer abc", "abc"}, {"abc", "abc"}, {"  Bearer   abc  ", "abc"}, {"", ""}, {"Bearer ", ""},
      {"Bearer", ""},  {"Bearer\tabc", "abc"}, {"Bearerabc", "Bearerabc"}, {"bearer abc", "bearer abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(AccessTokenOfHeader(c.header), c.token) << '"' << c.header << '"';
}

TEST(LoginBody, MalformedBodiesGiveNoName) {
  const char* malformed[] = {
      "", "{", "}", "null", "[]", "\"LOGIN_NAME\"", "{\"LOGIN_NAME\": 5}", "{\"LOGIN_NAME\": null}",
      "{\"LOGIN_NAME\": [\"a\"]}", "{\"login_name\": \"a\"}", "{\"LOGIN_NAME\": \"a\"", "{\"LOGIN_NAME\": \"a\"}x",
      "{\"LOGIN_NAME\": \"\\ud800\"", "\xff\xfe{}", "{\"LOGIN_NAME\": \"a\", }",
  };
  for (const char* body : malformed) {
    // Preset, so that a refusal has to empty both outputs and cannot leave a caller with old
    // credentials.
    std::string name = "stale", password = "stale";
    EXPECT_FALSE(ParseLoginBody(body, name, password)) << body;
    EXPECT_TRUE(name.empty()) << body;
    EXPECT_TRUE(password.empty()) << body;
  }
}

TEST(LoginBody, ReadsNameAndPasswordCutAtFiftyCharacters) {
  std::string name, password;
  ASSERT_TRUE(ParseLoginBody(R"({"LOGIN_NAME": "admin"})", name, password));
  EXPECT_EQ(name, "admin");
  EXPECT_EQ(password, "");
  // Only the name decides whether the body is accepted; a password of the wrong type does not
  // refuse it.
  ASSERT_TRUE(ParseLoginBody(R"({"LOGIN_PASSWORD": 7, "LOGIN_NAME": "a"})", name, password));
  EXPECT_EQ(password, "") << "a password that is no string is empty";
  const std::string longName(60, 'n'), longPassword(70, 'p');
  ASSERT_TRUE(ParseLoginBody("{\"LOGIN_NAME\": \"" + longName + "\", \"LOGIN_PASSWORD\": \"" + longPassword + "\"}",
                             name, password));
  EXPECT_EQ(name, std::string(50, 'n'));
  EXPECT_EQ(password, std::string(50, 'p'));
  ASSERT_TRUE(ParseLoginBody(R"({"LOGIN_NAME": "\u00e9t\u00e9"})", name, password));
  EXPECT_EQ(name, "\xc3\xa9t\xc3\xa9");
}

TEST(LoginBody, RandomBodiesNeverCrash) {
  std::mt19937 random(5);
  const int rounds = test::SanitizerRounds(5000, 500);
  const std::string_view alphabet = "{}[]\":,\\ LOGIN_NAMEPSWRD0123456789tfnu.e-";
  for (int i = 0; i < rounds; ++i) {
    // Two rounds in three draw from JSON punctuation and the letters of the keys; the third takes
    // any bytes.
    std::string body = RandomText(random, 60, i % 3 ? alphabet : "");
    // Every fifth body gets the start of a login object, so the random text lands where the name's
    // value is expected.
    if (i % 5 == 0) body = "{\"LOGIN_NAME\":" + body;
    std::string name, password;
    if (!ParseLoginBody(body, name, password)) {
      EXPECT_TRUE(name.empty() && password.empty()) << body;
    }
  }
}

}  // namespace
}  // namespace orun
