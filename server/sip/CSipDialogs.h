#pragma once
// The dialogs the proxy has seen made through its Record-Route, so that an
// in-dialog request carrying our Route is forwarded only inside one of them:
// its Call-ID and both tags name a live dialog, and its Request-URI's host
// and port are the remote target of the side it goes to (the caller's
// Contact one way, the callee's the other), and it comes from the side its
// From tag names. Anyone allowed to call one of our users would otherwise
// relay requests anywhere with a made-up To tag and Request-URI, or, with
// the tags swapped, to the host it named in its own Contact.
//
// A side's requests come from where its dialog-making message came (the
// request's source for the caller, the answer's for the callee) or from
// its hop. A NAT may give a side another port, and TCP gives each
// connection its own: the side's host alone will do, unless the other side
// shares it (two phones behind one NAT, or our own labels on the server),
// where only the very address will.
//
// A dialog is noted at the first answer with a To tag to an INVITE,
// SUBSCRIBE or REFER we forwarded: an early one lives as long as an INVITE
// may ring (Timer C); an answered INVITE lives 64*T1 unless its ACK comes;
// an ACK confirms it until a BYE, after which it lives 64*T1 more for the
// BYE's own retries. A subscription (a 2xx to SUBSCRIBE or REFER) ends by
// NOTIFY or expiry, never by BYE: it lives for its 2xx's Expires (an hour
// when it gives none, a day at most), then 64*T1 for the last NOTIFY;
// the 2xx to an in-dialog SUBSCRIBE, or to a NOTIFY by its
// Subscription-State, gives it a new life ("terminated": none).
//
// At most kMaxDialogs are kept, of one call (Call-ID and caller's tag) at
// most kMaxEarlyDialogsPerCall early ones: further To tags in its
// provisional answers make none. Room for an answered dialog is made from
// those past their life, then those not confirmed, then the least recently
// used; an early one takes the place only of one past its life or of
// another early one, else it is not noted: ringing never ends a call in
// progress.
//
// Threads: the SIP loop only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <map>

namespace orun {

class CSipDialogs {
 public:
  static constexpr std::size_t kMaxDialogs = 4096;
  static constexpr std::uint64_t kUnconfirmedLifeMs = 32'000;
  static constexpr std::uint64_t kEarlyLifeMs = 180'000;
  // Ten contacts of a record, some forking on again.
  static constexpr std::size_t kMaxEarlyDialogsPerCall = 16;
  static constexpr std::uint32_t kDefaultSubscriptionS = 3600;
  static constexpr std::uint32_t kMaxSubscriptionS = 86400;

  enum class Stage { Early, Answered, Confirmed, Ending };
  // Where we send a request going to one side: the next proxy on its side
  // (the route set, fixed for the dialog's life) or its Contact.
  struct Side {
    std::string hop;  // "host:port"
    bool proxied = false;
    std::string source;  // "address:port" its dialog-making message came from
  };
  struct Dialog {
    Side caller;
    Side callee;
    Stage stage = Stage::Early;
    std::uint64_t expiresAtMs = 0;  // 0: none
    std::uint64_t lastUseMs = 0;
    bool subscription = false;  // made by SUBSCRIBE or REFER
  };

  // "host:port" as the dialog compares them: the host in lower case, the
  // port 5060 when absent.
  static std::string Target(const std::string& host, unsigned port);

  // An answer with calleeTag (early: a 1xx) to a dialog-creating request
  // (invite: an INVITE, else SUBSCRIBE or REFER) we forwarded; expiresS:
  // the life a 2xx to SUBSCRIBE or REFER gives. An answer to a dialog past
  // its early stage changes nothing.
  void NoteAnswer(const std::string& callId, const std::string& callerTag, const std::string& calleeTag,
                  const Side& caller, const Side& callee, bool early, bool invite, std::uint32_t expiresS,
                  std::uint64_t nowMs);
  // The live dialog an in-dialog request belongs to (its Call-ID, its From
  // and To tags either way round, source, where it came from ("address:port"),
  // being the From tag's side, and nextHop, where it would go from us: the
  // Route after ours, else its Request-URI), else null. ACK confirms the
  // dialog, BYE ends it.
  Dialog* Admit(const std::string& method, const std::string& callId, const std::string& fromTag,
                const std::string& toTag, const std::string& source, const std::string& nextHop,
                std::uint64_t nowMs);
  // A 2xx to an in-dialog INVITE or UPDATE that came from source: each
  // side's new Contact ("host:port", empty: none) becomes its hop unless a
  // proxy is its hop. A request from elsewhere than its From tag's side
  // moves nothing.
  void Refresh(const std::string& callId, const std::string& fromTag, const std::string& toTag,
               const std::string& source, const std::string& senderContact, const std::string& answererContact,
               std::uint64_t nowMs);

  // A 2xx to an in-dialog SUBSCRIBE or NOTIFY: a confirmed subscription
  // lives expiresS more (0: only for the last NOTIFY).
  void Renew(const std::string& callId, const std::string& fromTag, const std::string& toTag,
             std::uint32_t expiresS, std::uint64_t nowMs);

  std::size_t Size() const { return m_dialogs.size(); }

 private:
  static std::string Key(const std::string& callId, const std::string& callerTag, const std::string& calleeTag);
  // The live dialog of these tags in either direction; callerSent: the
  // request came from its caller.
  Dialog* Find(const std::string& callId, const std::string& fromTag, const std::string& toTag, bool& callerSent,
               std::uint64_t nowMs);
  // Whether a request from source comes from side (other: the dialog's
  // other side).
  static bool SentBy(const Side& side, const Side& other, const std::string& source);
  static bool Expired(const Dialog& dialog, std::uint64_t nowMs) {
    return dialog.expiresAtMs != 0 && nowMs >= dialog.expiresAtMs;
  }
  static void Subscribe(Dialog& dialog, std::uint32_t expiresS, std::uint64_t nowMs);
  std::size_t EarlyDialogsOf(const std::string& callId, const std::string& callerTag, std::uint64_t nowMs) const;
  // Frees a place for a new dialog (early: an early one); false when none
  // may go.
  bool MakeRoom(bool early, std::uint64_t nowMs);

  // Ordered, so that the dialogs of one call are neighbours.
  std::map<std::string, Dialog> m_dialogs;
};

}  // namespace orun
