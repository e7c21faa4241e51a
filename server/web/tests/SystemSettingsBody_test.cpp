// The body of a system-settings PUT: each key's form, its special rules and
// the values the record cannot hold, which refuse the whole body.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "common/records/RecordDefaults.h"
#include "common/records/RecordFields.h"
#include "platform/Ipv4Text.h"
#include "server/web/SystemSettingsBody.h"
#include "tests/support/Sanitizers.h"

namespace orun {
namespace {

// Checks how ReadSystemSettingsBody turns a parsed JSON body into a SystemSettingsEdit, or refuses
// it with a reason. Read gives the two table tests and the no-change test a record of defaults,
// runs the reader on it and hands back verdict, edit and reason together. The tables pair values
// just inside a limit, which are applied, with values just beyond it, which are refused. The last
// test calls the reader directly with random bodies and checks that the verdict and the reason
// agree.
struct Outcome {
  bool accepted = false;
  SystemSettingsEdit edit;
  std::string reason;
};

// The text must be valid JSON: web::json::value::parse throws on anything else, which fails the
// test instead of giving a refusal. Starting from the defaults lets a case tell an ignored value
// from an applied one.
Outcome Read(const std::string& json, std::function<void(tagSystemOptions&)> prepare = {}) {
  Outcome outcome;
  SetDefaultSystemOptions(outcome.edit.options);
  if (prepare) prepare(outcome.edit.options);
  outcome.accepted = ReadSystemSettingsBody(web::json::value::parse(json), outcome.edit, outcome.reason);
  return outcome;
}

std::uint32_t Ip(const char* text) { return Ipv4FromText(text); }

// The last body has a real key in lower case: names match by exact case, so it counts as unknown
// and is passed over without a refusal.
TEST(SystemSettingsBody, AnEmptyObjectOrANonObjectChangesNothing) {
  tagSystemOptions defaults;
  SetDefaultSystemOptions(defaults);
  for (const char* body : {"{}", "[]", "5", "\"text\"", "{\"UNKNOWN_KEY\":1}", "{\"ip_port_for_web_server_http\":80}"}) {
    const Outcome outcome = Read(body);
    EXPECT_TRUE(outcome.accepted) << body;
    // Compares the whole record, padding included, so a change to a field no case names would also
    // show. This needs SetDefaultSystemOptions to leave two records byte for byte alike.
    EXPECT_EQ(std::memcmp(&outcome.edit.options, &defaults, sizeof defaults), 0) << body;
    // The login name and password travel beside the options and stay unset unless the body carries
    // them, so the byte compare above cannot cover them.
    EXPECT_FALSE(outcome.edit.masterName || outcome.edit.masterPassword) << body;
  }
}

// Each body here is accepted, even where its value is ignored; holds then tells the two apart by
// looking at the edit.
TEST(SystemSettingsBody, AppliesEachFormAndItsRules) {
  struct Case {
    const char* body;
    std::function<bool(const SystemSettingsEdit&)> holds;
  };
  // A value of the wrong kind leaves the default: "16000" as text and 16000.5 both keep 32000. A
  // port of 0 ends as 27415 for the trunk master and 8090 for geo mapping, but a number too large
  // for 64 bits gives web port 0. The time "7" means 7:00. Flags take "ON" or "YES" but not "on".
  // A blank login name is set and empty, which differs from not set.
  const Case cases[] = {
      {R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":16000})", [](auto& e) { return e.options.audioMixSampleRateHz == 16000; }},
      {R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":"16000"})", [](auto& e) { return e.options.audioMixSampleRateHz == 32000; }},
      {R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":16000.5})", [](auto& e) { return e.options.audioMixSampleRateHz == 32000; }},
      {R"({"IP_PORT_FOR_WEB_SERVER_HTTP":99999999999999999999})", [](auto& e) { return e.options.webServerHttpPort == 0; }},
      {R"({"IP_PORT_FOR_WEB_SERVER_HTTP":8081})", [](auto& e) { return e.options.webServerHttpPort == 8081; }},
      {R"({"IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA":0})", [](auto& e) { return e.options.telexTrunkMasterPort == 27415; }},
      {R"({"IP_ADDRESS_FOR_TELEX_TRUNK_MASTER":"10.0.0.9"})",
       [](auto& e) { return e.options.telexTrunkMasterAddress == Ip("10.0.0.9") && e.options.telexTrunkMasterPort == 27415; }},
      {R"({"IP_ADDRESS_FOR_DELEC_ORATIS":"10.1.1.1"})",
       [](auto& e) { return e.options.delecOratisAddress[0] == Ip("10.1.1.1") && e.options.delecOratisPort[0] == 6551; }},
      {R"({"IP_PORT_FOR_DELEC_ORATIS_DATA":7000})", [](auto& e) { return e.options.delecOratisPort[0] == 7000; }},
      {R"({"IP_PORT_FOR_GEO_MAPPING_SERVER":0})", [](auto& e) { return e.options.geoMappingServerPort == 8090; }},
      {R"({"IP_ADDRESS_FOR_TELEX_TIF_MASTER_BACKUP":"10.2.2.2"})",
       [](auto& e) { return e.options.telexTifMasterBackupAddress == Ip("10.2.2.2") && e.options.telexTifMasterBackupPort == 27415; }},
      // An interface address equal to the primary's (the body's new one) is no separate interface.
      {R"({"IP_ADDRESS_FOR_PRIMARY_SERVER":"10.0.0.1","IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER":"10.0.0.1"})",
       [](auto& e) { return e.options.primaryServerAddress == Ip("10.0.0.1") && e.options.telexTrunkMasterInterface == 0; }},
      {R"({"IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER":"10.0.0.7"})",
       [](auto& e) { return e.options.telexTifMasterInterface == Ip("10.0.0.7"); }},
      {R"({"IP_ADDRESS_FOR_SECONDARY_SERVER":"0.0.0.0"})", [](auto& e) { return e.options.secondaryServerAddress == 0; }},
      {R"({"IGNORE_8_CHARACTER_UNICODE_ALPHAS":"ON"})", [](auto& e) { return TestFlag(e.options.flags, kIgnore8CharacterUnicodeAlphas); }},
      {R"({"SIP_DOMAIN_AUTHENTICATION":"YES"})", [](auto& e) { return TestFlag(e.options.flags, kSipDomainAuthentication); }},
      {R"({"SIP_DOMAIN_AUTHENTICATION":"on"})", [](auto& e) { return !TestFlag(e.options.flags, kSipDomainAuthentication); }},
      {R"({"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"0x00ff0000"})", [](auto& e) { return e.options.voiceActivityTextColor == 0x00ff0000u; }},
      {R"({"VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR":"ff00ff"})", [](auto& e) { return e.options.voiceActivityBackgroundColor == 0xff00ffu; }},
      {R"({"AUDIO_OUTPUT_LEVEL_GAIN_STEP":3})", [](auto& e) { return e.options.audioOutputLevelGainStep == 3; }},
      {R"({"SIP_DOMAIN_NAME":"example.org"})", [](auto& e) { return NarrowFieldView(e.options.sipDomainName) == "example.org"; }},
      {R"({"GEO_MAPPING_MISSION_NAME":"Mission10c"})", [](auto& e) { return NarrowFieldView(e.options.geoMappingMissionName) == "Mission10c"; }},
      {R"({"SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS":255})", [](auto& e) { return e.options.sipRegistrationExpirationDelaySeconds == 255; }},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TYPE":"Relative"})", [](auto& e) { return e.options.failoverAutomaticFailbackType == kFailbackRelative; }},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TYPE":"fixed"})", [](auto& e) { return e.options.failoverAutomaticFailbackType == kFailbackDisabled; }},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"23:59"})",
       [](auto& e) { return e.options.failoverAutomaticFailbackHours == 23 && e.options.failoverAutomaticFailbackMinutes == 59; }},
      {R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"7"})",
       [](auto& e) { return e.options.failoverAutomaticFailbackHours == 7 && e.options.failoverAutomaticFailbackMinutes == 0; }},
      {R"({"OVERSEER_LOGIN_NAME":" "})", [](auto& e) { return e.masterName && e.masterName->empty(); }},
      {R"({"OVERSEER_LOGIN_NAME":"chief"})", [](auto& e) { return e.masterName == std::string("chief"); }},
      {R"({"OVERSEER_LOGIN_PASSWORD":"twenty-characters-xx"})", [](auto& e) { return e.masterPassword == std::string("twenty-characters-xx"); }},
      {R"({"OVERSEER_LOGIN_PASSWORD":7})", [](auto& e) { return !e.masterPassword; }},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so no case sees what an earlier one changed.
    const Outcome outcome = Read(c.body);
    EXPECT_TRUE(outcome.accepted) << c.body << ": " << outcome.reason;
    EXPECT_TRUE(c.holds(outcome.edit)) << c.body;
  }
}

// These values have the right JSON kind but fall outside what their field can take. One such value
// refuses the whole body, unlike a value of the wrong kind, which is ignored.
TEST(SystemSettingsBody, RefusesWhatTheRecordCannotHold) {
  // Several rows sit one step past a value accepted above: 256 seconds after 255, an 11-character
  // mission name after 10, a 21-character password after 20. "0x1ffffffff" needs 33 bits, one more
  // than a 32-bit colour has.
  const char* bodies[] = {
      R"({"IP_ADDRESS_FOR_LUMICAST":"300.1.1.1"})",
      R"({"IP_ADDRESS_FOR_LUMICAST":"not an address"})",
      R"({"IP_ADDRESS_FOR_PRIMARY_SERVER":"0010.0000.0000.00001"})",  // 20 characters
      R"({"AUDIO_MIX_SAMPLE_RATE_IN_HZ":44100})",
      R"({"AUDIO_OUTPUT_LEVEL_GAIN_STEP":4})",
      R"({"IP_PORT_FOR_WEB_SERVER_HTTP":70000})",
      R"({"IP_PORT_FOR_WEB_SERVER_HTTP":-1})",
      R"({"SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS":256})",
      R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"25:00"})",
      R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"12:60"})",
      R"({"FAILOVER_AUTOMATIC_FAILBACK_TIME":"-1:00"})",
      R"({"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"green"})",
      R"({"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"0x1ffffffff"})",
      R"({"OVERSEER_LOGIN_PASSWORD":"twenty-one-characters"})",
      R"({"OVERSEER_LOGIN_NAME":"twenty-one-characters"})",
      R"({"GEO_MAPPING_MISSION_NAME":"Mission-11c"})",
      R"({"SIP_DOMAIN_NAME":"d\u00e9j\u00e0.example"})",
      // A refusal late in the table undoes nothing: the caller stores nothing at all.
      R"({"IP_PORT_FOR_WEB_SERVER_HTTP":81,"CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS":65536})",
  };
  for (const char* body : bodies) {
    const Outcome outcome = Read(body);
    // The edit is not looked at after a refusal, because keys read before the bad one may already
    // have changed it.
    EXPECT_FALSE(outcome.accepted) << body;
    EXPECT_FALSE(outcome.reason.empty()) << body;
  }
}

// Looks for crashes, exceptions and a verdict that disagrees with its reason, not for particular
// values.
TEST(SystemSettingsBody, RandomBodiesAreReadOrRefusedWithoutHarm) {
  const char* keys[] = {"AUDIO_MIX_SAMPLE_RATE_IN_HZ", "IP_ADDRESS_FOR_PRIMARY_SERVER", "IP_PORT_FOR_WEB_SERVER_HTTP",
                        "VOICE_ACTIVITY_INDICATION_TEXT_COLOR", "FAILOVER_AUTOMATIC_FAILBACK_TIME", "OVERSEER_LOGIN_NAME",
                        "SIP_DOMAIN_NAME", "IP_ADDRESS_FOR_DELEC_ORATIS", "SIP_DOMAIN_AUTHENTICATION"};
  // The seed is new on each run, and the assertion prints it with the body, so a failing run can
  // be repeated by putting that seed here.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const int rounds = test::SanitizerRounds(3000, 300);
  for (int round = 0; round < rounds; ++round) {
    // With true the object keeps its members in the order they were added, so the printed body
    // shows them as they were drawn.
    web::json::value body = web::json::value::object(true);
    // Zero to three members. Zero gives the empty object, and a key drawn twice keeps its last
    // value.
    const int members = static_cast<int>(random() % 4);
    for (int m = 0; m < members; ++m) {
      const char* key = keys[random() % (sizeof keys / sizeof keys[0])];
      // Lengths run from 0 to 23, on both sides of the 20-character limit of a login name.
      std::string text(random() % 24, '\0');
      // Gives 0x20 to 0x7E, printable ASCII with quote and backslash among them. The text is set
      // as a value and not parsed, so it needs no escaping.
      for (char& c : text) c = static_cast<char>(0x20 + random() % 0x5F);
      switch (random() % 4) {
        case 0: body[key] = web::json::value::string(text); break;
        // The cast comes before the subtraction, so the result is signed: from -1073741824 to
        // 3221225471, about a quarter of them negative.
        case 1: body[key] = web::json::value::number(static_cast<std::int64_t>(random()) - 0x40000000); break;
        // Whole only when the draw divides by 7, so most of these are fractions.
        case 2: body[key] = web::json::value::number(static_cast<double>(random()) / 7.0); break;
        default: body[key] = web::json::value::array(); break;
      }
    }
    SystemSettingsEdit edit;
    SetDefaultSystemOptions(edit.options);
    std::string reason;
    const bool accepted = ReadSystemSettingsBody(body, edit, reason);
    // Checks both directions: an accepted body leaves the reason empty, and a refused one fills
    // it.
    ASSERT_EQ(accepted, reason.empty()) << "SEED=" << seed << " " << body.serialize();
  }
}

}  // namespace
}  // namespace orun
