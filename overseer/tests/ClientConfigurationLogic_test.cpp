// The client list's logic on a real console store, with the window, the
// session link and the settings windows recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/records/RecordFields.h"
#include "overseer/CClientConfigurationLogic.h"
#include "overseer/CConsoleStore.h"
#include "overseer/tests/ClientConfigurationFakes.h"

namespace orun {
namespace {

using ConfigurationLogic = CClientConfigurationLogic;

// One client list on one store. Clients are added and facts set before Open; changes made to the
// store later reach the rows through the logic's own actions. The logic is the last member and so
// is destroyed before the store, view, link and dialogs it uses.
struct ListRig {
  std::int16_t Add(int number, int type, const char* name, const char* login = "") {
    const std::int16_t label = store->AllocateLabel(kKindClient, number);
    (void)store->SetClientType(label, static_cast<std::uint8_t>(type));
    (void)store->SetSelectorNames(label, kSelectorNameMain, name);
    tagClientCredentials credentials{};
    credentials.index = static_cast<std::int16_t>(number);
    SetWideField(credentials.loginName, login);
    // The same password for each client, so a column that showed it would differ from the hidden
    // text at once.
    SetWideField(credentials.loginPassword, "secret");
    (void)store->SetClientCredentials(number, &credentials, sizeof credentials);
    return label;
  }
  ConfigurationLogic& Open() {
    logic = std::make_unique<ConfigurationLogic>(view, link, *store, dialogs);
    logic->Open();
    return *logic;
  }
  // Reads the cells in the current row order, so one comparison checks both the contents and the
  // sorting.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (int row = 0; row < logic->RowCount(); ++row) cells.push_back(logic->CellText(row, column));
    return cells;
  }
  // The selection has to be in place first, as the logic asks the view for it during OnClick.
  void Click(std::vector<int> rows) {
    view.selection = std::move(rows);
    logic->OnClick();
  }
  // Rows move when the list is sorted, so tests that mean a client look up its row; -1 when it has
  // none.
  int RowOf(int client) const {
    for (int row = 0; row < logic->RowCount(); ++row)
      if (logic->ClientOfRow(row) == client) return row;
    return -1;
  }
  std::int16_t Template(int client, LabelLink kind) const {
    // -2 is no label and not the -1 of a missing link, so a lookup that leaves id alone can't pass
    // for "not linked". The client number serves as the label id here.
    std::int16_t id = -2;
    (void)store->GetLabelLink(client, kind, id);
    return id;
  }

  std::unique_ptr<CConsoleStore> store = std::make_unique<CConsoleStore>();
  test::CFakeListView view;
  test::CFakeConfigurationLink link;
  test::CFakeDialogOpener dialogs;
  std::unique_ptr<ConfigurationLogic> logic;
};

TEST(ClientConfigurationLogic, CellsAndColumnsFollowTypeTrunkingAndTelephoneInterface) {
  ListRig rig;
  const std::int16_t desk = rig.Add(0, 10, "Desk", "desk");
  // The second client gets nearly all the stored extras, so the columns below show a set and an
  // unset value side by side.
  const std::int16_t wire = rig.Add(1, 50, "Wire", "wire");
  (void)rig.store->SetPartyLineOperation(wire, true);
  (void)rig.store->SetSelectorNames(wire, kSelectorNameListenOnly, "Wire L");
  (void)rig.store->SetExternalNameLong(wire, "WIRE");
  (void)rig.store->SetRtsAlphaFunctionType(wire, 2);
  (void)rig.store->SetRtsAlphaFunctionIndex(wire, 4);
  (void)rig.store->SetSelectorAssignmentRestriction(desk, 2, true);
  (void)rig.store->SetAudioSettingsTemplate(wire, desk);
  rig.link.full = true;
  rig.Open();
  // Sorted by kind: the panel first.
  EXPECT_EQ(rig.Column(0), (std::vector<std::string>{"DSK", "PTX"}));
  EXPECT_EQ(rig.Column(1), (std::vector<std::string>{"Windows Desktop", "Four-Wire Interface"}));
  EXPECT_EQ(rig.Column(3), (std::vector<std::string>{"", "Wire L"}));
  EXPECT_EQ(rig.Column(4), (std::vector<std::string>{"desk", "wire"}));
  EXPECT_EQ(rig.Column(5), (std::vector<std::string>{kHiddenPassword, kHiddenPassword}));  // full privileges too
  // "-" marks a setting that the type doesn't have, as opposed to "No", which is a setting turned
  // off: column 9 has one of each.
  EXPECT_EQ(rig.Column(7), (std::vector<std::string>{"-", "Yes"}));
  EXPECT_EQ(rig.Column(8), (std::vector<std::string>{"Yes", "Yes"}));
  EXPECT_EQ(rig.Column(9), (std::vector<std::string>{"-", "No"}));
  EXPECT_EQ(rig.Column(13), (std::vector<std::string>{"Yes", "No"}));
  // The cell is the client's number plus one: clients 0 and 1 show as 1 and 2.
  EXPECT_EQ(rig.Column(14), (std::vector<std::string>{"1", "2"}));
  // A client without a template shows a single blank, not an empty text.
  EXPECT_EQ(rig.Column(16), (std::vector<std::string>{" ", "Desk"}));
  EXPECT_EQ(rig.Column(11), (std::vector<std::string>{"Desk", "WIRE"}));  // names generated where none is stored
  // Hidden columns a row needs are shown; the others stay hidden.
  EXPECT_EQ(rig.view.widths[3], 98);
  // The party-line client makes column 7 appear. Column 8 has the same "Yes" in both rows and
  // stays at width 0; a client with its latch disabled brings it up in a later test.
  EXPECT_EQ(rig.view.widths[7], 40);
  EXPECT_EQ(rig.view.widths[8], 0);
  EXPECT_EQ(rig.view.widths[15], 0);
  EXPECT_EQ(rig.view.widths[16], 98);

  struct Case {
    TrunkingKind trunking;
    bool telephone;
    std::vector<std::string> headers;
    std::vector<int> widths;
    int sortColumn;
  };
  // The headers and widths are those of columns 11 to 14. The telephone interface turns "Idx" into
  // "Port" and makes column 14 the first sort column instead of 0. The restriction column is shown
  // for Rts although neither client has a restriction, so that width follows from the link's facts
  // and not from the rows.
  for (const Case& c : {Case{TrunkingKind::Rts, true, {"Ext Alpha (8U)", "Ext Alpha (4)", "Restrict", "Port"},
                             {98, 98, 61, 35}, 14},
                        Case{TrunkingKind::None, true, {"RTS Alpha", "Ext Name (Short)", "Restrict", "Port"},
                             {98, 0, 0, 35}, 14},
                        Case{TrunkingKind::Delec, false, {"Ext Name", "Ext Name (Short)", "Restrict", "Idx"},
                             {98, 0, 0, 35}, 0},
                        Case{TrunkingKind::None, false, {"Ext Name (Long)", "Ext Name (Short)", "Restrict", "Idx"},
                             {0, 0, 0, 0}, 0}}) {
    // A fresh rig for each case, since the facts have to be set before Open.
    ListRig facts;
    facts.Add(0, 10, "Desk");
    // This client has a stored external name and an RTS function, the panel has neither. That is
    // why the panel's cell in column 11 is empty with the telephone interface and holds a
    // generated name without it.
    const std::int16_t sip = facts.Add(1, 102, "Soft");
    (void)facts.store->SetExternalNameLong(sip, "SOFT");
    (void)facts.store->SetRtsAlphaFunctionType(sip, 1);
    (void)facts.store->SetRtsAlphaFunctionIndex(sip, 0);
    facts.link.trunking = c.trunking;
    facts.link.telephoneInterface = c.telephone;
    facts.Open();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(facts.view.headers[11 + i], c.headers[i]);
      EXPECT_EQ(facts.view.widths[11 + i], c.widths[i]);
    }
    EXPECT_EQ(facts.logic->SortColumn(), c.sortColumn);
    // With the telephone interface column 11 shows only a stored name of a client with an RTS function.
    EXPECT_EQ(facts.Column(11), c.telephone ? (std::vector<std::string>{"", "SOFT"})
                                            : (std::vector<std::string>{"Desk", "SOFT"}));
  }
}

TEST(ClientConfigurationLogic, HeaderClicksSortAndASecondClickReverses) {
  ListRig rig;
  // Two clients share a login, which makes the sort by login fall back on the names. Their numbers
  // are in neither name order nor kind order, so each sort gives a result of its own.
  rig.Add(0, 102, "bravo", "same");
  rig.Add(1, 10, "Alpha", "same");
  rig.Add(2, 50, "charlie", "Able");
  (void)rig.store->SetLatchDisable(rig.store->GetLabelId(kKindClient, 0), true);
  rig.Open();
  // A lambda, so the rows are read anew after each click.
  const auto names = [&] { return rig.Column(2); };
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "charlie", "bravo"}));  // kind
  struct Step {
    int column;
    std::vector<std::string> order;
  };
  // The steps build on each other, so their order matters. The second click on 2 or 14 reverses
  // only because that column was already sorted. In step 8 charlie and Alpha tie and keep the
  // order the login sort left. Column 1 goes by kind and not by its text: "Windows Desktop" comes
  // before "Four-Wire Interface".
  for (const Step& step : {Step{2, {"Alpha", "bravo", "charlie"}}, Step{2, {"charlie", "bravo", "Alpha"}},
                           Step{4, {"charlie", "Alpha", "bravo"}},  // logins, then names
                           Step{8, {"charlie", "Alpha", "bravo"}},  // latch disabled last
                           Step{14, {"bravo", "Alpha", "charlie"}}, Step{14, {"charlie", "Alpha", "bravo"}},
                           Step{1, {"Alpha", "charlie", "bravo"}}}) {
    SCOPED_TRACE(step.column);
    // Client 1 is selected again before each step, at whatever row it has by then. Sorting by name
    // puts it in row 0, and the reversed sort in row 2, so the selection has to move.
    rig.Click({rig.RowOf(1)});
    rig.logic->OnColumnClick(step.column);
    EXPECT_EQ(names(), step.order);
    // The current client's row follows it.
    EXPECT_EQ(rig.view.selection, std::vector<int>{rig.RowOf(1)});
  }
}

TEST(ClientConfigurationLogic, ButtonsFollowTheSelection) {
  ListRig rig;
  const std::int16_t a = rig.Add(0, 10, "A");
  const std::int16_t b = rig.Add(1, 50, "B");
  (void)rig.store->SetPartyLineOperation(b, true);
  (void)rig.store->SetAudioSettingsTemplate(b, a);
  // Sorted by kind, A is row 0 and B is row 1, the row numbers used in the cases.
  rig.Open();
  struct Case {
    std::vector<int> rows;
    std::vector<int> enabled;
  };
  // The full set of buttons, so a case can also check that those it doesn't list are off.
  const std::vector<int> all = {ConfigurationLogic::kAdd,
                                ConfigurationLogic::kEdit,
                                ConfigurationLogic::kDelete,
                                ConfigurationLogic::kDuplicate,
                                ConfigurationLogic::kOptions,
                                ConfigurationLogic::kAudioSettings,
                                ConfigurationLogic::kSelectorAssignments,
                                ConfigurationLogic::kLinkSelectorAssignments,
                                ConfigurationLogic::kLinkAudioSettings,
                                ConfigurationLogic::kLinkOptions,
                                ConfigurationLogic::kUnlinkSelectorAssignments,
                                ConfigurationLogic::kUnlinkAudioSettings,
                                ConfigurationLogic::kUnlinkOptions};
  // With no row only Add works. One row turns on the single-client buttons; A has no template, so
  // it gets no unlink button. Two rows leave just the link and unlink buttons, and even Add goes
  // off.
  for (const Case& c : {Case{{}, {ConfigurationLogic::kAdd}},
                        Case{{0},
                             {ConfigurationLogic::kAdd, ConfigurationLogic::kEdit, ConfigurationLogic::kDelete,
                              ConfigurationLogic::kDuplicate, ConfigurationLogic::kOptions,
                              ConfigurationLogic::kAudioSettings, ConfigurationLogic::kSelectorAssignments}},
                        // Party-line operation: no selector assignments; its audio template can be unlinked.
                        Case{{1},
                             {ConfigurationLogic::kAdd, ConfigurationLogic::kEdit, ConfigurationLogic::kDelete,
                              ConfigurationLogic::kDuplicate, ConfigurationLogic::kOptions,
                              ConfigurationLogic::kAudioSettings, ConfigurationLogic::kUnlinkAudioSettings}},
                        Case{{0, 1},
                             {ConfigurationLogic::kLinkSelectorAssignments, ConfigurationLogic::kLinkAudioSettings,
                              ConfigurationLogic::kLinkOptions, ConfigurationLogic::kUnlinkSelectorAssignments,
                              ConfigurationLogic::kUnlinkAudioSettings, ConfigurationLogic::kUnlinkOptions}}}) {
    SCOPED_TRACE(c.rows.size());
    rig.Click(c.rows);
    // Compares each button both ways: a listed one must be on and an unlisted one off.
    for (int id : all)
      EXPECT_EQ(rig.view.buttons[id], std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end()) << id;
  }
  // Crossbar deletes labels for the master's privileges only.
  rig.link.full = false;
  // The buttons are worked out on a click, so the changed privilege needs a new one to show.
  rig.Click({0});
  EXPECT_FALSE(rig.view.buttons[ConfigurationLogic::kDelete]);
  EXPECT_TRUE(rig.view.buttons[ConfigurationLogic::kEdit]);
}

TEST(ClientConfigurationLogic, AddEditAndDuplicateGoThroughTheEditDialog) {
  ListRig rig;
  rig.Add(0, 10, "Zulu");
  rig.Open();
  // Plays the edit dialog: it changes the store as the dialog would and returns the client's
  // number, which the logic uses to pick the current row.
  rig.view.edit = [&](int client, int) {
    if (client >= 0) {
      (void)rig.store->SetSelectorNames(client, kSelectorNameMain, "Edited");
      return client;
    }
    // Reached for Add and for Duplicate, as both pass -1 as the client. The number is part of the
    // name, so the new rows can be told apart.
    const std::int16_t label = rig.store->AddLocalLabel(kKindClient);
    std::int16_t number = -1;
    (void)rig.store->GetLabelNumber(label, number);
    (void)rig.store->SetClientType(label, 10);
    (void)rig.store->SetSelectorNames(label, kSelectorNameMain, "Alpha" + std::to_string(number));
    (void)rig.store->SetLatchDisable(label, true);
    return static_cast<int>(number);
  };
  rig.logic->OnButton(ConfigurationLogic::kAdd);
  EXPECT_EQ(rig.logic->CurrentClient(), 1);
  EXPECT_EQ(rig.Column(2), (std::vector<std::string>{"Alpha1", "Zulu"}));
  // Both clients are of the same kind, so the name decides, and the new client lands above the old
  // one.
  EXPECT_EQ(rig.view.selection, std::vector<int>{0});
  EXPECT_EQ(rig.view.widths[8], 61);  // the new row needs it
  // Row 1 is Zulu, client 0, and the double click also makes it the current client.
  rig.logic->OnDoubleClick(1);
  EXPECT_EQ(rig.Column(2), (std::vector<std::string>{"Alpha1", "Edited"}));
  // Takes the current client as its source, hence the pair {-1, 0}: no client to edit, and 0 to
  // copy.
  rig.logic->OnButton(ConfigurationLogic::kDuplicate);
  EXPECT_EQ(rig.view.edits, (std::vector<std::pair<int, int>>{{-1, -1}, {0, -1}, {-1, 0}}));
  EXPECT_EQ(rig.logic->CurrentClient(), 2);
  EXPECT_EQ(rig.logic->RowCount(), 3);
  rig.logic->OnDoubleClick(-1);  // beside the rows
  EXPECT_EQ(rig.view.edits.size(), 3u);
}

TEST(ClientConfigurationLogic, DeletingATemplateUnlinksItsClientsBeforeTheDelete) {
  ListRig rig;
  const std::int16_t base = rig.Add(0, 10, "Base");
  const std::int16_t one = rig.Add(1, 10, "One");
  const std::int16_t two = rig.Add(2, 10, "Two");
  rig.Add(3, 10, "Three");
  // Base is its own template and that of One and Two, for both kinds of settings. Three has no
  // link and must be left alone.
  for (std::int16_t label : {base, one, two}) {
    (void)rig.store->SetAudioSettingsTemplate(label, base);
    (void)rig.store->SetClientOptionsTemplate(label, base);
  }
  rig.Open();
  // The refusal comes first: the question is asked, but nothing is sent.
  rig.view.yes = false;
  rig.Click({0});
  rig.logic->OnButton(ConfigurationLogic::kDelete);
  EXPECT_EQ(rig.view.questions, std::vector<std::string>{std::string(ConfigurationLogic::kDeleteCaption) + ": " +
                                                         ConfigurationLogic::kDeleteQuestion});
  EXPECT_TRUE(rig.link.sent.empty());
  rig.view.yes = true;
  rig.logic->OnButton(ConfigurationLogic::kDelete);
  // One label message for each linked client, though each loses two links, and the delete comes
  // last. Otherwise One and Two would for a time point at a label that is gone.
  ASSERT_EQ(rig.link.SentIds(), (std::vector<int>{6012, 6012, 6014}));
  EXPECT_EQ(rig.link.sent[0].parameter, one);
  EXPECT_EQ(rig.link.sent[1].parameter, two);
  EXPECT_EQ(rig.link.sent[2].parameter, base);
  EXPECT_EQ(rig.Template(1, LabelLink::AudioSettingsTemplate), -1);
  EXPECT_EQ(rig.Template(2, LabelLink::ClientOptionsTemplate), -1);
  EXPECT_EQ(rig.store->GetLabelRecord(base), nullptr);
  EXPECT_EQ(rig.Column(2), (std::vector<std::string>{"One", "Three", "Two"}));
  EXPECT_EQ(rig.logic->CurrentClient(), 1);  // the row now at its place

  // The last row: no current client, every button needing one disabled.
  rig.Click({2});
  rig.logic->OnButton(ConfigurationLogic::kDelete);
  EXPECT_EQ(rig.logic->CurrentClient(), -1);
  EXPECT_TRUE(rig.view.selection.empty());
  EXPECT_FALSE(rig.view.buttons[ConfigurationLogic::kEdit]);
  EXPECT_FALSE(rig.view.buttons[ConfigurationLogic::kDelete]);
  EXPECT_TRUE(rig.view.buttons[ConfigurationLogic::kAdd]);
}

TEST(ClientConfigurationLogic, LinkAndUnlinkMoveATemplatesClientsWithIt) {
  ListRig rig;
  const std::int16_t a = rig.Add(0, 10, "A");
  const std::int16_t b = rig.Add(1, 10, "B");
  const std::int16_t c = rig.Add(2, 10, "C");
  const std::int16_t d = rig.Add(3, 10, "D");
  rig.Open();
  // A click on one row sets the source of a link. The click on two rows after it leaves that
  // source as it is, so B and C are linked to A.
  rig.Click({0});  // the link source
  rig.Click({1, 2});
  rig.logic->OnButton(ConfigurationLogic::kLinkOptions);
  EXPECT_EQ(rig.Template(1, LabelLink::ClientOptionsTemplate), a);
  EXPECT_EQ(rig.Template(2, LabelLink::ClientOptionsTemplate), a);
  // Linking others to A doesn't make A its own template; that takes the extra step below.
  EXPECT_EQ(rig.Template(0, LabelLink::ClientOptionsTemplate), -1);
  EXPECT_EQ(rig.view.widths[17], 98);
  // Linking the template itself to D's: A becomes a template first, then moves with its clients.
  rig.Click({0, 0});
  rig.logic->OnButton(ConfigurationLogic::kLinkOptions);  // A to itself: a template
  rig.link.sent.clear();
  rig.Click({3});
  // D was clicked alone just before, so it is the source now, and A is one of the rows to be
  // linked to it.
  rig.Click({0, 3});
  rig.logic->OnButton(ConfigurationLogic::kLinkOptions);
  // B and C were not selected, yet they follow A to D, since clients have to point at the template
  // itself and not at one that is linked elsewhere.
  for (int client : {0, 1, 2, 3}) EXPECT_EQ(rig.Template(client, LabelLink::ClientOptionsTemplate), d) << client;
  // A's two clients, A, then D itself (no template before: no cascade).
  std::vector<int> parameters;
  for (const auto& m : rig.link.sent) parameters.push_back(m.parameter);
  EXPECT_EQ(parameters, (std::vector<int>{b, c, a, d}));
  // Only the two selected clients lose their link; A keeps its own to D.
  rig.Click({1, 2});
  rig.logic->OnButton(ConfigurationLogic::kUnlinkOptions);
  EXPECT_EQ(rig.Template(1, LabelLink::ClientOptionsTemplate), -1);
  EXPECT_EQ(rig.Template(2, LabelLink::ClientOptionsTemplate), -1);
  EXPECT_EQ(rig.Template(0, LabelLink::ClientOptionsTemplate), d);
}

TEST(ClientConfigurationLogic, ALinkedClientsSettingsAskFirst) {
  ListRig rig;
  const std::int16_t base = rig.Add(0, 10, "Base");
  const std::int16_t sip = rig.Add(1, 102, "Soft");
  (void)rig.store->SetClientOptionsTemplate(sip, base);
  (void)rig.store->SetAudioSettingsTemplate(base, base);
  rig.Open();
  // Row and client number may differ after sorting, so the row is looked up.
  rig.Click({rig.RowOf(0)});
  rig.logic->OnButton(ConfigurationLogic::kAudioSettings);  // a template itself: no question
  rig.logic->OnButton(ConfigurationLogic::kSelectorAssignments);
  EXPECT_EQ(rig.view.queries, 0);
  // The selectors are opened with the label id as well as the client number; the other settings
  // take the number alone.
  EXPECT_EQ(rig.dialogs.opened, (std::vector<std::string>{"audio 0", "selectors 0 " + std::to_string(base)}));

  rig.dialogs.opened.clear();
  rig.Click({rig.RowOf(1)});
  struct Case {
    TemplateQueryAnswer answer;
    bool ok;
    std::vector<std::string> opened;
    std::int16_t templateAfter;
    std::vector<int> sent;
  };
  // The layout value 1 belongs to the SIP client, so choosing Template opens client 0 with 1. An
  // ok of false stands for a cancelled settings window. In the Template case that sends nothing,
  // as no link was changed; in the last case the link was already removed and has to be put back.
  for (const Case& c : {Case{TemplateQueryAnswer::Cancel, true, {}, base, {}},
                        // The template's own settings, in the layout of the client selected.
                        Case{TemplateQueryAnswer::Template, false, {"options 0 1"}, base, {}},
                        Case{TemplateQueryAnswer::Unlink, true, {"options 1 1"}, -1, {6012}},
                        // Unlinked, then Cancel: the restored link goes to the server again.
                        Case{TemplateQueryAnswer::Unlink, false, {"options 1 1"}, base, {6012, 6012}}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    (void)rig.store->SetClientOptionsTemplate(sip, base);
    // The link is set again above, because the Unlink case removes it and the case after it needs
    // it.
    rig.view.answer = c.answer;
    rig.dialogs.ok = c.ok;
    rig.dialogs.opened.clear();
    rig.link.sent.clear();
    rig.logic->OnButton(ConfigurationLogic::kOptions);
    EXPECT_EQ(rig.dialogs.opened, c.opened);
    EXPECT_EQ(rig.Template(1, LabelLink::ClientOptionsTemplate), c.templateAfter);
    EXPECT_EQ(rig.link.SentIds(), c.sent);
  }
}

TEST(ClientConfigurationLogic, AVanishedClientShowsTheFallbacksAndALostSessionCloses) {
  ListRig rig;
  const std::int16_t gone = rig.Add(0, 10, "Gone");
  rig.Open();
  // The store loses the label behind the logic's back. The row is still there, and its cells are
  // read from the store when asked for, so each one needs a text for a missing label.
  ASSERT_TRUE(rig.store->DeleteLabel(gone));
  EXPECT_EQ(rig.logic->CellText(0, 1), "INVALID LABEL TYPE");
  EXPECT_EQ(rig.logic->CellText(0, 3), "NO LABEL");
  EXPECT_EQ(rig.logic->CellText(0, 6), "<Invalid>");
  rig.logic->OnTimer(ConfigurationLogic::kConnectionTimer);
  EXPECT_EQ(rig.view.ended, 0);
  rig.link.loggedIn = false;
  // Two ticks after the session is lost, but the fake counts one EndDialog: the second tick must
  // not close the window again.
  rig.logic->OnTimer(ConfigurationLogic::kConnectionTimer);
  rig.logic->OnTimer(ConfigurationLogic::kConnectionTimer);
  EXPECT_EQ(rig.view.ended, 1);
}

}  // namespace
}  // namespace orun
