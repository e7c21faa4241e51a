// The client edit dialog's logic on a real console store, with the dialog's
// controls and the session link recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/LabelTypeNames.h"
#include "common/records/RecordFields.h"
#include "overseer/CClientConfigurationEditLogic.h"
#include "overseer/CConsoleStore.h"
#include "overseer/tests/ClientConfigurationFakes.h"

namespace orun {
namespace {

using E = CClientConfigurationEditLogic;

// A local client at `number` of `type`, with its names and credentials.
std::int16_t AddClient(CConsoleStore& store, int number, int type, const char* name, const char* login,
                       std::uint8_t privileges = 0) {
  // The setters below take the label id returned here, while the credentials are stored under the
  // client number. Some tests pass a client's number where a label id is due, which relies on the
  // two matching in the stores they build.
  const std::int16_t label = store.AllocateLabel(kKindClient, number);
  (void)store.SetClientType(label, static_cast<std::uint8_t>(type));
  (void)store.SetSelectorNames(label, kSelectorNameMain, name);
  (void)store.SetOverseerPrivileges(label, privileges);
  // Zeroed first, so that whatever isn't set below starts as zero.
  tagClientCredentials credentials{};
  credentials.index = static_cast<std::int16_t>(number);
  SetWideField(credentials.loginName, login);
  // The password follows from the login: "desk" gets "deskpw", which later tests read back from
  // the control and from the store.
  SetWideField(credentials.loginPassword, std::string(login) + "pw");
  // EXPECT is needed here: gtest's ASSERT macros return without a value, so they don't compile in
  // a function that returns one.
  EXPECT_TRUE(store.SetClientCredentials(number, &credentials, sizeof credentials));
  return label;
}

// One dialog on one store. A test seeds the store and sets the link's facts, then calls Open,
// which builds the logic on them. With client -1 the dialog adds a client, otherwise it edits that
// one; a source of 0 or above makes the new client a copy of it. As the last member, logic is
// destroyed first, before the view, link and store it works on.
struct EditRig {
  explicit EditRig(int editClient = -1, int sourceClient = -1) : client(editClient), source(sourceClient) {}
  E& Open() {
    // client and source are handed over here and not in the constructor, so a test may still set
    // rig.client after building the rig.
    logic = std::make_unique<E>(view, link, *store, client, source);
    logic->Open();
    return *logic;
  }
  // Turns the offered texts back into type codes, in list order. Each entry is tried against 256
  // codes: a text that no code has adds nothing, and one that two codes share adds both, so either
  // case shows up as a difference from the expected list. at() throws when the choices were never
  // set.
  std::vector<int> TypeCodes() const {
    std::vector<int> codes;
    for (const std::string& text : view.choices.at(E::kClientType))
      for (int code = 0; code < 256; ++code)
        if (GetClientTypeName(code, true) == text) codes.push_back(code);
    return codes;
  }
  std::string Login(int number) { return WideFieldToUtf8(store->GetClientCredentials(number)->loginName); }

  std::unique_ptr<CConsoleStore> store = std::make_unique<CConsoleStore>();
  test::CFakeEditView view;
  test::CFakeConfigurationLink link;
  int client, source;
  std::unique_ptr<E> logic;
};

TEST(ClientConfigurationEditLogic, OffersTypesAndExternalNamesByTrunkingKind) {
  // The order is the dialog's and counts in the comparison; it isn't numeric, as 19 comes before
  // 12. Type 11 is not offered, which the test of a hidden type relies on.
  const std::vector<int> common = {10, 16, 17, 18, 19, 12, 13, 15, 20, 21, 22, 50, 52};
  const std::vector<int> sip = {100, 101, 102, 103, 104, 105, 106};
  struct Case {
    TrunkingKind trunking;
    std::vector<int> extra, extraSip;
    bool longShown, shortShown;
    int longLimit;
  };
  for (const Case& c : {Case{TrunkingKind::None, {}, {}, false, false, 20},
                        Case{TrunkingKind::Rts, {53}, {107}, true, true, 8},
                        Case{TrunkingKind::Delec, {54}, {}, true, false, 20}}) {
    SCOPED_TRACE(static_cast<int>(c.trunking));
    EditRig rig;
    rig.link.trunking = c.trunking;
    rig.Open();
    // The parts are the common types, the trunking's own, the SIP types, the trunking's own SIP
    // types, and 150 last. That makes 13 + 7 + 1 = 21 entries for None, 23 for Rts with 53 and
    // 107, and 22 for Delec with 54.
    std::vector<int> expected = common;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    expected.insert(expected.end(), sip.begin(), sip.end());
    expected.insert(expected.end(), c.extraSip.begin(), c.extraSip.end());
    expected.push_back(150);
    EXPECT_EQ(rig.TypeCodes(), expected);
    EXPECT_EQ(rig.view.SelectedChoice(E::kClientType), 0);
    EXPECT_EQ(rig.view.Shown(E::kExternalLong), c.longShown);
    EXPECT_EQ(rig.view.Shown(E::kExternalShort), c.shortShown);
    EXPECT_EQ(rig.view.Shown(E::kNoRemoteByUser), c.shortShown);
    // The limit is expected even where the field is hidden: None has 20 with the field not shown.
    EXPECT_EQ(rig.view.limits[E::kExternalLong], c.longLimit);
    // The link's telephone interface is off by default, and the function type stays hidden without
    // it, whatever the trunking.
    EXPECT_FALSE(rig.view.Shown(E::kFunctionType));
  }
}

TEST(ClientConfigurationEditLogic, EnableRulesFollowTheTypeAndTheLoginBoxes) {
  struct Case {
    const char* type;
    bool listenOnly, anonymous, partyLine, multiple;
  };
  // No two of these types share the same row of rules, so mixing up two of them fails at least one
  // line.
  for (const Case& c : {Case{"Orun Deskset: Windows Desktop", false, true, false, false},
                        Case{"Orun Portlink: Four-Wire Interface", true, true, true, true},
                        Case{"Orun Portlink: RTS Trunk", false, false, false, true},
                        Case{"SIP Device: Softphone", false, true, true, true}}) {
    SCOPED_TRACE(c.type);
    EditRig rig;
    // Rts trunking adds types to the list, and the ASSERT below needs each name in the table to be
    // on offer.
    rig.link.trunking = TrunkingKind::Rts;
    rig.Open();
    ASSERT_TRUE(rig.view.SelectType(E::kClientType, c.type));
    // Selecting in the fake only records the index, so the test has to report the change itself
    // for the enable rules to run again.
    rig.logic->OnControlChanged(E::kClientType);
    EXPECT_EQ(rig.view.Enabled(E::kListenOnlyName), c.listenOnly);
    EXPECT_EQ(rig.view.Enabled(E::kAnonymousLogin), c.anonymous);
    // No column of its own: it is expected to go with the anonymous login for all four types.
    EXPECT_EQ(rig.view.Enabled(E::kIfb), c.anonymous);
    EXPECT_EQ(rig.view.Enabled(E::kPartyLineOperation), c.partyLine);
    EXPECT_EQ(rig.view.Enabled(E::kMultiplePartyLines), c.multiple);
  }
  // A second rig, editing a stored client this time, because clearing the login fields shows only
  // when they hold something.
  EditRig rig;
  AddClient(*rig.store, 0, 10, "Desk", "desk");
  rig.client = 0;
  rig.Open();
  EXPECT_EQ(rig.view.GetText(E::kLoginName), "desk");
  EXPECT_EQ(rig.view.GetText(E::kPassword), "deskpw");  // the field masks it
  rig.view.SetCheck(E::kAnonymousLogin, true);
  rig.logic->OnControlChanged(E::kAnonymousLogin);
  rig.view.SetCheck(E::kDomainAuthentication, true);
  rig.logic->OnControlChanged(E::kDomainAuthentication);
  // Checked after both boxes are on, so this pins the combined result, two empty and disabled
  // fields, and not which box acts on which field.
  EXPECT_EQ(rig.view.GetText(E::kLoginName), "");
  EXPECT_EQ(rig.view.GetText(E::kPassword), "");
  EXPECT_FALSE(rig.view.Enabled(E::kLoginName));
  EXPECT_FALSE(rig.view.Enabled(E::kPassword));
}

TEST(ClientConfigurationEditLogic, ChecksOnOkStopAtTheFirstFailureWithItsFieldFocused) {
  // A null type leaves the Four-Wire type selected, which is set for each row before the texts.
  // The message is title and text as the fake view joins them.
  struct Case {
    const char* what;
    const char* login;
    const char* talk;
    const char* listen;
    const char* type;
    std::string message;
    int focus;
  };
  // Rows with a login and a name get past the two required checks and reach the later ones. "a b"
  // clashes because it is compared as "a_b", the login of client 0; "admin" is refused although no
  // client in the store has it.
  const Case cases[] = {
      {"no login", "", "Name", "", nullptr, std::string("Error: ") + E::kLoginNameRequired, E::kLoginName},
      {"no name", "x", "", "", nullptr, std::string("Error: ") + E::kTalkNameRequired, E::kTalkName},
      {"split function, type 52", "x", "Same", "Same", "Orun Portlink: 2-Way Radio Interface",
       std::string("Error: ") + E::kSplitFunction, E::kListenOnlyName},
      {"stored login taken", "a b", "New", "", nullptr, std::string("Error: ") + E::kLoginNameExists, E::kLoginName},
      {"the master's login", "admin", "New", "", nullptr, std::string("Error: ") + E::kLoginNameExists, E::kLoginName},
      {"a local name", "x", "Desk", "", nullptr, std::string("Error: ") + E::kTalkNameExists, E::kTalkName},
      {"a local listen-only name", "x", "New", "Wire Listen", "Orun Portlink: Four-Wire Interface",
       std::string("Error: ") + E::kListenOnlyNameExists, E::kListenOnlyName},
      // Names are compared as stored: a typed double quote is stored as a single one.
      {"a local name once stored", "x", "O\"Brien", "", nullptr, std::string("Error: ") + E::kTalkNameExists,
       E::kTalkName},
      {"a local listen-only name once stored", "x", "New", "O\"Brien", "Orun Portlink: Four-Wire Interface",
       std::string("Error: ") + E::kListenOnlyNameExists, E::kListenOnlyName},
      {"split function once stored", "x", "Say \"Hi\"", "Say 'Hi'", "Orun Portlink: 2-Way Radio Interface",
       std::string("Error: ") + E::kSplitFunction, E::kListenOnlyName},
  };
  // A fresh rig for each row keeps one row's messages and focus out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditRig rig;
    AddClient(*rig.store, 0, 10, "Desk", "a_b");
    const std::int16_t wire = AddClient(*rig.store, 1, 50, "Wire", "wire");
    (void)rig.store->SetSelectorNames(wire, kSelectorNameListenOnly, "Wire Listen");
    // This talk name also blocks a listen-only name: the row that types it there expects
    // kListenOnlyNameExists, though no client has it as its listen-only name.
    AddClient(*rig.store, 2, 10, "O'Brien", "obrien");
    rig.Open();
    // The listen-only name is typed while the type offers it; a type change keeps the text.
    ASSERT_TRUE(rig.view.SelectType(E::kClientType, "Orun Portlink: Four-Wire Interface"));
    rig.view.SetText(E::kLoginName, c.login);
    rig.view.SetText(E::kTalkName, c.talk);
    rig.view.SetText(E::kListenOnlyName, c.listen);
    if (c.type) {
      ASSERT_TRUE(rig.view.SelectType(E::kClientType, c.type));
    }
    // The texts and the type were set without OnControlChanged, so OnOk has to read the controls
    // itself. The split function rows depend on it seeing the new type.
    rig.logic->OnOk();
    // Comparing the whole list proves that one message was shown and no later check ran. An ended
    // of -1 means the dialog stayed open for a correction.
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(rig.view.focus, c.focus);
    EXPECT_EQ(rig.view.ended, -1);
    EXPECT_TRUE(rig.link.sent.empty());
  }
}

TEST(ClientConfigurationEditLogic, ANameOnlyRemoteSystemsCarryIsWarnedOnceThenSaved) {
  EditRig rig;
  // Two remote labels carry the same name, so the single message expected below shows that the
  // warning isn't repeated for each match.
  for (int i = 0; i < 2; ++i) {
    const std::int16_t remote = rig.store->InsertLabel(kSystemRts, 0, 0, i, 20000 + i);
    ASSERT_GE(remote, 0);
    (void)rig.store->SetSelectorNames(remote, kSelectorNameMain, "Far");
  }
  rig.Open();
  rig.view.SetText(E::kLoginName, "far");
  rig.view.SetText(E::kTalkName, "Far");
  rig.logic->OnOk();
  EXPECT_EQ(rig.view.messages, std::vector<std::string>{std::string("Warning: ") + E::kRemoteNameExists});
  EXPECT_EQ(rig.view.ended, 1);
  // Remote labels use up no local client number, so the first local client still gets index 0.
  EXPECT_EQ(rig.logic->ClientIndex(), 0);
  EXPECT_EQ(rig.store->GetLabelText(0, 1, false), "Far");
}

TEST(ClientConfigurationEditLogic, AddStoresCleanedNamesAndSendsCredentialsThenTheLabel) {
  EditRig rig;
  // With client 0 taken the new client gets index 1, which can't be mistaken for a zeroed byte in
  // the message.
  AddClient(*rig.store, 0, 10, "Desk", "desk");
  rig.Open();
  // In a login a blank becomes an underscore and a double quote a single one, so a b"c is stored
  // as a_b'c. The description below keeps its blank; only its quotes change.
  rig.view.SetText(E::kLoginName, "a b\"c");
  rig.view.SetText(E::kPassword, "p\"w");
  rig.view.SetText(E::kTalkName, "\"x\"");
  rig.view.SetText(E::kDescription, "say \"hi\"");
  rig.view.SetCheck(E::kStandardPrivilegesBox, true);
  rig.logic->OnOk();
  // On failure this prints the first message the dialog showed, and guards against there being
  // none.
  ASSERT_EQ(rig.view.ended, 1) << (rig.view.messages.empty() ? "" : rig.view.messages[0]);
  const int client = rig.logic->ClientIndex();
  ASSERT_EQ(client, 1);
  const std::int16_t label = rig.store->GetLabelId(kKindClient, client);
  EXPECT_EQ(rig.Login(client), "a_b'c");
  EXPECT_EQ(WideFieldToUtf8(rig.store->GetClientCredentials(client)->loginPassword), "p'w");
  EXPECT_EQ(rig.store->GetCredentialsCount(), 2);
  EXPECT_EQ(rig.store->GetLabelText(label, 1, false), "'x'");
  EXPECT_EQ(rig.store->GetDescription(label), "say 'hi'");

  // The credentials go first. The two messages address the client differently: the first has
  // parameter 0 and carries the index in its payload, the second names the label in its parameter.
  ASSERT_EQ(rig.link.SentIds(), (std::vector<int>{6034, 6012}));
  const test::SentConfigurationMessage& credentials = rig.link.sent[0];
  EXPECT_EQ(credentials.parameter, 0);
  // The sizes are asserted, not just expected, so the byte reads after them can't run past the
  // payload.
  ASSERT_EQ(credentials.payload.size(), 86u);
  EXPECT_EQ(credentials.payload[0], 1);  // the new index
  const test::SentConfigurationMessage& record = rig.link.sent[1];
  EXPECT_EQ(record.parameter, label);
  ASSERT_EQ(record.payload.size(), 300u);
  EXPECT_EQ(record.payload[5], 10);    // the first type
  EXPECT_EQ(record.payload[281], 2);   // standard privileges
  for (int at = 282; at < 288; ++at) EXPECT_EQ(record.payload[at], 0xFF) << at;  // no templates
  EXPECT_EQ(record.payload[292], 255); // no RTS function
  // The shift binds tighter than the or, so the bytes are joined low byte first: 0xFF | 0xFF << 8
  // = 0xFFFF.
  EXPECT_EQ(record.payload[290] | record.payload[291] << 8, 0xFFFF);
}

TEST(ClientConfigurationEditLogic, EditKeepsWhatTheDialogDoesNotShowAndOffersNoHiddenType) {
  EditRig rig(0);
  // Type 11 isn't among the offered ones, so the dialog falls back to the first entry and OK
  // stores that entry's type, 10. Saving thus changes the type of such a client even when nothing
  // was touched.
  const std::int16_t label = AddClient(*rig.store, 0, 11, "Mobile", "mob", kDiagnosticPrivileges);
  (void)rig.store->SetSelectorNames(label, kSelectorNameListenOnly, "Kept");
  rig.Open();
  EXPECT_EQ(rig.view.SelectedChoice(E::kClientType), 0);
  // The diagnostic level doesn't tick the standard box. With no box changed, OK keeps the stored
  // level instead of deriving a lower one from the empty box.
  EXPECT_FALSE(rig.view.IsChecked(E::kStandardPrivilegesBox));
  // The stored listen-only name is not shown for this type. OK must not take the empty field for a
  // deletion, as the check for "Kept" proves.
  EXPECT_EQ(rig.view.GetText(E::kListenOnlyName), "");
  rig.logic->OnOk();
  ASSERT_EQ(rig.view.ended, 1);
  EXPECT_EQ(rig.store->ClientTypeOf(0), 10);
  std::uint8_t privileges = 0;
  ASSERT_TRUE(rig.store->GetOverseerPrivileges(label, privileges));
  EXPECT_EQ(privileges, kDiagnosticPrivileges);
  EXPECT_EQ(rig.store->GetLabelText(label, kLabelTextListenOnly, false), "Kept");
  EXPECT_EQ(rig.Login(0), "mob");  // its own name is no clash

  // A box changed: the levels the dialog shows.
  EditRig again(0);
  // Starts from the same diagnostic level as above, so the new level can only come from the box.
  AddClient(*again.store, 0, 10, "Desk", "desk", kDiagnosticPrivileges);
  again.Open();
  again.view.SetCheck(E::kMasterPrivilegesBox, true);
  again.logic->OnOk();
  ASSERT_TRUE(again.store->GetOverseerPrivileges(0, privileges));
  EXPECT_EQ(privileges, kMasterPrivileges);
}

TEST(ClientConfigurationEditLogic, RtsFunctionOfASipClientWithAFourWireUnderTheTelephoneInterface) {
  struct Case {
    bool telephoneInterface, fourWire;
    bool shown, enabled;
  };
  // Showing the function type depends on the telephone interface alone; enabling it also needs the
  // linked Four-Wire client. The trace prints 3, 2 and 1 for the three cases.
  for (const Case& c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false}}) {
    SCOPED_TRACE(c.telephoneInterface * 2 + c.fourWire);
    EditRig rig(1);
    const std::int16_t wire = AddClient(*rig.store, 0, 50, "Wire", "wire");
    const std::int16_t sip = AddClient(*rig.store, 1, 100, "Phone", "phone");
    if (c.fourWire) (void)rig.store->SetLabelLink(sip, LabelLink::AssociatedFourwire, wire);
    (void)rig.store->SetRtsAlphaFunctionType(sip, 3);
    (void)rig.store->SetRtsAlphaFunctionIndex(sip, 6);
    rig.link.telephoneInterface = c.telephoneInterface;
    rig.Open();
    EXPECT_EQ(rig.view.Shown(E::kFunctionType), c.shown);
    EXPECT_EQ(rig.view.Enabled(E::kFunctionType), c.enabled);
    if (!c.enabled) continue;
    EXPECT_EQ(rig.view.labels[E::kExternalLongLabel], "External Alpha");
    EXPECT_FALSE(rig.view.Enabled(E::kExternalLong));
    EXPECT_EQ(rig.view.choices[E::kFunctionType].size(), 9u);
    EXPECT_EQ(rig.view.SelectedChoice(E::kFunctionType), 4);  // "(None)", then types 0-7
    // Both controls run one ahead of the store: type 3 is entry 4, index 6 is number 7. Saving
    // goes back the same way, so entry 2 gives type 1 and number 12 gives index 11.
    EXPECT_EQ(rig.view.GetText(E::kFunctionNumber), "7");
    rig.view.SelectChoice(E::kFunctionType, 2);
    rig.view.SetText(E::kFunctionNumber, "12");
    rig.logic->OnOk();
    std::uint16_t index = 0;
    std::uint8_t type = 0;
    ASSERT_TRUE(rig.store->GetRtsAlphaFunction(sip, index, type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(index, 11);
  }
}

TEST(ClientConfigurationEditLogic, BelowFullPrivilegesAMasterClientKeepsItsCredentials) {
  EditRig rig(0);
  rig.link.full = false;
  AddClient(*rig.store, 0, 10, "Boss", "boss", kMasterPrivileges);
  rig.Open();
  EXPECT_FALSE(rig.view.Enabled(E::kLoginName));
  EXPECT_FALSE(rig.view.Enabled(E::kPassword));
  EXPECT_FALSE(rig.view.Enabled(E::kMasterPrivilegesBox));
  rig.view.SetText(E::kDescription, "changed");
  rig.logic->OnOk();
  ASSERT_EQ(rig.view.ended, 1);
  // No 6034: credentials that couldn't be edited are not sent again, while the description still
  // goes out with the label.
  EXPECT_EQ(rig.link.SentIds(), std::vector<int>{6012});

  // Another client: an empty password (they arrive zeroed) keeps the stored one.
  EditRig other(0);
  other.link.full = false;
  AddClient(*other.store, 0, 10, "Desk", "desk");
  other.Open();
  // An empty field is read as "unchanged" here; writing it through would wipe the stored password.
  // The credentials message is sent all the same.
  other.view.SetText(E::kPassword, "");
  other.logic->OnOk();
  EXPECT_EQ(WideFieldToUtf8(other.store->GetClientCredentials(0)->loginPassword), "deskpw");
  EXPECT_EQ(other.link.SentIds(), (std::vector<int>{6034, 6012}));
}

TEST(ClientConfigurationEditLogic, NoFreeClientAVanishedLabelAndALostSessionWriteNothing) {
  EditRig full;
  // Labels alone are enough to take up the client numbers; these clients have no credentials.
  for (int i = 0; i < kMaxClients; ++i) ASSERT_GE(full.store->AllocateLabel(kKindClient, i), 0);
  full.Open();
  full.view.SetText(E::kLoginName, "x");
  full.view.SetText(E::kTalkName, "X");
  full.logic->OnOk();
  // This message comes under the add caption, not under "Error" as the field checks do, and the
  // dialog stays open.
  EXPECT_EQ(full.view.messages, std::vector<std::string>{std::string(E::kAddCaption) + ": " + E::kUnableToAdd});
  EXPECT_EQ(full.view.ended, -1);
  EXPECT_TRUE(full.link.sent.empty());

  EditRig vanished(0);
  const std::int16_t label = AddClient(*vanished.store, 0, 10, "Desk", "desk");
  vanished.Open();
  // The label goes while the dialog is open. OK then writes nothing, shows no message and doesn't
  // close.
  ASSERT_TRUE(vanished.store->DeleteLabel(label));
  vanished.logic->OnOk();
  EXPECT_EQ(vanished.view.ended, -1);
  EXPECT_TRUE(vanished.view.messages.empty());
  EXPECT_TRUE(vanished.link.sent.empty());

  // A tick during a live session changes nothing; only after the login is lost does the next one
  // close the dialog, with the result of a cancel.
  vanished.logic->OnTimer(E::kConnectionTimer);
  EXPECT_EQ(vanished.view.ended, -1);
  vanished.link.loggedIn = false;
  vanished.logic->OnTimer(E::kConnectionTimer);
  EXPECT_EQ(vanished.view.ended, 0);
}

TEST(ClientConfigurationEditLogic, DuplicateAsksForTheSourceFirstAndSendsItsRecordsForTheNewClient) {
  struct Case {
    int sourceType, newTypeIndex;  // -1 keeps the source's type
    std::vector<int> after;
  };
  // The second source has SIP options of 550 bytes where a panel's have 250, so 2004 is left out
  // and the audio settings and selectors follow the label directly.
  for (const Case& c : {Case{10, -1, {6034, 6012, 2004, 2006, 2001}},
                        // A SIP source duplicated as a panel: the options stay the panel's.
                        Case{102, 0, {6034, 6012, 2006, 2001}}}) {
    SCOPED_TRACE(c.sourceType);
    EditRig rig(-1, 0);
    const std::int16_t source = AddClient(*rig.store, 0, c.sourceType, "Src", "src");
    (void)rig.store->SetAudioSettingsTemplate(source, source);
    rig.Open();
    // The fake link lists requests among the sent messages too, so these three ids are the
    // questions about the source.
    EXPECT_EQ(rig.link.SentIds(), (std::vector<int>{6015, 6009, 6006}));
    EXPECT_TRUE(rig.logic->IsWaitingForSource());
    // The replies reach the store before their requests complete.
    std::vector<std::uint8_t> options(c.sourceType >= 100 ? 550 : 250, 7);
    std::vector<std::uint8_t> audio(50, 9);
    std::vector<std::uint8_t> selectors(28, 0);
    ASSERT_TRUE(rig.store->SetClientOptions(0, options.data(), options.size()));
    ASSERT_TRUE(rig.store->SetAudioSettings(0, audio.data(), audio.size()));
    ASSERT_TRUE(rig.store->SetSelectorBlock(0, selectors.data(), selectors.size()));
    // A reply carries only its id here, so what the new client receives later has to come from the
    // blocks put into the store above.
    for (const auto& asked : rig.link.asked) {
      EXPECT_EQ(asked.parameter, 0);
      EXPECT_EQ(asked.key, 0);
      ConsoleMessage reply;
      reply.id = static_cast<std::uint16_t>(asked.replyId);
      asked.done(&reply);
    }
    EXPECT_FALSE(rig.logic->IsWaitingForSource());
    EXPECT_EQ(rig.view.GetText(E::kTalkName), "Src");
    rig.view.SetText(E::kTalkName, "Copy");
    rig.logic->OnOk();
    // The login was filled in from the source as well, so changing the name alone still clashes
    // with "src".
    ASSERT_EQ(rig.view.messages, std::vector<std::string>{std::string("Error: ") + E::kLoginNameExists});
    rig.view.SetText(E::kLoginName, "copy");
    if (c.newTypeIndex >= 0) rig.view.SelectChoice(E::kClientType, c.newTypeIndex);
    // Drops the three requests, so that sent[0] below is the credentials message.
    rig.link.sent.clear();
    rig.logic->OnOk();
    ASSERT_EQ(rig.view.ended, 1);
    EXPECT_EQ(rig.link.SentIds(), c.after);
    // From the third message on, the parameter is the new client's number.
    for (std::size_t i = 2; i < rig.link.sent.size(); ++i) EXPECT_EQ(rig.link.sent[i].parameter, 1);
    EXPECT_EQ(rig.link.sent[2].payload.size(), c.after[2] == 2004 ? 250u : 50u);
    // The source is its own audio template, so the copy is expected to link to the source and not
    // to itself.
    std::int16_t linked = -1;
    ASSERT_TRUE(rig.store->GetAudioSettingsTemplate(1, linked));
    EXPECT_EQ(linked, source);
  }

  EditRig silent(-1, 0);
  AddClient(*silent.store, 0, 10, "Src", "src");
  silent.Open();
  // One request completed without a reply is enough: the dialog reports it and closes, with the
  // other two still open.
  silent.link.asked[1].done(nullptr);
  EXPECT_EQ(silent.view.messages, std::vector<std::string>{std::string("Error: ") + E::kNoSourceReply});
  EXPECT_EQ(silent.view.ended, 0);
}

}  // namespace
}  // namespace orun
