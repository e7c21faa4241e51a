#pragma once
// orun-station's login part: the panels' own login part (request, path test,
// reader) that also keeps every message it receives for the station's steps
// to wait on and print, and prints the counters of each status response
// ("status response: N received, M lost") once given an output.
//
// Threads: as CServerConnectionLoginSubHandler and CStationMessages.
#include <cstdint>
#include <string>

#include "client/CServerConnectionLoginSubHandler.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageParsers.h"
#include "tools/station/CStationMessages.h"

namespace orun {

class CStationLogin : public CServerConnectionLoginSubHandler, public CStationMessages {
 public:
  using CServerConnectionLoginSubHandler::CServerConnectionLoginSubHandler;

  // Before the link starts.
  void PrintStatusResponsesTo(CStationOutput* output) { m_statusOutput = output; }

  void OnConnected() override {
    CServerConnectionLoginSubHandler::OnConnected();
    NoteLinkStarted();
  }
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    CServerConnectionLoginSubHandler::OnMessage(id, parameter, payload, length);
    Record(id, parameter, payload, length);
    StatusResponsePayload response{};
    if (m_statusOutput != nullptr && id == Id(MessageId::CLIENT_STATUS_RESPONSE) &&
        ReadFixedPayload(MessageId::CLIENT_STATUS_RESPONSE, parameter, payload, static_cast<std::size_t>(length),
                         response) == PayloadCheck::Ok)
      m_statusOutput->Line("status response: %u received, %u lost", response.packetsReceived, response.packetsLost);
  }
  void ProcessState() override {
    if (GetProtocolState() == kSendLoginState) NoteLoginTurn();
    const bool finished = IsLoginFinished();
    CServerConnectionLoginSubHandler::ProcessState();
    if (IsLoginFinished() != finished) Changed();
  }
  void OnDisconnected() override {
    CServerConnectionLoginSubHandler::OnDisconnected();
    NoteLinkEnded();
  }

 private:
  CStationOutput* m_statusOutput = nullptr;
};

}  // namespace orun
