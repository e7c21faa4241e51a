/*
 * Lets a settings dialog run without a server or a window. Messages go into one list in the order
 * they were sent, a request also leaves its completion behind, and the test plays the server by
 * calling Complete. The view notes what was shown and answers questions with a value set in
 * advance.
 */
#pragma once
// The settings windows' session and view, recorded: what was sent, the
// requests waiting for a reply, the messages and questions shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/IConsoleRequests.h"
#include "overseer/ISettingsDlgView.h"

namespace orun::test {

// The payload is empty for a request, since Request takes none.
struct SentMessage {
  std::uint16_t id = 0, parameter = 0;
  std::vector<std::uint8_t> payload;
};

struct CFakeRequests final : IConsoleRequests {
  bool IsLoggedIn() const override { return loggedIn; }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    sent.push_back({Id(id), parameter, std::vector<std::uint8_t>(bytes, bytes + length)});
    return true;
  }
  // Only one completion is held; a second request replaces the first, whose completion is then
  // never called.
  bool Request(CReplyRouter::Owner, MessageId id, std::uint16_t parameter, MessageId,
               CReplyRouter::Completion done) override {
    sent.push_back({Id(id), parameter, {}});
    pending = std::move(done);
    return true;
  }
  // Drops the waiting completion without calling it, whichever owner asks.
  void CancelRequests(CReplyRouter::Owner) override { pending = nullptr; }
  // Completes the waiting request with a reply (nullptr: none came in time).
  void Complete(const ConsoleMessage* reply) {
    // The completion is moved out before it runs, so it can make a new request without that one
    // being cleared afterwards.
    auto done = std::move(pending);
    pending = nullptr;
    if (done) done(reply);
  }
  std::vector<std::uint16_t> SentIds() const {
    std::vector<std::uint16_t> ids;
    for (const auto& message : sent) ids.push_back(message.id);
    return ids;
  }

  bool loggedIn = true;
  std::vector<SentMessage> sent;
  CReplyRouter::Completion pending;
};

struct CFakeSettingsView final : ISettingsDlgView {
  void ShowMessage(std::string_view text, std::string_view caption) override {
    messages.push_back(std::string(caption) + ": " + std::string(text));
  }
  bool Confirm(std::string_view, std::string_view caption) override {
    questions.emplace_back(caption);
    return yes;
  }
  void FocusControl(int id) override { focused = id; }

  std::vector<std::string> messages, questions;
  // Questions are answered Yes unless the test says otherwise.
  bool yes = true;
  int focused = 0;
};

}  // namespace orun::test
