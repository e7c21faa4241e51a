// The system settings window's logic on a real store and profile with a
// recorded session and view: what each layout shows, the edge cases of OK
// as a table (stored record, messages sent, restart question), refusals
// that store and send nothing, and the timer closing it after a logout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CSystemSettingsDlgLogic.h"
#include "client/NumberText.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/SettingsDlgFakes.h"
#include "platform/Ipv4Text.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using SystemLogic = CSystemSettingsDlgLogic;

// Each test gets its own store, profile, session and view. The folder is declared first, so it is
// made before the store and settings and removed after them.
class SystemSettingsDlg : public ::testing::Test {
 protected:
  SystemSettingsDlg() {
    EXPECT_TRUE(CConsoleSettings::SelectProfile(""));
    (void)settings.SetServerIPAddress("127.0.0.1");
    (void)settings.SetDataIpPort(1000);
    options().primaryServerAddress = Ipv4FromText("10.0.0.5");
  }
  tagSystemOptions& options() { return store->SystemOptions(); }
  // Opens the window, edits it, presses OK; true when it closed.
  bool Save(TrunkingKind layout, const std::function<void(SystemSettingsForm&)>& edit, bool debug = false) {
    // Every call makes a new dialog, so a second Save shows what the first one stored. The session
    // and view are shared and keep adding up across calls unless the test clears them.
    SystemLogic logic(*store, session, settings, layout, debug);
    logic.Open();
    edit(logic.Form());
    return logic.OnOk(view);
  }

  test::CTempFolder folder;
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  CConsoleSettings settings;
  test::CFakeRequests session;
  test::CFakeSettingsView view;
};

// The same options are opened in all three layouts: the checks at the top hold for each of them,
// and the conditional ones only where the layout has the field.
TEST_F(SystemSettingsDlg, OpeningShowsTheDisplayRulesOfEachLayout) {
  options().audioMixSampleRateHz = 48000;
  options().failoverAutomaticFailbackType = 2;
  options().failoverAutomaticFailbackHours = 7;
  options().failoverAutomaticFailbackMinutes = 5;
  SetNarrowField(options().sipDomainName, "sip.example");
  // Assigned, not added, so every other option bit is off as well, the authentication bit among
  // them.
  options().flags = kSystemOptionBit3;  // authentication off
  for (TrunkingKind layout : {TrunkingKind::None, TrunkingKind::Rts, TrunkingKind::Delec}) {
    SCOPED_TRACE(static_cast<int>(layout));
    SystemLogic logic(*store, session, settings, layout, false);
    logic.Open();
    auto& t = logic.Form().texts;
    EXPECT_EQ(t[SystemLogic::kLoginName], "admin");
    EXPECT_EQ(t[SystemLogic::kPrimaryAddress], "10.0.0.5");
    EXPECT_EQ(t[SystemLogic::kPrimaryNat], "");         // 0 is not shown
    EXPECT_EQ(t[SystemLogic::kSecondaryDataPort], "");  // 0 is not shown
    EXPECT_EQ(t[SystemLogic::kFailoverPort], "1001");
    EXPECT_EQ(t[SystemLogic::kRtpPortBase], "0");  // always shown
    EXPECT_EQ(t[SystemLogic::kSipDomain], "sip.example");
    EXPECT_TRUE(logic.Form().checks[SystemLogic::kDisableDomainAuthentication]);
    // Hours 7 and minutes 5 are each padded to two digits.
    EXPECT_EQ(t[SystemLogic::kFailbackTime], "07:05");
    // The stored 48 kHz shows "Full Band" without "/Debug".
    ASSERT_EQ(logic.Form().mixRates.size(), 4u);
    // The choice is an index into the list of rates, not a rate: 48 kHz is the fourth entry, 32
    // kHz index 2 and 16 kHz index 1.
    EXPECT_EQ(logic.Form().mixRate, 3);
    if (layout != TrunkingKind::None) {
      EXPECT_EQ(t[SystemLogic::kTrunkInterface], "10.0.0.5");  // falls back to the primary
    }
    if (layout != TrunkingKind::Delec) {
      EXPECT_EQ(t[SystemLogic::kPhoneInterface], "10.0.0.5");
    }
    if (layout == TrunkingKind::Rts) {
      EXPECT_EQ(t[SystemLogic::kTrunkMainPort], "27415");
    }
    if (layout == TrunkingKind::Delec) {
      // Each card takes two text ids, address then port: kCardAddress + 1 is the first card's
      // port, + 2 and + 3 are the address and port of the second.
      EXPECT_EQ(t[SystemLogic::kCardAddress + 1], "6551");
    }
    if (layout == TrunkingKind::None) {
      EXPECT_EQ(t[SystemLogic::kGeoPort], "8090");
    }
  }
  // With 32 kHz stored, the fourth rate is listed only in debug mode, while above it appeared
  // because it was the stored one. The index of 32 kHz is the same in both lists.
  options().audioMixSampleRateHz = 32000;
  for (bool debug : {false, true}) {
    SystemLogic logic(*store, session, settings, TrunkingKind::None, debug);
    logic.Open();
    EXPECT_EQ(logic.Form().mixRates.size(), debug ? 4u : 3u);
    EXPECT_EQ(logic.Form().mixRate, 2);
  }
  const char* gains[] = {"0 dB", "+6 dB", "+12 dB", "+18 dB"};
  for (int step = 0; step < 4; ++step) EXPECT_EQ(SystemLogic::GainText(step), gains[step]);
}

TEST_F(SystemSettingsDlg, OkStoresSendsAndAsksAsTheEdgeCasesNeed) {
  // The edit is made on the opened form; the question flag tells whether OK must ask about a
  // restart, and check reads the options stored afterwards.
  struct Case {
    const char* name;
    TrunkingKind layout;
    std::function<void(SystemSettingsForm&)> edit;
    bool question;
    std::function<void(const tagSystemOptions&)> check;
  };
  const std::uint32_t primary = Ipv4FromText("10.0.0.5");
  // The unary plus in the checks turns a field into a plain promoted value, so small integers
  // print as numbers and no reference is bound to a record field.
  const Case cases[] = {
      {"only the failover delay", TrunkingKind::None, [](auto& f) { f.texts[SystemLogic::kFailoverDelay] = "30"; },
       false, [](const auto& o) { EXPECT_EQ(+o.failoverActivationDelay, 30); }},
      {"a domain with spaces", TrunkingKind::None,
       [](auto& f) { f.texts[SystemLogic::kSipDomain] = "my \"sip\" domain"; }, true,
       [](const auto& o) { EXPECT_STREQ(o.sipDomainName, "my_'sip'_domain"); }},
      {"interface equal to the primary on RTS", TrunkingKind::Rts,
       [](auto& f) {
         // On RTS an interface equal to the primary address is stored as 0, which the window shows
         // as the primary again. Delec stores the address itself, as the next case checks.
         f.texts[SystemLogic::kTrunkInterface] = "10.0.0.5";
         f.texts[SystemLogic::kPhoneInterface] = "10.0.0.5";
       },
       false,
       [](const auto& o) {
         EXPECT_EQ(+o.telexTrunkMasterInterface, 0u);
         EXPECT_EQ(+o.telexTifMasterInterface, 0u);
       }},
      {"interface equal to the primary on Delec", TrunkingKind::Delec,
       [](auto& f) { f.texts[SystemLogic::kTrunkInterface] = "10.0.0.5"; }, false,
       [primary](const auto& o) { EXPECT_EQ(+o.delecOratisInterface, primary); }},
      {"trunk ports left 0", TrunkingKind::Rts,
       [](auto& f) {
         // Both 0 and an empty text become the default port 27415, so the stored record never
         // holds 0 for these.
         f.texts[SystemLogic::kTrunkMainPort] = "0";
         f.texts[SystemLogic::kTrunkBackupPort] = "";
         f.texts[SystemLogic::kPhoneMainPort] = "0";
       },
       false,
       [](const auto& o) {
         EXPECT_EQ(+o.telexTrunkMasterPort, 27415);
         EXPECT_EQ(+o.telexTrunkMasterBackupPort, 27415);
         EXPECT_EQ(+o.telexTifMasterPort, 27415);
       }},
      {"card ports left 0 or empty", TrunkingKind::Delec,
       [](auto& f) {
         // Ids + 1 and + 3 are the two card ports, stored in elements 0 and 1; id + 2 is the
         // second card's address, stored in element 1.
         f.texts[SystemLogic::kCardAddress + 1] = "0";
         f.texts[SystemLogic::kCardAddress + 3] = "";
         f.texts[SystemLogic::kCardAddress + 2] = "10.1.1.2";
       },
       false,
       [](const auto& o) {
         EXPECT_EQ(+o.delecOratisPort[0], 6551);
         EXPECT_EQ(+o.delecOratisPort[1], 6551);
         EXPECT_EQ(+o.delecOratisAddress[1], Ipv4FromText("10.1.1.2"));
       }},
      {"geo port left 0, hexadecimal port", TrunkingKind::None,
       [](auto& f) {
         // These fields take hexadecimal as well: 0x3e8 is 1000.
         f.texts[SystemLogic::kGeoPort] = "0";
         f.texts[SystemLogic::kSecondaryDataPort] = "0x3e8";
       },
       false,
       [](const auto& o) {
         EXPECT_EQ(+o.geoMappingServerPort, 8090);
         EXPECT_EQ(+o.secondaryServerDataPort, 1000);
       }},
      {"Delec keeps battery and self-assignment", TrunkingKind::Delec, [](auto&) {}, false,
       [](const auto& o) {
         // The Delec layout does not show these settings, so OK must leave the values put in
         // before the case as they were.
         EXPECT_EQ(+o.batteryMessages, 0x25);
         EXPECT_TRUE(TestFlag(o.flags, kAllowAssignmentOfSelectorForSelf));
         EXPECT_TRUE(TestFlag(o.flags, kIgnore8CharacterUnicodeAlphas));
       }},
      {"boxes, colours, slider and failback", TrunkingKind::Rts,
       [](auto& f) {
         // The boxes follow the bits from the lowest up: 0x25 without bit 0 is 0x24, and with bit
         // 1 it is 0x26. The other bits stay.
         f.checks[SystemLogic::kBattery5] = false;
         f.checks[SystemLogic::kBattery5 + 1] = true;
         f.checks[SystemLogic::kSelfAssignment] = false;
         f.checks[SystemLogic::kDisableDomainAuthentication] = true;
         f.gainStep = 1;
         f.textColour = 0x0000FF;
         f.failbackType = 1;
         f.texts[SystemLogic::kFailbackTime] = "23:59";
       },
       false,
       [](const auto& o) {
         EXPECT_EQ(+o.batteryMessages, 0x26);
         EXPECT_FALSE(TestFlag(o.flags, kAllowAssignmentOfSelectorForSelf));
         // Ticking the box works on two flags: it clears the authentication flag and sets
         // kSystemOptionBit3.
         EXPECT_FALSE(TestFlag(o.flags, kSipDomainAuthentication));
         EXPECT_TRUE(TestFlag(o.flags, kSystemOptionBit3));
         EXPECT_EQ(+o.audioOutputLevelGainStep, 1);
         EXPECT_EQ(+o.voiceActivityTextColor, 0x0000FFu);
         EXPECT_EQ(+o.failoverAutomaticFailbackType, 1);
         EXPECT_EQ(+o.failoverAutomaticFailbackHours, 23);
         EXPECT_EQ(+o.failoverAutomaticFailbackMinutes, 59);
       }},
      {"the mix rate", TrunkingKind::None, [](auto& f) { f.mixRate = 1; }, true,
       [](const auto& o) { EXPECT_EQ(+o.audioMixSampleRateHz, 16000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the defaults back so no case sees the edits of another; the values the cases rely on
    // have to be set again after it.
    store->Initialize();
    options().primaryServerAddress = primary;
    options().batteryMessages = 0x25;
    options().flags |= kAllowAssignmentOfSelectorForSelf | kIgnore8CharacterUnicodeAlphas;
    session.sent.clear();
    view.questions.clear();
    // A refused OK prints the message the window showed, which tells which field was at fault.
    ASSERT_TRUE(Save(c.layout, c.edit)) << (view.messages.empty() ? "" : view.messages.back());
    EXPECT_EQ(view.questions.size(), c.question ? 1u : 0u);
    // Every OK sends exactly two messages, the login first and the options second. Tests below
    // pick messages by index and rely on this order.
    ASSERT_EQ(session.SentIds(), (std::vector<std::uint16_t>{6034, 2005}));
    // 0xFFFF is -1 in sixteen bits, the index under which the master login is kept.
    EXPECT_EQ(session.sent[0].parameter, 0xFFFF);
    ASSERT_EQ(session.sent[1].payload.size(), sizeof(tagSystemOptions));
    // What is sent must match the stored record byte for byte, defaults and cleaned texts
    // included.
    EXPECT_EQ(std::memcmp(session.sent[1].payload.data(), &options(), sizeof(tagSystemOptions)), 0);
    c.check(options());
    EXPECT_EQ(+options().sparePort, 1002);  // fields no layout shows are kept
    EXPECT_EQ(+options().configurationArchiveIntervalHours, 24);
  }
  // Messages are not cleared between the cases, so this covers all of them.
  EXPECT_TRUE(view.messages.empty());
}

// Checks the raw bytes, low byte first: 0x6B17 is 27415. The offset of the field in the record is
// part of the message format.
TEST_F(SystemSettingsDlg, PortsLeftZeroReachTheWireAsTheirDefaults) {
  ASSERT_TRUE(Save(TrunkingKind::Rts, [](auto& f) { f.texts[SystemLogic::kTrunkMainPort] = "0"; }));
  const auto& payload = session.sent.at(1).payload;
  EXPECT_EQ(payload.at(100), 0x17);
  EXPECT_EQ(payload.at(101), 0x6B);
}

// The first OK stores a_b, and the window then shows a_b. The comparison for the restart question
// must therefore be made against the cleaned text, or each later OK would ask again.
TEST_F(SystemSettingsDlg, DomainSavedAgainUnchangedAsksNothing) {
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto& f) { f.texts[SystemLogic::kSipDomain] = "a b"; }));
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto&) {}));
  EXPECT_EQ(view.questions.size(), 1u);
  EXPECT_STREQ(options().sipDomainName, "a_b");
}

// The record holds the domain as UTF-8, as Crossbar's file keeps it; one
// that was stored as Latin-1 still shows its letters.
TEST_F(SystemSettingsDlg, ANonAsciiDomainIsStoredAsUtf8AndShownBack) {
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto& f) { f.texts[SystemLogic::kSipDomain] = "caf\u00e9.example"; }));
  EXPECT_STREQ(options().sipDomainName, "caf\xC3\xA9.example");
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto&) {}));
  EXPECT_EQ(view.questions.size(), 1u);  // shown as stored: unchanged
  // A lone 0xE9 byte at the end is not valid UTF-8, so the text has to be read as Latin-1 to show
  // the letter.
  SetNarrowField(options().sipDomainName, "caf\xE9");
  SystemLogic logic(*store, session, settings, TrunkingKind::None, false);
  logic.Open();
  EXPECT_EQ(logic.Form().texts[SystemLogic::kSipDomain], "caf\u00e9");
}

// Spaces and double quotes are replaced in the login just as in the domain: a space becomes an
// underscore, a double quote a single one.
TEST_F(SystemSettingsDlg, LoginAndMasterCopy) {
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto& f) {
    f.texts[SystemLogic::kLoginName] = "chief admin";
    f.texts[SystemLogic::kLoginPassword] = "pass\"word";
  }));
  tagClientCredentials sent;
  ASSERT_EQ(session.sent[0].payload.size(), sizeof sent);
  std::memcpy(&sent, session.sent[0].payload.data(), sizeof sent);
  EXPECT_EQ(sent.index, -1);
  EXPECT_EQ(WideFieldToUtf8(sent.loginName), "chief_admin");
  EXPECT_EQ(WideFieldToUtf8(sent.loginPassword), "pass'word");
  // The login is also kept in the store under index -1, not only sent.
  const tagClientCredentials* master = store->GetClientCredentials(-1);
  EXPECT_EQ(WideFieldToUtf8(master->loginName), "chief_admin");
  // OK without typing keeps the stored password.
  ASSERT_TRUE(Save(TrunkingKind::None, [](auto&) {}));
  // Each OK sends two messages and the session is not cleared, so the second login is at index 2.
  std::memcpy(&sent, session.sent[2].payload.data(), sizeof sent);
  EXPECT_EQ(WideFieldToUtf8(sent.loginPassword), "pass'word");
}

TEST_F(SystemSettingsDlg, RefusedFieldsStoreAndSendNothing) {
  struct Case {
    int id;
    const char* text;
  };
  // Kept in a variable because the table holds only a pointer to its text, which must live until
  // the loop is done.
  const std::string longDomain(51, 'd');
  const Case cases[] = {
      {SystemLogic::kLoginName, ""},
      {SystemLogic::kDataPort, "08080"},
      {SystemLogic::kAudioPort, "70000"},
      {SystemLogic::kDataPort, "0"},
      {SystemLogic::kAudioPort, ""},
      {SystemLogic::kSipPort, "-1"},
      {SystemLogic::kPrimaryAddress, "10.0.0.300"},
      {SystemLogic::kPrimaryNat, "abc"},
      {SystemLogic::kGeoAddress, "1.2.3.4.5"},
      {SystemLogic::kSecondaryAddress, "100.100.100.100.1"},
      {SystemLogic::kFailoverDelay, "x"},
      {SystemLogic::kFailbackTime, "24:00"},
      {SystemLogic::kFailbackTime, "12:60"},
      {SystemLogic::kFailbackTime, ""},
      {SystemLogic::kSipDomain, longDomain.c_str()},
  };
  // Taken once before the loop, so a change made by any case fails the comparison in that case and
  // in those after it.
  const tagSystemOptions before = options();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
    view.messages.clear();
    view.focused = 0;
    EXPECT_FALSE(Save(TrunkingKind::None, [&](auto& f) {
      // The failback fields get valid values first and the case's own text is written last, so
      // only the field under test is wrong, even when that is the failback time.
      f.failbackType = 2;
      f.texts[SystemLogic::kFailbackTime] = "01:00";
      f.texts[c.id] = c.text;
    }));
    // Exactly one message with the focus on the bad field means that checking stops at the first
    // refusal.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.focused, c.id);
    // The list is never cleared in this test, so it also covers the cases before.
    EXPECT_TRUE(session.sent.empty());
    EXPECT_EQ(std::memcmp(&before, &options(), sizeof before), 0);
  }
  // The recorded message is the caption, a colon and the text, so this checks that the caption is
  // Error. Only the last case is looked at.
  EXPECT_EQ(view.messages[0].rfind("Error: ", 0), 0u);
}

// Answering No keeps the window open with nothing stored or sent. Answering Yes also writes the
// new port and address to the console's profile, so that it finds the server after the restart.
TEST_F(SystemSettingsDlg, RestartQuestionNoKeepsEverythingYesMovesTheProfile) {
  view.yes = false;
  EXPECT_FALSE(Save(TrunkingKind::None, [](auto& f) { f.texts[SystemLogic::kDataPort] = "2000"; }));
  EXPECT_TRUE(session.sent.empty());
  // Still the old port, so the question is asked before anything is written to the store.
  EXPECT_EQ(+options().primaryServerDataPort, 1000);
  view.yes = true;
  EXPECT_TRUE(Save(TrunkingKind::None, [](auto& f) {
    f.texts[SystemLogic::kDataPort] = "2000";
    f.texts[SystemLogic::kPrimaryAddress] = "127.0.0.2";
  }));
  EXPECT_EQ(view.questions.size(), 2u);
  EXPECT_EQ(settings.GetDataIpPort(), 2000u);
  EXPECT_EQ(settings.GetServerIPAddress(), "127.0.0.2");
  // A server on every interface leaves the console's address alone.
  EXPECT_TRUE(Save(TrunkingKind::None, [](auto& f) { f.texts[SystemLogic::kPrimaryAddress] = ""; }));
  EXPECT_EQ(+options().primaryServerAddress, 0u);
  EXPECT_EQ(settings.GetServerIPAddress(), "127.0.0.2");
}

// Both conditions are needed: the dialog's own timer id and a session that is logged out. A
// different timer id is ignored even after the logout.
TEST_F(SystemSettingsDlg, TimerClosesOnceLoggedOut) {
  SystemLogic logic(*store, session, settings, TrunkingKind::None, false);
  EXPECT_FALSE(logic.OnTimer(SystemLogic::kTimer));
  session.loggedIn = false;
  EXPECT_FALSE(logic.OnTimer(1));
  EXPECT_TRUE(logic.OnTimer(SystemLogic::kTimer));
}

TEST(ConsoleNumberText, WholeSixteenBitNumbersOnly) {
  // The prefix picks the base as in C: 0x3e8 is 1000 and 010 is octal 8, while 08080 is refused
  // because 8 is no octal digit. Signs, spaces, a bare 0x and values above 65535 give no number.
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
      {"0", 0},         {"65535", 65535},     {"0x3e8", 1000},      {"010", 8},           {"08080", std::nullopt},
      {"70000", std::nullopt}, {"65536", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt},
      {" 80", std::nullopt}, {"80 ", std::nullopt}, {"", std::nullopt},  {"0x", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseCNumber16(text), value) << text;
  // The decimal parser knows no prefixes, so the same text 010 is ten here.
  EXPECT_EQ(ParseDecimal16("010"), 10);
  EXPECT_EQ(ParseDecimal16("0x1"), std::nullopt);
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(86);
  const std::string alphabet = "0123456789xX+- abcdef";
  for (int i = 0; i < 5000; ++i) {
    // Lengths run from 0 to 11, which takes in the empty text and numbers too large for sixteen
    // bits.
    std::string text(random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const auto value = ParseCNumber16(text);
    // Only accepted texts are compared with strtoul in base 0, which picks the base by the same
    // prefixes. Refused ones are skipped because strtoul is more lenient: it takes leading spaces
    // and signs and stops at the first bad character.
    if (value) {
      EXPECT_EQ(std::strtoul(text.c_str(), nullptr, 0), *value) << text;
    }
  }
}

}  // namespace
}  // namespace orun
