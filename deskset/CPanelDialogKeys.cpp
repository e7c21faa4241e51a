/*
 * Opens the two dialogs and finds out what the options dialog changed by comparing snapshots of
 * the client's settings taken before and after it. The snapshots come from the shared tables, not
 * from a dialog result. The outcome returned tells the caller which group of settings differs,
 * whether or not a record could be queued.
 */
#include "deskset/CPanelDialogKeys.h"

#include "client/CClientConfigurationData.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "deskset/IConfigurationDialogRunner.h"
#include "deskset/IOptionsDialogRunner.h"
#include "deskset/ISelectorSession.h"

namespace orun {

CPanelDialogKeys::CPanelDialogKeys(IConfigurationDialogRunner& configuration, IOptionsDialogRunner& options,
                                   const CClientConfigurationData& tables, ISelectorSession& session)
    : m_configuration(configuration), m_options(options), m_tables(tables), m_session(session) {}

void CPanelDialogKeys::RunConfigurationDialog() { (void)m_configuration.RunConfigurationDialog(); }

CPanelDialogKeys::Noted CPanelDialogKeys::Note(int client) const {
  using Option = CClientConfigurationData::DisplayOption;
  // A client without records keeps the defaults, false and 0, in both snapshots, so it compares as
  // unchanged.
  Noted noted;
  (void)m_tables.GetDisplayOption(client, Option::HideDisabledSelectors, noted.hideDisabled);
  (void)m_tables.GetDisplayOption(client, Option::HideSelectorLegends, noted.hideLegends);
  tagAudioSettings audio{};
  if (m_tables.GetAudioSettingsRecord(client, audio) != 0) {
    noted.echoCancellation = audio.echoCancellation;
    noted.sampleRate = audio.encodeSampleRateHz;
  }
  return noted;
}

OptionsDialogOutcome CPanelDialogKeys::RunOptionsDialog() {
  // Read once, so that both snapshots and the records sent belong to the same client however long
  // the dialog stays open.
  const int client = m_session.GetClientIndex();
  const Noted before = Note(client);
  m_options.RunOptionsDialog(static_cast<std::int16_t>(client));
  // The dialog wrote the display options; the audio settings are compared
  // too, as Crossbar may have sent new ones while it was open.
  const Noted after = Note(client);
  OptionsDialogOutcome outcome;
  // Only the end states count: an option ticked and then unticked again is no change.
  outcome.displayChanged = before.hideDisabled != after.hideDisabled || before.hideLegends != after.hideLegends;
  outcome.audioChanged = before.echoCancellation != after.echoCancellation || before.sampleRate != after.sampleRate;
  if (outcome.displayChanged) {
    tagClientOptions slot{};
    // Read again after the dialog, so the whole record goes out with its present values. Size 0
    // means there is no record, and nothing is queued.
    const std::size_t size = m_tables.GetClientOptionsRecord(client, slot);
    if (size != 0) (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0, &slot, size);
  }
  if (outcome.audioChanged) {
    tagAudioSettings audio{};
    const std::size_t size = m_tables.GetAudioSettingsRecord(client, audio);
    if (size != 0) (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, 0, &audio, size);
  }
  return outcome;
}

}  // namespace orun
