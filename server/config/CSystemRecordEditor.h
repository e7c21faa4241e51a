#pragma once
// Whole-record editing of the system-wide records and the fixed-group
// member sets. Each operation stores the block, marks the observers and asks
// for a save in 10 s; a block larger than its record changes nothing and
// returns false.
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstddef>
#include <string>

#include "server/config/CConfigurationData.h"

namespace orun {

class CSystemRecordEditor {
 public:
  explicit CSystemRecordEditor(CConfigurationData& config) : m_config(config) {}

  // At most 400 bytes. A changed RTP port base takes every local client's
  // RTP port back to 0 (each one marked) and restarts the hand-out; marks
  // item 0.
  bool SetSystemOptions(const void* block, std::size_t size);
  // Stores a whole record as SetSystemOptions does; `mark` false leaves
  // the observers unmarked (the record still asks for a save).
  void StoreSystemOptions(const tagSystemOptions& options, bool mark);
  // At most 200 bytes; marks item 20 and sets the user-interface flag of
  // every local panel client.
  bool SetUserInterfaceSettings(const void* block, std::size_t size);
  // SetUserInterfaceSettings, then the byte sum of each graphics file whose
  // name is set and whose checksum is 0, read from `folder`.
  bool SetUserInterfaceSettingsWithChecksums(const void* block, std::size_t size, const std::string& folder);
  // At most the set's 125 bytes, copied over the start of the group's set;
  // marks item 7 (group) and item 6. False for a group outside 0..99.
  bool SetFixedGroupMembers(int group, const void* block, std::size_t size);

 private:
  CConfigurationData& m_config;
};

}  // namespace orun
