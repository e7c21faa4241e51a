#pragma once
// orun-station's login part: the panels' own login part (request, path test,
// reader) that also keeps every message it receives for the station's steps
// to wait on and print.
//
// Threads: as CServerConnectionLoginSubHandler and CStationMessages.
#include <cstdint>
#include <string>

#include "client/CServerConnectionLoginSubHandler.h"
#include "tools/station/CStationMessages.h"

namespace orun {

class CStationLogin : public CServerConnectionLoginSubHandler, public CStationMessages {
 public:
  using CServerConnectionLoginSubHandler::CServerConnectionLoginSubHandler;

  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override {
    CServerConnectionLoginSubHandler::OnMessage(id, parameter, payload, length);
    Record(id, parameter, payload, length);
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
};

}  // namespace orun
