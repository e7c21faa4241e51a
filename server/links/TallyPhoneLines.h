#pragma once
// Phone lines as the tally display sees them: a local SIP client (types
// 100-149) whose label names an associated four-wire label. Its receive
// side is the SIP client's audio, its transmit side the four-wire client's.
//
// Threads: callers hold the store's read lock.
#include <cstdint>

#include "common/net/TallyMessages.h"
#include "server/config/LocalClients.h"

namespace orun {

struct TallyPhoneLine {
  int client = -1;  // the SIP client
  std::int16_t label = kNoLabel;
  int fourWireClient = -1;  // -1 when the four-wire label is no local client
};

// False when the label (a client's label id) is no phone line.
bool FindTallyPhoneLine(const CConfigurationData& config, int label, TallyPhoneLine& line);

// visit(line) for every phone line in the store's order.
template <typename Visit>
void ForEachTallyPhoneLine(const CConfigurationData& config, Visit visit) {
  ForEachLocalClient(config, [&](int, std::int16_t label) {
    TallyPhoneLine line;
    if (FindTallyPhoneLine(config, label, line)) visit(line);
  });
}

// The line's entry: its client, its name (the long external name of a label
// with an alpha function, else its display name) and its description as the
// number, each cut to 20 characters, the rest zero.
void FillTallyDescription(const CConfigurationData& config, const TallyPhoneLine& line, TallyDescriptionEntry& entry);

}  // namespace orun
