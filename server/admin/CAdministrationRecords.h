#pragma once
// The configuration an administration console receives, in the layouts of
// the store, copied when queued (a record changed or deleted meanwhile must
// not go out under its old id), with passwords shown only to full
// privileges: below level 1 every client password is zeroed, and the master
// record loses name and password.
//
//   QueueInitialConfiguration  the burst after an accepted login
//   QueueLabel, QueueSystemOptions, ...   one push each
//
// Threads: the session's connection thread.
#include <cstdint>

#include "common/net/AdministrationMessages.h"
#include "common/net/CPacedQueue.h"

namespace orun {

class CConfigurationData;

class CAdministrationRecords {
 public:
  CAdministrationRecords(CConfigurationData& config, CPacedQueue& out) : m_config(config), m_out(out) {}

  void SetPrivilegeLevel(std::uint8_t level) { m_privilege = level; }
  // name: the session name that prefixes trace lines.
  void SetName(const char* name) { m_name = name; }

  void QueueInitialConfiguration(std::int16_t administratorIndex);
  // A label's record, or no payload when the label no longer exists.
  void QueueLabel(std::int16_t labelId);
  void QueueSystemOptions();
  void QueueUserInterfaceSettings();
  void QueueSystemList();
  void QueueMasterCredentials();
  void QueueCredentialsList();
  void QueueCredentials(int client);

 private:
  bool ShowsPasswords() const { return m_privilege == 1; }

  CConfigurationData& m_config;
  CPacedQueue& m_out;
  std::uint8_t m_privilege = 0;
  const char* m_name = "";
};

}  // namespace orun
