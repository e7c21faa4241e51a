#pragma once
// The failover thread as the application thread sees it: started once per
// preparation pass as primary or secondary, it publishes the local failover
// state (only ACTIVE runs the server threads) and a reset request, and asks
// the application thread to read the configuration file again when a
// secondary that was ACTIVE finds no primary.
//
// Threads: the application thread starts, stops and calls it; the state is
// written by the failover thread, so implementations keep it atomic.
#include <cstdint>

#include "common/records/SystemRecords.h"

namespace orun {

class CWakeSignal;

enum class FailoverState : std::uint8_t { Unknown = 0, Unconfigured = 1, Standby = 2, Active = 3 };

const char* FailoverStateName(FailoverState state);

// What a pass's failover thread starts from.
struct FailoverStart {
  bool primary = true;
  std::uint32_t serverAddress = 0;  // this server's address, host order
  tagSystemOptions options{};          // the configuration's system options at the start
};

class IFailoverService {
 public:
  virtual ~IFailoverService() = default;
  virtual bool Start(const FailoverStart& start) = 0;
  virtual void Stop() = 0;
  virtual FailoverState LocalState() const = 0;
  // The application thread's reset (it traces and stores the value itself).
  virtual void SetLocalState(FailoverState state) = 0;
  // The status the SNMP trap reports: 1 primary without a secondary, 2-5
  // the pair's states; 0 while no status is known.
  virtual int FailoverStatus() const = 0;
  virtual bool IsResetRequested() const = 0;
  virtual void ClearResetRequest() = 0;
  // The configuration file is to be read again; the application thread
  // reads it and reports whether it could be used.
  virtual bool IsConfigurationReadRequested() const { return false; }
  virtual void OnConfigurationRead(bool /*succeeded*/) {}
  // Signalled when the local state changes or a reset or a configuration
  // read is requested, so the application thread acts at once rather than
  // at its next pass. Given before Start; kept alive by the caller.
  virtual void SetApplicationWake(CWakeSignal* /*wake*/) {}
};

}  // namespace orun
