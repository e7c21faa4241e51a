#pragma once
// The SNMP trap link: short binary trap messages for a local SNMP agent,
// which turns them into traps. The application thread opens it in each
// preparation pass, sends the server's status when it changes and the
// shutdown trap, and closes it at the final shutdown; sessions of devices
// and SIP clients send a trap when they end.
//
// A trap message is u16 type, u16 body length (little-endian), then the body.
//
// Threads: any thread; implementations serialise open, send and close.
#include <cstdint>
#include <string>

namespace orun {

// Trap types and their bodies.
inline constexpr std::uint16_t kSnmpTrapShutdown = 0;     // no body
inline constexpr std::uint16_t kSnmpTrapClientGone = 2;   // kSnmpClientGoneBodyBytes: the label name, 0-terminated
inline constexpr std::uint16_t kSnmpTrapServerStatus = 3; // u32 failover status
inline constexpr std::uint16_t kSnmpClientGoneBodyBytes = 21;
inline constexpr std::uint16_t kSnmpTrapMaxBodyBytes = kSnmpClientGoneBodyBytes;

class ISnmpTrapLink {
 public:
  virtual ~ISnmpTrapLink() = default;
  // Opens the link to the agent in folder (ends with '/'), which later
  // sends reopen after a failure; logs whether it is ready.
  virtual void Open(const std::string& folder) = 0;
  // One trap (length at most kSnmpTrapMaxBodyBytes). Opens the link when
  // it is closed; with needsEvent the trap goes only when the agent's event
  // is open too. False when the trap was dropped.
  virtual bool Send(std::uint16_t type, const std::uint8_t* body, std::uint16_t length, bool needsEvent) = 0;
  virtual void Close() = 0;
};

// A link that sends nothing (tests, and servers built without an agent).
class CNoSnmpTrapLink final : public ISnmpTrapLink {
 public:
  void Open(const std::string&) override {}
  bool Send(std::uint16_t, const std::uint8_t*, std::uint16_t, bool) override { return false; }
  void Close() override {}
};

}  // namespace orun
