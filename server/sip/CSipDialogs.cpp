/*
 * Keeps a bounded map of SIP dialogs and decides whether an in-dialog request belongs to one.
 * NoteAnswer creates an entry or moves it on; Admit checks a request against it and follows ACK
 * and BYE; Refresh and Renew update its hops and its life. These last three look it up through
 * Find, which erases an entry found past its life. No timer runs: other expired entries stay until
 * MakeRoom sweeps them, and the time always comes from the caller as nowMs.
 */
#include "server/sip/CSipDialogs.h"

#include <cctype>
#include <string_view>

namespace orun {

// "Example.COM" with port 0 gives "example.com:5060". Hops are compared as plain text, so both
// sides of a comparison need this form. An empty host gives an empty target, which Admit refuses
// and Refresh ignores.
std::string CSipDialogs::Target(const std::string& host, unsigned port) {
  if (host.empty()) return {};
  std::string target;
  target.reserve(host.size() + 6);
  for (const char c : host) target += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return target + ":" + std::to_string(port != 0 ? port : 5060);
}

namespace {

// The last colon is the one before the port, so "[::1]:5060" gives "[::1]".
std::string_view HostOf(std::string_view target) {
  const std::size_t colon = target.rfind(':');
  return colon == std::string_view::npos ? target : target.substr(0, colon);
}

}  // namespace

// Header values hold no line break: it parts the fields unambiguously.
std::string CSipDialogs::Key(const std::string& callId, const std::string& callerTag, const std::string& calleeTag) {
  return callId + "\n" + callerTag + "\n" + calleeTag;
}

void CSipDialogs::NoteAnswer(const std::string& callId, const std::string& callerTag, const std::string& calleeTag,
                             const Side& caller, const Side& callee, bool early, bool invite, std::uint32_t expiresS,
                             std::uint64_t nowMs) {
  // A Call-ID or tag too long to copy names no dialog.
  if (callId.empty() || callerTag.empty() || calleeTag.empty()) return;
  const std::string key = Key(callId, callerTag, calleeTag);
  auto found = m_dialogs.find(key);
  if (found == m_dialogs.end()) {
    // The limit per call holds back new early dialogs only; a final answer with a new tag still
    // gets its entry.
    if (early && EarlyDialogsOf(callId, callerTag, nowMs) >= kMaxEarlyDialogsPerCall) return;
    if (m_dialogs.size() >= kMaxDialogs && !MakeRoom(early, nowMs)) return;
    // Even a final answer starts as Early and is moved on below: a 200 to an INVITE with no 1xx
    // before it becomes Answered within this same call.
    found = m_dialogs.emplace(key, Dialog{caller, callee, Stage::Early, 0, nowMs, !invite}).first;
  } else if (found->second.stage != Stage::Early) {
    // A repeated 200 must neither extend the wait for the ACK nor turn a confirmed dialog back
    // into an answered one.
    return;
  }
  Dialog& dialog = found->second;
  dialog.lastUseMs = nowMs;
  // Each answer in the early stage replaces the callee's side, while the caller's stays as first
  // noted.
  dialog.callee = callee;
  if (early) {
    dialog.expiresAtMs = nowMs + kEarlyLifeMs;
  } else if (invite) {
    dialog.stage = Stage::Answered;
    dialog.expiresAtMs = nowMs + kUnconfirmedLifeMs;
  } else {
    Subscribe(dialog, expiresS, nowMs);
  }
}

void CSipDialogs::Subscribe(Dialog& dialog, std::uint32_t expiresS, std::uint64_t nowMs) {
  dialog.stage = Stage::Confirmed;
  // Capped before it is turned into milliseconds: 100000 s counts as 86400 s. With 3600 the dialog
  // lives 3632 s, with 0 just the closing 32 s.
  const std::uint32_t lifeS = expiresS < kMaxSubscriptionS ? expiresS : kMaxSubscriptionS;
  dialog.expiresAtMs = nowMs + lifeS * 1000ull + kUnconfirmedLifeMs;
}

void CSipDialogs::Renew(const std::string& callId, const std::string& fromTag, const std::string& toTag,
                        std::uint32_t expiresS, std::uint64_t nowMs) {
  bool callerSent = false;
  Dialog* dialog = Find(callId, fromTag, toTag, callerSent, nowMs);
  // A REFER's NOTIFYs inside a call leave the call to its BYE.
  if (dialog == nullptr || !dialog->subscription || dialog->stage != Stage::Confirmed) return;
  dialog->lastUseMs = nowMs;
  Subscribe(*dialog, expiresS, nowMs);
}

std::size_t CSipDialogs::EarlyDialogsOf(const std::string& callId, const std::string& callerTag,
                                        std::uint64_t nowMs) const {
  // The empty callee tag leaves the key ending in a line break, so the prefix of caller tag "ab"
  // does not match keys of tag "abc".
  const std::string prefix = Key(callId, callerTag, "");
  std::size_t count = 0;
  for (auto it = m_dialogs.lower_bound(prefix); it != m_dialogs.end() && it->first.starts_with(prefix); ++it) {
    // Entries past their life may still be in the map and must not use up the call's limit.
    if (it->second.stage == Stage::Early && !Expired(it->second, nowMs)) ++count;
  }
  return count;
}

CSipDialogs::Dialog* CSipDialogs::Find(const std::string& callId, const std::string& fromTag,
                                       const std::string& toTag, bool& callerSent, std::uint64_t nowMs) {
  if (callId.empty() || fromTag.empty() || toTag.empty()) return nullptr;
  // Keys put the caller's tag first, so the From tag is tried as the caller's and then as the
  // callee's; the order that hits tells who sent the request.
  for (const bool fromCaller : {true, false}) {
    const auto found = m_dialogs.find(fromCaller ? Key(callId, fromTag, toTag) : Key(callId, toTag, fromTag));
    if (found == m_dialogs.end()) continue;
    if (Expired(found->second, nowMs)) {
      m_dialogs.erase(found);
      return nullptr;
    }
    callerSent = fromCaller;
    return &found->second;
  }
  return nullptr;
}

bool CSipDialogs::SentBy(const Side& side, const Side& other, const std::string& source) {
  if (source.empty()) return false;
  if (source == side.source || source == side.hop) return true;
  const std::string_view host = HostOf(source);
  const auto onHostOf = [&](const Side& s) { return host == HostOf(s.source) || host == HostOf(s.hop); };
  return onHostOf(side) && !onHostOf(other);
}

CSipDialogs::Dialog* CSipDialogs::Admit(const std::string& method, const std::string& callId,
                                        const std::string& fromTag, const std::string& toTag,
                                        const std::string& source, const std::string& nextHop,
                                        std::uint64_t nowMs) {
  bool callerSent = false;
  Dialog* dialog = Find(callId, fromTag, toTag, callerSent, nowMs);
  if (dialog == nullptr || nextHop.empty()) return nullptr;
  const Side& sender = callerSent ? dialog->caller : dialog->callee;
  const Side& receiver = callerSent ? dialog->callee : dialog->caller;
  // Refused before anything is changed, so a request that does not fit neither keeps the dialog in
  // use nor moves its stage.
  if (nextHop != receiver.hop || !SentBy(sender, receiver, source)) return nullptr;
  dialog->lastUseMs = nowMs;
  if (method == "ACK" && dialog->stage == Stage::Answered) {
    dialog->stage = Stage::Confirmed;
    // Zero means no end by time: a confirmed call stays until a BYE or until MakeRoom needs its
    // place. Subscriptions skip the Answered stage, so an ACK cannot lift their expiry.
    dialog->expiresAtMs = 0;
  } else if (method == "BYE" && dialog->stage != Stage::Ending) {
    // A repeated BYE finds this stage already set and leaves the first one's deadline alone.
    dialog->stage = Stage::Ending;
    dialog->expiresAtMs = nowMs + kUnconfirmedLifeMs;
  }
  return dialog;
}

void CSipDialogs::Refresh(const std::string& callId, const std::string& fromTag, const std::string& toTag,
                          const std::string& source, const std::string& senderContact,
                          const std::string& answererContact, std::uint64_t nowMs) {
  bool callerSent = false;
  Dialog* dialog = Find(callId, fromTag, toTag, callerSent, nowMs);
  if (dialog == nullptr) return;
  Side& sender = callerSent ? dialog->caller : dialog->callee;
  Side& answerer = callerSent ? dialog->callee : dialog->caller;
  if (!SentBy(sender, answerer, source)) return;
  dialog->lastUseMs = nowMs;
  const auto refresh = [](Side& side, const std::string& contact) {
    // The hop set here is what Admit compares later requests with, so a side that moved is
    // reachable only at its new Contact.
    if (!side.proxied && !contact.empty()) side.hop = contact;
  };
  refresh(sender, senderContact);
  refresh(answerer, answererContact);
}

bool CSipDialogs::MakeRoom(bool early, std::uint64_t nowMs) {
  std::erase_if(m_dialogs, [&](const auto& entry) { return Expired(entry.second, nowMs); });
  if (m_dialogs.size() < kMaxDialogs) return true;
  // Dialogs not confirmed go first, each group least recently used first;
  // an early dialog displaces early ones only.
  const auto goesBefore = [](const Dialog& a, const Dialog& b) {
    const bool aConfirmed = a.stage == Stage::Confirmed;
    const bool bConfirmed = b.stage == Stage::Confirmed;
    // An answered dialog used at 900 goes before a confirmed one used at 100; the time decides
    // only within a group. Ending dialogs count as not confirmed.
    return aConfirmed != bConfirmed ? bConfirmed : a.lastUseMs < b.lastUseMs;
  };
  auto victim = m_dialogs.end();
  for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
    if (early && it->second.stage != Stage::Early) continue;
    if (victim == m_dialogs.end() || goesBefore(it->second, victim->second)) victim = it;
  }
  // Happens only for an early dialog when no entry in the full map is early; for others the scan
  // skips nothing.
  if (victim == m_dialogs.end()) return false;
  m_dialogs.erase(victim);
  return true;
}

}  // namespace orun
