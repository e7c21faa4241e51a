#pragma once
// The live views' link, recorded: what was asked and sent, with the replies
// the test gives to the requests waiting for them.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "overseer/IConsoleViewLink.h"

namespace orun::test {

struct CFakeViewLink final : IConsoleViewLink {
  struct Sent {
    std::uint16_t id = 0, parameter = 0;
    std::vector<std::uint8_t> payload;
  };
  bool IsLoggedIn() const override { return loggedIn; }
  std::uint8_t FailoverState() const override { return failover; }
  bool Ask(CReplyRouter::Owner owner, MessageId request, std::uint16_t parameter, const void* payload,
           std::uint32_t length, MessageId reply, CReplyRouter::Completion done) override {
    if (!accept) return false;
    (void)Send(request, parameter, payload, length);
    waiting.push_back({owner, Id(reply), std::move(done)});
    return true;
  }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    sent.push_back({Id(id), parameter, std::vector<std::uint8_t>(bytes, bytes + length)});
    return true;
  }
  void Cancel(CReplyRouter::Owner owner) override {
    std::erase_if(waiting, [owner](const Waiting& w) { return w.owner == owner; });
  }
  // Answers the oldest waiting request (nullptr: "no reply"); false with none.
  bool Answer(const ConsoleMessage* reply) {
    if (waiting.empty()) return false;
    CReplyRouter::Completion done = std::move(waiting.front().done);
    waiting.erase(waiting.begin());
    done(reply);
    return true;
  }
  bool Answer(std::uint16_t parameter, std::vector<std::uint8_t> payload) {
    if (waiting.empty()) return false;
    const ConsoleMessage reply{waiting.front().replyId, parameter, std::move(payload)};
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
    CReplyRouter::Completion done;
  };
  bool loggedIn = true, accept = true;
  std::uint8_t failover = 1;
  std::vector<Sent> sent;
  std::vector<Waiting> waiting;
};

}  // namespace orun::test
