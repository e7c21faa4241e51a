#pragma once
// Editing of login credentials: whole records, the whole list and the name
// and password fields. The record's own index field is not trusted: a
// stored record always carries the index of its place. Passwords never
// reach a trace.
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstddef>
#include <string_view>

#include "server/config/CConfigurationData.h"

namespace orun {

class CCredentialsEditor {
 public:
  explicit CCredentialsEditor(CConfigurationData& config) : m_config(config) {}

  // index -1: the master administrator (marks item 1); a client: raises the
  // count, sets the client's credentials flag, marks item 3 (client) and 2.
  // Asks for a save. At most 86 bytes.
  bool SetClientCredentials(int index, const void* block, std::size_t size);
  // `count` records (0..1000) back to back, whole records only; sets the
  // count and asks for a save; marks nothing.
  bool SetClientCredentialsList(int count, const void* block, std::size_t size);
  // 20 characters; raise the count; neither mark nor save.
  bool SetClientLoginName(int client, std::string_view name);
  bool SetClientLoginPassword(int client, std::string_view password);
  // 20 characters into the master administrator's record (the name setter
  // also sets its index to -1); neither mark nor save.
  void SetMasterLoginName(std::string_view name);
  void SetMasterLoginPassword(std::string_view password);

 private:
  CConfigurationData& m_config;
};

}  // namespace orun
