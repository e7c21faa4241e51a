/*
 * Turns a label into a tally phone line, then fills the fixed-size record that describes the line
 * so found.
 */
#include "server/links/TallyPhoneLines.h"

#include <cstring>

#include "common/records/ClientTypes.h"
#include "platform/Text.h"

namespace orun {

bool FindTallyPhoneLine(const CConfigurationData& config, int label, TallyPhoneLine& line) {
  const int client = LocalClientNumber(config, label);
  if (client < 0 || !IsSipType(config.ClientTypeOf(client))) return false;
  std::int16_t fourWire = kNoLabel;
  // The caller's line is written only after this last test, so it stays unchanged on false.
  if (!config.GetLabelLink(label, LabelLink::AssociatedFourwire, fourWire) || fourWire < kFirstLabelId) return false;
  line.client = client;
  line.label = static_cast<std::int16_t>(label);
  // A four-wire label without a local client does not reject the line; only its transmit side is
  // missing.
  line.fourWireClient = LocalClientNumber(config, fourWire);
  return true;
}

void FillTallyDescription(const CConfigurationData& config, const TallyPhoneLine& line, TallyDescriptionEntry& entry) {
  std::memset(&entry, 0, sizeof entry);
  entry.client = static_cast<std::uint16_t>(line.client);
  std::uint16_t alphaIndex = 0;
  std::uint8_t alphaType = 0;
  std::string name;
  if (config.GetRtsAlphaFunction(line.label, alphaIndex, alphaType))
    name = config.GetExternalNameLong(line.label, false);
  // This fallback also serves a label that has an alpha function but an empty long name.
  if (name.empty()) name = config.GetLabelText(line.label, 0, true);
  Utf8ToField(name, entry.name, kTallyTextUnits);
  Utf8ToField(config.GetDescription(line.label), entry.number, kTallyTextUnits);
}

}  // namespace orun
