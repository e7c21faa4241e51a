/*
 * Holds the bytes of a label record and of one client's audio settings, options and selector
 * block, and compares them with the store when Commit runs. The object must be built before the
 * first field is written and Commit called after the last one; destroying it without Commit hands
 * nothing on. A changed client record goes through CClientRecordEditor as a whole, while the label
 * is only reported by its id.
 */
#include "server/config/CLabelBodyChanges.h"

#include <cstring>

#include "common/records/SelectorBlock.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"

namespace orun {
namespace {

// When the record changed: its new bytes into now, the old ones back in place.
template <typename Record>
bool TakeChanged(Record& current, const Record& before, Record& now) {
  if (std::memcmp(&current, &before, sizeof current) == 0) return false;
  std::memcpy(&now, &current, sizeof now);
  // The whole-record setter called next then starts from the state before the body, not from a
  // record that already holds the new values.
  std::memcpy(&current, &before, sizeof current);
  return true;
}

}  // namespace

CLabelBodyChanges::CLabelBodyChanges(CConfigurationData& config, int labelId, int client)
    : m_config(config), m_labelId(labelId), m_client(client) {
  if (const tagLabelInfo* label = labelId == kNoLabel ? nullptr : config.GetLabelRecord(labelId)) m_label = *label;
  if (client < 0) return;
  // A client that is not negative must have all three records, since the pointers are used
  // directly.
  m_audio = *config.AudioSettings().Get(client);
  m_options = *config.ClientOptions().Get(client);
  m_selectors = std::make_unique<tagSelectorAssignments>(*config.SelectorAssignments().Get(client));
}

CLabelBodyChanges::~CLabelBodyChanges() = default;

void CLabelBodyChanges::Commit() {
  if (const tagLabelInfo* label = m_labelId == kNoLabel ? nullptr : m_config.GetLabelRecord(m_labelId);
      label && std::memcmp(label, &m_label, sizeof m_label) != 0) {
    m_config.OnLabelChanged(label->labelId);
  }
  if (m_client < 0) return;
  CClientRecordEditor editor(m_config);
  if (tagAudioSettings now; TakeChanged(*m_config.AudioSettings().Get(m_client), m_audio, now)) {
    editor.SetAudioSettings(m_client, &now, sizeof now, false);
  }
  if (tagClientOptions now; TakeChanged(*m_config.ClientOptions().Get(m_client), m_options, now)) {
    editor.SetClientOptions(m_client, &now, sizeof now, false);
  }
  tagSelectorAssignments& current = *m_config.SelectorAssignments().Get(m_client);
  if (std::memcmp(&current, m_selectors.get(), sizeof current) != 0) {
    // The copy must be taken before the old block is written over current, or the new entries
    // would be lost.
    const auto now = std::make_unique<tagSelectorAssignments>(current);
    current = *m_selectors;
    // The used part only: entries past the count stay as they were.
    editor.SetSelectorAssignments(m_client, now.get(),
                                  kSelectorHeaderBytes + kSelectorEntryBytes * SelectorCountOf(*now), false);
  }
}

}  // namespace orun
