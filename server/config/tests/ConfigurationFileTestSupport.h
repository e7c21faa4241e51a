#pragma once
// Helpers of the configuration-file tests: a small configuration with one
// label of every kind, and sink output rendered as UTF-8 text.
#include <functional>
#include <string>
#include <vector>

#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CConfigurationTextSink.h"
#include "common/records/SelectorBlock.h"

namespace orun::test {

// Sink output as UTF-8, without the byte-order mark.
inline std::string RenderText(const std::function<void(IConfigurationSink&)>& write) {
  std::u16string buffer;
  CConfigurationTextSink sink(buffer);
  write(sink);
  return Utf16ToUtf8(LeBytesToUtf16(sink.Bytes()));
}

// One key line as the file spells it: key padded to 50 columns, "= ", value, CR LF.
inline std::string KeyLine(std::string key, const std::string& value) {
  key.resize(50, ' ');
  return key + "= " + value + "\r\n";
}

inline std::string Section(const std::string& name, const std::string& lines) {
  return "[" + name + "]\r\n\r\n" + lines + "\r\n\r\n";
}

// A local client made as the editing operations make one: label, type,
// records copied from the defaults.
inline std::int16_t AddLocalClient(CConfigurationData& config, int number, int labelId, std::uint8_t type,
                                   const char* loginName) {
  if (config.CreateLabelWithId(kSystemLocal, 0, kKindClient, number, labelId) < 0) return kNoLabel;
  config.SetClientType(labelId, type);
  for (const LabelLink link : {LabelLink::SelectorAssignmentsTemplate, LabelLink::AudioSettingsTemplate,
                               LabelLink::ClientOptionsTemplate, LabelLink::AssociatedFourwire}) {
    config.SetLabelLink(labelId, link, kNoLabel);
  }
  config.SetRtsAlphaFunctionIndex(labelId, kNoRtsAlphaIndex);
  config.SetRtsAlphaFunctionType(labelId, kNoRtsAlphaType);
  config.AudioSettings().Copy(number, kDefaultRecord);
  config.InitClientOptions(number);
  config.SelectorAssignments().Copy(number, kDefaultRecord);
  SetWideField(config.Credentials().Get(number)->loginName, loginName);
  config.Credentials().RaiseCount(number);
  return static_cast<std::int16_t>(labelId);
}

inline void AddSelector(CConfigurationData& config, int client, std::int16_t labelId, std::uint8_t type,
                        std::uint8_t flags = 0, std::uint16_t hotkey = 0) {
  tagSelectorAssignments& block = *config.SelectorAssignments().Get(client);
  const int entry = SelectorCountOf(block);
  tagSelectorAssignment given{};
  given.labelId = labelId;
  given.type = type;
  given.flags = flags;
  given.hotkey = hotkey;
  SetSelectorAssignment(block, entry, given);
  block.selectorCount = static_cast<std::int16_t>(entry + 1);
}

}  // namespace orun::test
