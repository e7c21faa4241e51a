/*
 * Keeps delayed refusals in a list, each entry with its own libre timer. Hold opens the
 * transaction, takes a reference to the request and starts the timer; OnDue sends the reply, drops
 * the references and erases the entry. A std::list is needed because the running timer keeps a
 * pointer to its entry, which must not move while others come and go.
 */
#include "server/sip/CSipHeldReplies.h"

#include <list>

#include "server/sip/LibreHeaders.h"

namespace orun {

struct CSipHeldReplies::Held {
  CSipHeldReplies* owner = nullptr;
  std::list<Held>::iterator self;
  const sip_msg* request = nullptr;  // referenced
  sip_strans* transaction = nullptr;
  tmr timer{};
  std::uint32_t user = 0;
  std::uint16_t code = 0;
  const char* reason = "";
  std::string headers;
};

struct CSipHeldReplies::Table {
  std::list<Held> held;
};

namespace {

// Cancels the timer first, so that it cannot fire on an entry whose references are gone. The
// caller still has to take the entry out of the list.
void Release(CSipHeldReplies::Held& held) {
  tmr_cancel(&held.timer);
  mem_deref(held.transaction);
  mem_deref(const_cast<sip_msg*>(held.request));
}

}  // namespace

CSipHeldReplies::CSipHeldReplies(sip* stack) : m_stack(stack), m_table(std::make_unique<Table>()) {}

CSipHeldReplies::~CSipHeldReplies() {
  for (Held& held : m_table->held) Release(held);
}

std::size_t CSipHeldReplies::Size() const { return m_table->held.size(); }

bool CSipHeldReplies::IsHolding(const sa& source) const {
  for (const Held& held : m_table->held) {
    if (sa_cmp(&held.request->src, &source, SA_ADDR)) return true;
  }
  return false;
}

std::size_t CSipHeldReplies::HeldForUser(std::uint32_t user) const {
  std::size_t count = 0;
  for (const Held& held : m_table->held) count += held.user == user ? 1 : 0;
  return count;
}

bool CSipHeldReplies::Hold(const sip_msg* msg, std::uint32_t user, std::uint32_t delayMs, std::uint16_t code,
                           const char* reason, std::string headers) {
  std::list<Held>& list = m_table->held;
  if (list.size() >= kMaxHeld || IsHolding(msg->src)) return false;
  Held& held = list.emplace_back();
  held.owner = this;
  held.self = std::prev(list.end());
  tmr_init(&held.timer);
  if (sip_strans_alloc(&held.transaction, m_stack, msg, nullptr, nullptr) != 0) {
    // The request is not referenced yet at this point, so popping the entry is the whole cleanup.
    list.pop_back();
    return false;
  }
  held.request = static_cast<const sip_msg*>(mem_ref(const_cast<sip_msg*>(msg)));
  held.user = user;
  held.code = code;
  held.reason = reason;
  held.headers = std::move(headers);
  tmr_start(&held.timer, delayMs, &CSipHeldReplies::OnDue, &held);
  return true;
}

void CSipHeldReplies::OnDue(void* arg) {
  auto* held = static_cast<Held*>(arg);
  CSipHeldReplies* owner = held->owner;
  (void)sip_treplyf(&held->transaction, nullptr, owner->m_stack, held->request, false, held->code, held->reason, "%s",
                    held->headers.c_str());
  Release(*held);
  // The entry dies here, so nothing may touch held afterwards.
  owner->m_table->held.erase(held->self);
}

}  // namespace orun
