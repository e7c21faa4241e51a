#pragma once
// What Portlink's login part writes into and asks of a device's session,
// beyond what every client's login part does (ILinkSession): the device
// list's row refresh, call notifications, and the telephone line's hang-up
// and dial for a telephone device.
//
// Threads: the connection thread calls every operation; an implementation
// keeps what the user-interface thread reads atomic or behind its own lock,
// and hands audio restarts to the user-interface thread (posted).
#include <string>

#include "client/ILinkSession.h"

namespace orun {

class IDeviceSession : public virtual ILinkSession {
 public:
  // A telephone device: Crossbar's hang-up and dial requests reach its line.
  virtual bool IsTelephone() const = 0;
  // The device list shows the device's row again.
  virtual void SetRowRefresh() = 0;
  // A panel asks for (or stops asking for) the device's attention; labelId
  // as Crossbar sent it (16 bits).
  virtual void OnCallNotificationOn(int labelId) = 0;
  virtual void OnCallNotificationOff(int labelId) = 0;
  // Telephone devices only.
  virtual void HangUp() = 0;
  virtual void Dial(const std::string& digits) = 0;
};

}  // namespace orun
