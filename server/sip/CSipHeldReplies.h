#pragma once
// Refusals answered after a delay (the guessing throttle's): the request's
// server transaction is opened at once, so its retransmissions meanwhile
// are taken by the stack and not seen as new requests. A source holds at
// most one refusal at a time, and at most kMaxHeld are held in all; what
// finds no room is dropped unanswered (a UDP client sends it again later).
// Each refusal is held for a user too, so that guessing can be counted
// per user.
//
// Threads: the SIP loop only; the destructor (on the loop, before the stack
// is closed) drops what is still held.
#include <cstdint>
#include <memory>
#include <string>

struct sa;
struct sip;
struct sip_msg;

namespace orun {

class CSipHeldReplies {
 public:
  static constexpr std::size_t kMaxHeld = 1024;

  explicit CSipHeldReplies(sip* stack);
  ~CSipHeldReplies();
  CSipHeldReplies(const CSipHeldReplies&) = delete;
  CSipHeldReplies& operator=(const CSipHeldReplies&) = delete;

  // Whether a refusal to source (its address, any port) is being held.
  bool IsHolding(const sa& source) const;
  // How many refusals for user (the caller's key of a user name) are held.
  std::size_t HeldForUser(std::uint32_t user) const;
  // Answers msg, a guess for user, with code, reason and headers (whole
  // lines, the blank line and Content-Length included) after delayMs.
  // False when it found no room: msg then goes unanswered.
  bool Hold(const sip_msg* msg, std::uint32_t user, std::uint32_t delayMs, std::uint16_t code, const char* reason,
            std::string headers);
  std::size_t Size() const;

  struct Held;
  struct Table;

 private:
  static void OnDue(void* arg);

  sip* m_stack;
  std::unique_ptr<Table> m_table;
};

}  // namespace orun
