#pragma once
// The connection handler a client program puts on its TCP link to the
// server: the login part (TLoginSubHandler) and the update part
// (CServerConnectionUpdateSubHandler) over one shared CConnectionHandler.
// The protocol state decides which part works: 0-8 the update part (the
// handshake and any update download), 9 and above the login part.
//
//   OnConnected     base, state 0, update part, login part
//   OnMessage       ids up to 9 -> update part, others -> login part
//   ProcessState    -1 nothing, 0-8 update part, others login part
//   OnDisconnected  login part, update part, base (nothing after it)
//
// The login part derives virtually from CConnectionHandler and provides
// OnConnected, OnMessage, ProcessState and OnDisconnected for its own states
// without calling CConnectionHandler's (this class calls those once); it is
// built with the arguments given after the program's identity.
//
// Threads: as CConnectionHandler and the two parts. Start runs on the
// thread that connected the socket; the handler and the socket outlive the
// link (end it with Disconnect).
#include <memory>
#include <utility>

#include "client/CConnectionThread.h"
#include "client/CServerConnectionUpdateSubHandler.h"
#include "common/log/Trace.h"

namespace orun {

template <class TLoginSubHandler>
class CServerConnectionHandler : public TLoginSubHandler, public CServerConnectionUpdateSubHandler {
 public:
  template <class... LoginArguments>
  explicit CServerConnectionHandler(ClientProgramIdentity identity, LoginArguments&&... login)
      : TLoginSubHandler(std::forward<LoginArguments>(login)...),
        CServerConnectionUpdateSubHandler(std::move(identity)) {}

  // Starts a connection thread on the connected socket (buffers of 100,000
  // bytes unless given; the thread deletes itself when the link ends) and returns once
  // the link has started. False (traced) when the thread cannot start: the
  // caller reports it instead of waiting.
  bool Start(CIpSocket& connectedSocket, int bufferBytes = kLinkBufferBytes) {
    const unsigned before = LinkStarts();
    auto thread = std::make_unique<CConnectionThread>(connectedSocket, *this, bufferBytes);
    thread->SetAutoDelete();
    if (!thread->Start()) {
      TraceError(TraceCode(kTraceConnectionHandler),
                 "***ERROR*** Thread failed to start likely due to exhaustion of resources!!!!");
      return false;
    }
    (void)thread.release();  // it deletes itself
    WaitForLinkStart(before);
    return true;
  }

  void OnConnected() override {
    CConnectionHandler::OnConnected();
    this->SetProtocolState(0);
    CServerConnectionUpdateSubHandler::OnConnected();
    TLoginSubHandler::OnConnected();
  }

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    if (id <= kLastUpdateMessageId) CServerConnectionUpdateSubHandler::OnMessage(id, parameter, payload, length);
    else TLoginSubHandler::OnMessage(id, parameter, payload, length);
  }

  void ProcessState() override {
    const int state = this->GetProtocolState();
    if (state < 0) return;
    if (state <= kLastUpdateState) CServerConnectionUpdateSubHandler::ProcessState();
    else TLoginSubHandler::ProcessState();
  }

  void OnIdle() override { CConnectionHandler::OnIdle(); }

  void OnDisconnected() override {
    TLoginSubHandler::OnDisconnected();
    CServerConnectionUpdateSubHandler::OnDisconnected();
    CConnectionHandler::OnDisconnected();  // last: the owner may destroy the handler after it
  }

  using CServerConnectionUpdateSubHandler::IsConnected;

 private:
  static constexpr std::uint16_t kLastUpdateMessageId = 9;
};

}  // namespace orun
