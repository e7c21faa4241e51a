#pragma once
// The proxy: a request for one of our addresses of record forks to its live
// contacts (first 2xx wins, CANCEL to the others, else the best final
// response); other targets are forwarded by address or DNS. Record-Route
// keeps ACK and BYE on the server; loose routing, Max-Forwards and loop
// checks; 407 for our domains' users when authentication is on.
//
// No open relay: a request goes on to a target not ours only for a user of
// our domains (authenticated when authentication is on) or inside a dialog
// along the route we recorded: sealed for its Call-ID and caller, and going
// to the next hop of a dialog we saw made, from the side its From tag names
// (CSipDialogs: both tags, each side's target and source, its life).
// Anyone else reaches only our own addresses of record. Credentials for
// our realms never leave with a request.
//
// Threads: the SIP loop only. Each forwarded request lives in a transaction
// object until its last branch has answered.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "server/sip/CRouteSeal.h"
#include "server/sip/CSipDialogs.h"

struct sip_msg;

namespace orun {

struct SipContext;

class CSipProxy {
 public:
  explicit CSipProxy(SipContext& context);
  ~CSipProxy();
  CSipProxy(const CSipProxy&) = delete;
  CSipProxy& operator=(const CSipProxy&) = delete;

  // Any request but REGISTER.
  void HandleRequest(const sip_msg* msg, std::uint64_t nowMs);
  // A response no client transaction took (a 2xx sent again): forwarded
  // upstream when its top Via is ours. True when it was.
  bool HandleStrayResponse(const sip_msg* msg);

  struct Transaction;
  void Finish(Transaction* transaction);
  // A provisional or 2xx answer to a request we forwarded: notes the
  // dialog it makes, the targets it refreshes or the subscription life it
  // gives.
  void NoteAnswer(const sip_msg* request, const sip_msg* response);

 private:
  bool Admitted(const sip_msg* msg, bool popRoute, std::uint64_t nowMs);
  // Our Record-Route for the dialog msg starts, with its seal.
  std::string SealedRecordRoute(const sip_msg* msg) const;
  // Whether msg's first Route (ours) carries the seal of its dialog.
  bool CarriesOurSeal(const sip_msg* msg) const;
  // Whether msg, with our sealed Route first, goes to the next hop of a
  // live dialog we recorded (ACK and BYE move that dialog on).
  bool InRecordedDialog(const sip_msg* msg, std::uint64_t nowMs);
  void Forward(const sip_msg* msg, bool popRoute, std::uint64_t nowMs);

  SipContext& m_context;
  CRouteSeal m_seal;
  CSipDialogs m_dialogs;
  std::list<std::unique_ptr<Transaction>> m_transactions;
};

}  // namespace orun
