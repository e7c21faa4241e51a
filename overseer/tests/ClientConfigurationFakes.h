/*
 * Lets the tests drive the logic without windows or a network. The logic calls the fakes through
 * their interfaces; they keep what they are given in public members and answer from those members,
 * so a test sets facts before a step and compares them after it. No fake calls back into the logic
 * by itself: control changes, clicks and replies are passed on by the test. The records pile up
 * over a fake's life, so a test that looks at a later step alone clears the lists first.
 */
#pragma once
// The client configuration windows' collaborators, recorded: the session
// link (sends and requests, with facts the test sets), the edit dialog's
// controls, the list window and the settings windows it opens.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/CConsoleSession.h"
#include "overseer/IClientConfigurationEditView.h"
#include "overseer/IClientConfigurationLink.h"
#include "overseer/IClientConfigurationView.h"
#include "overseer/IClientDialogOpener.h"

namespace orun::test {

struct SentConfigurationMessage {
  MessageId id;
  std::uint16_t parameter;
  std::vector<std::uint8_t> payload;
};

struct CFakeConfigurationLink final : IClientConfigurationLink {
  struct Asked {
    MessageId id, replyId;
    std::uint16_t parameter;
    int key;
    CReplyRouter::Completion done;
  };
  bool IsLoggedIn() const override { return loggedIn; }
  bool HasFullPrivileges() const override { return full; }
  TrunkingKind GetTrunkingKind() const override { return trunking; }
  bool HasTelephoneInterface() const override { return telephoneInterface; }
  // The bytes are copied, since the caller's buffer need not outlive the call. Sending never fails
  // here.
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    sent.push_back({id, parameter, std::vector<std::uint8_t>(bytes, bytes + length)});
    return true;
  }
  // The completion is kept, not run: a test finishes the request by calling asked[i].done, with
  // nullptr for a missing reply. The request also goes into sent with an empty payload, so one
  // list holds the order of sends and requests.
  bool Request(CReplyRouter::Owner, MessageId id, std::uint16_t parameter, MessageId replyId, int key,
               CReplyRouter::Completion done) override {
    asked.push_back({id, replyId, parameter, key, std::move(done)});
    sent.push_back({id, parameter, {}});
    return true;
  }
  // Only counts; the completions already in asked are kept and can still be called.
  void CancelRequests(CReplyRouter::Owner) override { ++cancels; }
  std::vector<int> SentIds() const {
    std::vector<int> ids;
    for (const SentConfigurationMessage& m : sent) ids.push_back(static_cast<int>(m.id));
    return ids;
  }

  bool loggedIn = true, full = true, telephoneInterface = false;
  TrunkingKind trunking = TrunkingKind::None;
  std::vector<SentConfigurationMessage> sent;
  std::vector<Asked> asked;
  int cancels = 0;
};

struct CFakeEditView final : IClientConfigurationEditView {
  void SetLabel(int id, std::string_view text) override { labels[id] = text; }
  void ShowControl(int id, bool on) override { shown[id] = on; }
  void EnableControl(int id, bool on) override { enabled[id] = on; }
  void SetLimit(int id, int n) override { limits[id] = n; }
  void SetText(int id, std::string_view text) override { texts[id] = text; }
  // A control that was never set reads as empty. find is used because operator[] would insert an
  // entry and isn't const.
  std::string GetText(int id) const override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetCheck(int id, bool on) override { checks[id] = on; }
  bool IsChecked(int id) const override {
    const auto it = checks.find(id);
    return it != checks.end() && it->second;
  }
  // New choices reset the selection to -1, so an entry has to be selected after the list is
  // filled, not before.
  void SetChoices(int id, const std::vector<std::string>& items) override { choices[id] = items, selected[id] = -1; }
  void SelectChoice(int id, int index) override { selected[id] = index; }
  int SelectedChoice(int id) const override {
    const auto it = selected.find(id);
    return it == selected.end() ? -1 : it->second;
  }
  // Tests compare the joined form, such as "Error: " and the text; the icon is not recorded.
  void ShowMessage(std::string_view text, std::string_view title, EditMessageIcon) override {
    messages.push_back(std::string(title) + ": " + std::string(text));
  }
  void FocusControl(int id) override { focus = id; }
  // OK gives 1 and cancel 0, while the initial -1 tells a dialog that is still open from a
  // cancelled one.
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }
  // Selects the type entry whose text is `name`; false when none has it.
  bool SelectType(int id, std::string_view name) {
    // Indexing adds an empty list for an unknown id, so the search then finds nothing and returns
    // false.
    for (std::size_t i = 0; i < choices[id].size(); ++i)
      if (choices[id][i] == name) return selected[id] = static_cast<int>(i), true;
    return false;
  }
  // A control the logic never touched counts as enabled, and as shown in Shown, so a true result
  // alone doesn't prove that the logic set it.
  bool Enabled(int id) const {
    const auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }
  bool Shown(int id) const {
    const auto it = shown.find(id);
    return it == shown.end() || it->second;
  }

  std::map<int, std::string> labels, texts;
  std::map<int, bool> shown, enabled, checks;
  std::map<int, int> limits, selected;
  std::map<int, std::vector<std::string>> choices;
  std::vector<std::string> messages;
  int focus = 0, ended = -1;
};

struct CFakeListView final : IClientConfigurationView {
  void SetColumn(int column, std::string_view header, int width) override {
    headers[column] = header;
    widths[column] = width;
  }
  void SetColumnWidth(int column, int width) override { widths[column] = width; }
  void SetRowCount(int n) override { rows = n; }
  std::vector<int> SelectedRows() const override { return selection; }
  // Replaces the selection without reporting a click.
  void SelectRows(const std::vector<int>& r) override { selection = r; }
  void EnableButton(int id, bool on) override { buttons[id] = on; }
  bool Confirm(std::string_view text, std::string_view caption) override {
    questions.push_back(std::string(caption) + ": " + std::string(text));
    return yes;
  }
  int RunEditDialog(int client, int source) override {
    edits.push_back({client, source});
    // Without an edit hook the dialog returns -1, so no client comes back.
    return edit ? edit(client, source) : -1;
  }
  TemplateQueryAnswer RunTemplateQuery() override {
    ++queries;
    return answer;
  }
  // A count, unlike the 1 or 0 of the edit view, so closing twice is noticed.
  void EndDialog() override { ++ended; }

  std::map<int, std::string> headers;
  std::map<int, int> widths;
  std::map<int, bool> buttons;
  int rows = 0;
  std::vector<int> selection;
  std::vector<std::string> questions;
  bool yes = true;
  std::vector<std::pair<int, int>> edits;
  std::function<int(int, int)> edit;
  TemplateQueryAnswer answer = TemplateQueryAnswer::Cancel;
  int queries = 0, ended = 0;
};

struct CFakeDialogOpener final : IClientDialogOpener {
  bool OpenClientOptions(int client, OptionsLayout layout) override {
    // Client 1 with layout value 1 is recorded as "options 1 1".
    opened.push_back("options " + std::to_string(client) + " " + std::to_string(static_cast<int>(layout)));
    return ok;
  }
  bool OpenAudioSettings(int client) override {
    opened.push_back("audio " + std::to_string(client));
    return ok;
  }
  bool OpenSelectorAssignments(int client, int labelId) override {
    opened.push_back("selectors " + std::to_string(client) + " " + std::to_string(labelId));
    return ok;
  }
  std::vector<std::string> opened;
  bool ok = true;
};

}  // namespace orun::test
