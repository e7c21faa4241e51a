// The members the label resources read themselves: what a POST requires,
// the credentials' limits, the category and privilege words, and malformed
// bodies refused without a crash.
#include <gtest/gtest.h>

#include <random>

#include "common/records/ConfigurationLimits.h"
#include "common/records/LabelRecord.h"
#include "server/web/ApiResultStatus.h"
#include "server/web/LabelRequestFields.h"
#include "tests/support/Sanitizers.h"

namespace orun {
namespace {

// Calls the readers of label bodies directly on parsed JSON, with no server or store. Parse turns
// a text into a value and records a syntax error as a test failure; ReadLabelPostFields then fills
// a LabelPostFields and answers kApiOk or kApiMalformedLabelJson. The random test parses for
// itself, because damaged text is expected there and must not count as a failure.
web::json::value Parse(const std::string& text) {
  std::error_code error;
  web::json::value value = web::json::value::parse(text, error);
  EXPECT_FALSE(error) << text;
  return value;
}

// An acceptable client body with no optional members. It opens the table below and is the text
// that the random test damages.
constexpr char kClient[] =
    R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk","SELECTOR_NAME":"Desk"})";

TEST(LabelPostFields, RequiredMembersAndThisSystemOnly) {
  struct Case {
    const char* body;
    int result;
  };
  // SYSTEM_TYPE and SYSTEM_INDEX may be left out, but when present they must name this system:
  // index 0 as a number passes, while 1 or the string "0" is refused. A client also needs a known
  // LABEL_TYPE and a login name that is not empty. The login name and the password in the long
  // cases have 21 characters, one over the limit.
  const Case cases[] = {
      {kClient, kApiOk},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"Line"})", kApiOk},
      {R"({"LABEL_CATEGORY":"ORUN_FIXED_GROUP","SELECTOR_NAME":"Group","SYSTEM_TYPE":"PELLITON","SYSTEM_INDEX":0})",
       kApiOk},
      {R"({"LABEL_CATEGORY":"ORUN_ROUTE","SELECTOR_NAME":"Route"})", kApiOk},  // refused later: not creatable
      {R"({"SELECTOR_NAME":"Line"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":1,"SELECTOR_NAME":"Line"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY","SELECTOR_NAME":"Line"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"TELEX_PORT","SELECTOR_NAME":"Port"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"DELEC_CHANNEL_0","SELECTOR_NAME":"Key"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":""})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":5})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"L","SYSTEM_TYPE":"TELEX"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"L","SYSTEM_TYPE":"OTHER"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"L","SYSTEM_TYPE":0})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"L","SYSTEM_INDEX":1})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"L","SYSTEM_INDEX":"0"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","SELECTOR_NAME":"Desk"})",
       kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"","SELECTOR_NAME":"D"})",
       kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"PANEL","LOGIN_NAME":"desk","SELECTOR_NAME":"D"})",
       kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LOGIN_NAME":"desk","SELECTOR_NAME":"D"})", kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"twenty-one-characters",)"
       R"("SELECTOR_NAME":"D"})",
       kApiMalformedLabelJson},
      {R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk",)"
       R"("LOGIN_PASSWORD":"twenty-one-characters","SELECTOR_NAME":"D"})",
       kApiMalformedLabelJson},
      {"[]", kApiMalformedLabelJson},
      {"7", kApiMalformedLabelJson},
  };
  for (const Case& c : cases) {
    // Made anew for each body, so no case can pass on what an earlier one left behind.
    LabelPostFields fields;
    EXPECT_EQ(ReadLabelPostFields(Parse(c.body), fields), c.result) << c.body;
  }
}

TEST(LabelPostFields, WhatAClientBodyGives) {
  LabelPostFields fields;
  // The login name has exactly 20 characters, the longest that is accepted. The selector name is
  // longer than that and still passes, as the limit applied here is for credentials.
  ASSERT_EQ(ReadLabelPostFields(
                Parse(R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"SIP_SOFTPHONE","LOGIN_NAME":"twenty-characters-ok",)"
                      R"("LOGIN_PASSWORD":"pw","SELECTOR_NAME":"A selector name over twenty","DESCRIPTION":"d",)"
                      R"("SELECTOR_NAME_LISTEN_ONLY":7})"),
                fields),
            kApiOk);
  EXPECT_EQ(fields.kind, kKindClient);
  // The type word has become its number, which is pinned as a literal so that a shifted table
  // shows.
  EXPECT_EQ(fields.clientType, 102);
  EXPECT_EQ(fields.credentials.loginName, "twenty-characters-ok");
  EXPECT_EQ(fields.credentials.loginPassword, "pw");
  EXPECT_EQ(fields.selectorName, "A selector name over twenty") << "cut where the store keeps it";
  EXPECT_EQ(fields.description, "d");
  // An optional member of the wrong type counts as absent, whereas a SELECTOR_NAME that is a
  // number refuses the whole body.
  EXPECT_FALSE(fields.listenOnlyName) << "not a string";
}

TEST(LabelRequestWords, CategoryKindsAndPrivileges) {
  // Words are matched exactly: the lower-case spelling further down gives kNotPlaced.
  EXPECT_EQ(LabelKindOfWord("ORUN_FIXED_GROUP"), kKindFixedGroup);
  EXPECT_EQ(LabelKindOfWord("TELEX_PARTY_LINE"), 1) << "kinds count within their system";
  // The kind of a channel is the number at the end of its word.
  EXPECT_EQ(LabelKindOfWord("DELEC_CHANNEL_63"), 63);
  EXPECT_EQ(LabelKindOfWord("orun_client"), kNotPlaced);
  // A known word gives its privilege; an unknown word and a value that is no string both give -1.
  EXPECT_EQ(BodyOverseerPrivileges(Parse(R"({"OVERSEER_PRIVILEGES":"MASTER_PRIVILEGES"})")), kMasterPrivileges);
  EXPECT_EQ(BodyOverseerPrivileges(Parse(R"({"OVERSEER_PRIVILEGES":"MASTER"})")), -1);
  EXPECT_EQ(BodyOverseerPrivileges(Parse(R"({"OVERSEER_PRIVILEGES":1})")), -1);
  LabelCredentialFields credentials;
  // Each of these letters takes two bytes in UTF-8, so the name has 20 characters in 40 bytes. It
  // passes because characters are counted; the password below has 21 and fails.
  EXPECT_TRUE(ReadCredentialFields(Parse(R"({"LOGIN_NAME":"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöü"})"), credentials))
      << "twenty characters, more bytes";
  EXPECT_FALSE(ReadCredentialFields(Parse(R"({"LOGIN_PASSWORD":"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß"})"), credentials));
  // Fills the same object again, so a name kept from the first read would show up in the check
  // that follows.
  EXPECT_TRUE(ReadCredentialFields(Parse(R"({"LOGIN_NAME":[1],"LOGIN_PASSWORD":null})"), credentials));
  EXPECT_FALSE(credentials.loginName || credentials.loginPassword) << "non-strings are no credentials";
}

TEST(LabelPostFields, RandomBodiesGiveAnAnswerWithoutACrash) {
  std::mt19937 random(34);
  const std::string valid = kClient;
  const int rounds = test::SanitizerRounds(20000, 2000);
  for (int i = 0; i < rounds; ++i) {
    std::string text = valid;
    // One to four edits, each overwriting a byte, erasing up to eight or inserting a character
    // that matters to JSON.
    const int edits = 1 + static_cast<int>(random() % 4);
    // The test for an empty text protects the remainder below from a division by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.erase(at, 1 + random() % 8); break;
        // The literal holds ten characters, so an index from 0 to 9 never picks its terminating
        // NUL.
        default: text.insert(at, 1, "{}[]\":,0a\\"[random() % 10]); break;
      }
    }
    std::error_code error;
    const web::json::value body = web::json::value::parse(text, error);
    // Only text that is still valid JSON goes on to the reader, which takes a parsed value.
    if (error) continue;
    LabelPostFields fields;
    const int result = ReadLabelPostFields(body, fields);
    ASSERT_TRUE(result == kApiOk || result == kApiMalformedLabelJson) << text;
    // Whatever the damage, an accepted body must have given a selector name.
    if (result == kApiOk) {
      EXPECT_FALSE(fields.selectorName.empty()) << text;
    }
  }
}

}  // namespace
}  // namespace orun
