#pragma once
// What every client's login part writes into and asks of the session it
// serves, whatever the program: the session core (CSessionCore) implements
// it; Deskset's ILoginSession and Portlink's IDeviceSession add their own.
//
// Threads: the connection thread calls every operation; an implementation
// keeps what the user-interface thread reads behind its own lock or atomics.
#include <cstdint>
#include <string>

#include "common/net/ClientServerMessages.h"

namespace orun {

class CIpSocket2;
class CMessageFifo;

class ILinkSession {
 public:
  virtual ~ILinkSession() = default;

  // -1: none (before the acceptance, after a failed path test).
  virtual void SetClientIndex(int index) = 0;
  virtual void SetLoginNames(const std::string& labelText, const std::string& listenOnlyText) = 0;
  // The reason of the last failure, for the login window or the device list.
  virtual void SetErrorText(const std::string& text) = 0;
  // The two counters of the last status response.
  virtual void SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) = 0;
  // New audio settings after the login: the user-interface thread restarts
  // the audio (window command 33007 with the session's number; posted).
  virtual void NotifyAudioSettingsReceived() = 0;

  // The UDP audio socket the path test opens and the filters use.
  virtual CIpSocket2& AudioSocket() = 0;
  // True when the link goes to the primary server.
  virtual bool IsConnectedToPrimary() const = 0;
  // The session's queue; it becomes the link's once the path is proven.
  virtual CMessageFifo& SessionQueue() = 0;
  // The audio engine's counters of a status report (zero without filters),
  // with the receive filter's peak arrival deviation since the last call.
  virtual void GetAudioCounters(StatusReportPayload& report) = 0;
};

}  // namespace orun
