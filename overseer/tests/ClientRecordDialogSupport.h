#pragma once
// The per-client record dialogs' tests: the dialog's controls recorded, and
// a server stand-in behind the console's real reply routing and store
// filling, answering each request from records the test sets.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "overseer/CConsoleStore.h"
#include "overseer/CReplyRouter.h"
#include "overseer/ConsoleStoreMessages.h"
#include "overseer/IClientRecordView.h"
#include "overseer/IConsoleRequestLink.h"

namespace orun::test {

// Lists and combos keep their entries; selecting an entry of a combo sets its text.
struct CFakeRecordView final : IClientRecordView {
  void SetText(int id, std::string_view text) override { texts[id] = text; }
  std::string GetText(int id) const override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetValue(int id, int value) override {
    values[id] = value;
    const auto it = items.find(id);
    if (it != items.end() && value >= 0 && static_cast<std::size_t>(value) < it->second.size())
      texts[id] = it->second[value];
  }
  int GetValue(int id) const override {
    const auto it = values.find(id);
    return it == values.end() ? 0 : it->second;
  }
  void SetItems(int id, const std::vector<std::string>& entries) override {
    items[id] = entries;
    values[id] = -1;
    texts[id].clear();
  }
  void SetRange(int id, int maximum) override { ranges[id] = maximum; }
  void Enable(int id, bool on) override { enabled[id] = on; }
  void Show(int id, bool on) override { shown[id] = on; }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  void FocusControl(int id) override { focused = id; }
  std::optional<std::string> PickSoundFile() override {
    if (picks.empty()) return std::nullopt;
    std::optional<std::string> pick = picks.front();
    picks.pop_front();
    return pick;
  }
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }

  bool IsEnabled(int id) const { return !enabled.count(id) || enabled.at(id); }
  bool IsShown(int id) const { return !shown.count(id) || shown.at(id); }
  // The selected entry's text of a list.
  std::string Selected(int id) const { return GetText(id); }
  int IndexOf(int id, const std::string& entry) const {
    const auto& list = items.at(id);
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == entry) return static_cast<int>(i);
    return -1;
  }

  std::map<int, std::string> texts;
  std::map<int, int> values, ranges;
  std::map<int, std::vector<std::string>> items;
  std::map<int, bool> enabled, shown;
  std::vector<std::string> errors;
  int focused = 0;  // the field last given the focus
  std::deque<std::optional<std::string>> picks;  // the file dialog's answers; nullopt: cancelled
  int ended = -1;
};

// Requests wait until Answer; replies reach the store and the router as the
// session hands them on.
struct CServerStandIn final : IConsoleRequestLink {
  explicit CServerStandIn(CConsoleStore& s) : store(s) {}

  bool IsLoggedIn() const override { return loggedIn; }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    if (!loggedIn) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    sent.push_back({Id(id), parameter, std::vector<std::uint8_t>(bytes, bytes + length)});
    return true;
  }
  bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, const void*, std::uint32_t,
               MessageId replyId, int key, CReplyRouter::Completion done) override {
    if (!loggedIn || !router.Expect(owner, Id(replyId), key, std::move(done), 0)) return false;
    asked.push_back({Id(replyId), parameter});
    requests.push_back({Id(id), parameter});
    return true;
  }
  void CancelRequests(CReplyRouter::Owner owner) override { router.Cancel(owner); }

  // Answers every request (and those the answers lead to) from `records`.
  void Answer() {
    while (!asked.empty()) {
      const auto [replyId, parameter] = asked.front();
      asked.pop_front();
      ConsoleMessage reply{replyId, parameter, records[{replyId, parameter}]};
      const std::uint8_t* payload = reply.payload.empty() ? nullptr : reply.payload.data();
      if (ApplyStoreMessage(store, replyId, parameter, payload, reply.payload.size()) == StoreMessageResult::NotForStore)
        (void)router.Route(reply);
      else
        (void)router.RouteIfAsked(reply);
    }
  }
  // The link ends: every request completes as "no reply".
  void Drop() {
    loggedIn = false;
    router.FailAll();
  }
  template <typename Record>
  void Set(MessageId replyId, std::uint16_t key, const Record& record, std::size_t size = sizeof(Record)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    records[{Id(replyId), key}].assign(bytes, bytes + size);
  }
  std::vector<ConsoleMessage> SentOf(MessageId id) const {
    std::vector<ConsoleMessage> of;
    for (const ConsoleMessage& m : sent)
      if (m.id == Id(id)) of.push_back(m);
    return of;
  }

  CConsoleStore& store;
  CReplyRouter router;
  bool loggedIn = true;
  std::deque<std::pair<std::uint16_t, std::uint16_t>> asked;  // reply id, key
  std::vector<std::pair<std::uint16_t, std::uint16_t>> requests;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint8_t>> records;
  std::vector<ConsoleMessage> sent;
};

}  // namespace orun::test
