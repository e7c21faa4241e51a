/*
 * Plays the server link and the four windows so that view code can be driven step by step. A
 * request passes from Ask through Send into the sent list, and its completion waits in a queue
 * until the test calls Answer, which runs the oldest one on the spot; nothing is answered by
 * itself. The windows keep what they were shown and return answers set beforehand. Starting values
 * such as -2 and -1 mark calls that haven't come yet.
 */
#pragma once
// The live views' link and windows, recorded: what was asked and sent, with
// the replies the test gives to the requests waiting for them, and what each
// window was told, with answers the test sets.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overseer/IClientStatisticsView.h"
#include "overseer/IConsoleViewLink.h"
#include "overseer/IDebugFilterView.h"
#include "overseer/ILogView.h"
#include "overseer/ISipRegistrationsView.h"

namespace orun::test {

struct CFakeViewLink final : IConsoleViewLink {
  struct Sent {
    std::uint16_t id = 0, parameter = 0;
    std::vector<std::uint8_t> payload;
  };
  bool IsLoggedIn() const override { return loggedIn; }
  std::uint8_t FailoverState() const override { return failover; }
  bool Ask(CReplyRouter::Owner owner, MessageId request, std::uint16_t parameter, const void* payload,
           std::uint32_t length, MessageId reply, int key, CReplyRouter::Completion done) override {
    // A turned-down request leaves no trace: it isn't recorded as sent, and its completion is
    // dropped without being called.
    if (!accept) return false;
    (void)Send(request, parameter, payload, length);
    waiting.push_back({owner, Id(reply), key, std::move(done)});
    return true;
  }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    sent.push_back({Id(id), parameter, std::vector<std::uint8_t>(bytes, bytes + length)});
    return true;
  }
  void Cancel(CReplyRouter::Owner owner) override {
    // Cancelled completions are destroyed, not called, so the owner hears nothing more about them.
    std::erase_if(waiting, [owner](const Waiting& w) { return w.owner == owner; });
  }
  // Answers the oldest waiting request (nullptr: "no reply"); false with none.
  bool Answer(const ConsoleMessage* reply) {
    if (waiting.empty()) return false;
    // The entry leaves the queue before its completion runs, because the completion may call Ask
    // or Cancel, and these change the vector it would otherwise still sit in.
    CReplyRouter::Completion done = std::move(waiting.front().done);
    waiting.erase(waiting.begin());
    done(reply);
    return true;
  }
  bool Answer(std::uint16_t parameter, std::vector<std::uint8_t> payload) {
    if (waiting.empty()) return false;
    // A request made for a key gets that key back as the reply's parameter, whatever the test
    // passed: with key 12, a parameter of 5 becomes 12. With a negative key the 5 stays. The
    // emptiness check above must come first, since front() needs an element.
    const ConsoleMessage reply{waiting.front().replyId,
                               waiting.front().key >= 0 ? static_cast<std::uint16_t>(waiting.front().key) : parameter,
                               std::move(payload)};
    return Answer(&reply);
  }
  // The requests sent with this id.
  int Count(MessageId id) const {
    int n = 0;
    for (const Sent& s : sent) n += s.id == Id(id);
    return n;
  }

  struct Waiting {
    CReplyRouter::Owner owner;
    std::uint16_t replyId;
    int key;
    CReplyRouter::Completion done;
  };
  bool loggedIn = true, accept = true;
  std::uint8_t failover = 1;
  std::vector<Sent> sent;
  std::vector<Waiting> waiting;
};

struct CFakeLogView final : ILogView {
  void AddText(std::string_view text, bool atEnd) override {
    if (atEnd) shown += text;
    else shown = std::string(text) + shown;
  }
  void CloseView() override { ++closed; }
  std::string shown;
  int closed = 0;
};

struct CFakeFilterView final : IDebugFilterView {
  void ShowRows(const std::vector<DebugFilterRow>& r) override { rows = r; }
  void SelectRow(int row) override { selected = row; }
  void EnableButton(int id, bool on) override { enabled[id] = on; }
  bool EditWord(DebugFilterFields& fields) override {
    edited.push_back(fields);
    // With edit unset the dialog acts as cancelled; the fields it was opened with are recorded
    // first in either case.
    if (!edit) return false;
    fields = *edit;
    return true;
  }
  bool Confirm(std::string_view text, std::string_view caption) override {
    question = std::string(caption) + ": " + std::string(text);
    return yes;
  }
  void ShowMessage(std::string_view text) override { message = text; }
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }

  std::vector<DebugFilterRow> rows;
  int selected = -2;
  std::map<int, bool> enabled;
  std::optional<DebugFilterFields> edit;
  std::vector<DebugFilterFields> edited;
  std::string question, message;
  bool yes = true;
  int ended = -1;
};

struct CFakeStatisticsView final : IClientStatisticsView {
  void ShowRows(const std::vector<StatisticsRow>& r) override { rows = r; }
  void SelectClient(int client) override { selected = client; }
  bool Confirm(std::string_view text, std::string_view caption) override {
    question = std::string(caption) + ": " + std::string(text);
    return yes;
  }
  void ShowInformation(std::string_view text, std::string_view caption) override {
    information = std::string(caption) + "\n" + std::string(text);
  }
  void CloseView() override { ++closed; }
  // The pointer leads into rows, so the next ShowRows makes it stale; a client without a row gives
  // null.
  const StatisticsRow* Row(int client) const {
    for (const StatisticsRow& r : rows)
      if (r.client == client) return &r;
    return nullptr;
  }
  std::vector<StatisticsRow> rows;
  int selected = -2, closed = 0;
  std::string question, information;
  bool yes = true;
};

struct CFakeSipView final : ISipRegistrationsView {
  void ShowRows(const std::vector<SipRegistrationRow>& r) override {
    rows = r;
    // Counts the calls, so a refresh that shows the same rows again can still be seen.
    ++shown;
  }
  void CloseView() override { ++closed; }
  std::vector<SipRegistrationRow> rows;
  int shown = 0, closed = 0;
};

}  // namespace orun::test
