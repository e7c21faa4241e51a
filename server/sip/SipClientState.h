#pragma once
// The state a SIP client's thread shares with the steps it runs (waiting
// for a call, running one): its label, session and agent, the requests
// other threads raise, and the one descriptor every wait of the thread
// watches, so a request, an agent's event or a session's change ends a wait at once.
//
// Threads: owned by the client's thread; the requests are atomics that any
// thread raises (then signals wake).
#include <atomic>
#include <cstdint>

#include "platform/CWakeFd.h"
#include "server/sip/CResiprocate.h"
#include "server/sip/SipClientServices.h"
#include "server/sip/SipDeviceAddress.h"
#include "server/sip/SipLabelSettings.h"

namespace orun {

class CClientSession;

struct SipClientState {
  SipClientState(const SipClientServices& s, int clientIndex, SipDeviceAddress address)
      : services(s), client(clientIndex), device(std::move(address)) {}

  bool ShouldStop() const {
    return stopRequest.load(std::memory_order_acquire) || threadStop.load(std::memory_order_acquire) ||
           (services.stopFlag != nullptr && services.stopFlag->load(std::memory_order_acquire));
  }
  bool ShouldLeaveCall() const { return ShouldStop() || endSessionRequest.load(std::memory_order_acquire); }
  // A registered device (not a trunk).
  bool IsDevice() const { return !device.uri.empty(); }

  const SipClientServices& services;
  const int client;
  const SipDeviceAddress device;
  CClientSession* session = nullptr;
  SipLabelSettings label;
  CWakeFd wake;
  CResiprocate agent;
  int hostIndex = 0;  // 0 primary, 1 secondary target host
  // RTP payload bytes since the registration.
  std::uint32_t bytesSent = 0;
  std::uint32_t bytesReceived = 0;
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> endSessionRequest{false};
  std::atomic<bool> threadStop{false};
};

}  // namespace orun
