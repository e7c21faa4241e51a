#pragma once
// Crossbar's handler for every audio client link (Deskset panels, Portlink
// devices and the other panel programs): before login it serves only
// CLIENT_LOGIN_REQUEST (CClientLogin); afterwards every request of the
// client (CClientRequests and the simple ones here), and on each pass the
// change flags of the client's records, which it sends again.
//
//   OnConnected -> [login request]* -> login -> { requests ; OnIdle }* -> OnDisconnected (logout)
//
// Every received payload is checked against the message catalogue first
// (DispatchMessage); a payload that fails is traced and dropped. Everything
// sent goes through the paced front of the current queue (CPacedQueue).
// After kMaxLoginFailures refused logins the link is closed (activity line).
// A wrong password's refusal goes when the throttle's delay has passed, from
// a pass the link runs for it (TimedWorkDueWithinMs); login requests sent
// before that answer wait for it (CHeldRefusal).
//
// A logged-in panel's idle work is woken, not paced: setting one of its
// change flags, changing its label and the family's shutdown wake its link,
// so an idle panel's link wakes only for keep-alives. Other clients keep the
// pace: their selector activation follows inputs nobody signals.
//
// Threads: the connection thread alone calls the virtual operations. The
// handler is counted in the client family from construction to destruction;
// while the family shuts down, OnIdle asks for the link's close.
#include <cstdint>
#include <memory>

#include "common/link/CConnectionHandler.h"
#include "common/base/CTimeout.h"
#include "common/net/MessageCatalogue.h"
#include "server/link/CClientLogin.h"
#include "server/link/CClientRecordQueue.h"
#include "server/link/CClientRequests.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/ClientHandlerContext.h"

namespace orun {

// Refused logins one connection may make before it is closed.
inline constexpr int kMaxLoginFailures = 5;
// Panels older than 3.0.0-60 get the voice-activity states this long after their first report.
inline constexpr std::uint32_t kDelayedVoiceActivityMs = 1000;

class CClientConnectionHandler final : public CConnectionHandler {
 public:
  // The caller has entered family; the destructor leaves it.
  CClientConnectionHandler(CHandlerFamily& family, const SessionEnvironment& environment,
                           IClientHandlerServices& services);
  ~CClientConnectionHandler() override;

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  void OnIdle() override;
  int TimedWorkDueWithinMs() const override { return m_login.HeldRefusal().DueWithinMs(); }
  int IdlePaceMs() const override;
  // Only what waits in the paced front needs a pass as soon as the queue drains.
  bool HoldsOutput() const override { return m_context.out.WaitingCount() > 0; }
  void OnDisconnected() override;

  // Dispatch targets, one per message of the catalogue (DispatchMessage).
  template <MessageId kId>
  void On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);

  int ClientIndex() const { return m_context.client; }

 private:
  void OnMessageBeforeLogin(std::uint16_t id, const std::uint8_t* payload, int length);
  void CountRefusedLogin();
  void HandleChangeFlags();
  bool ReinitialiseAudio();

  CHandlerFamily& m_family;
  ClientHandlerContext m_context;
  CClientLogin m_login;
  CClientRequests m_requests;
  CClientRecordQueue m_records;
  CTimeout m_voiceActivityTimer;
  int m_loginFailures = 0;
};

// The client family's creation function: a new handler counted in the
// family with the process's environment and services, or null while the
// family is shutting down (or memory is short; traced).
CConnectionHandler* CreateClientConnectionHandler();

}  // namespace orun
