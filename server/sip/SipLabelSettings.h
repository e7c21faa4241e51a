#pragma once
// What a SIP client reads of its label: one copy, taken under the store's
// shared lock at registration and at each call, so a pass never reads a
// record while the administration rewrites it.
#include <cstdint>
#include <string>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"

namespace orun {

class CConfigurationData;

struct SipLabelSettings {
  bool found = false;  // the client has a label with SIP options
  std::uint8_t clientType = 0;
  bool disabled = false;
  std::string labelName;
  std::string description;
  std::string loginName;
  std::string password;
  int fourWireClient = -1;  // the associated four-wire label's client index
  tagSipClientOptions sip{};
  tagAudioSettings audio{};
};

SipLabelSettings ReadSipLabelSettings(const CConfigurationData& configuration, int client);
bool IsSipLabelDisabled(const CConfigurationData& configuration, int client);

// Selector number (0-based, keys only, layout entries not counted) of the
// client: its label id and flags (1 talk, 2 listen); false when it has none.
bool ReadSelectorAssignment(const CConfigurationData& configuration, int client, int selector, int& labelId,
                            int& flags);

}  // namespace orun
