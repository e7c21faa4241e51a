/*
 * Turns a command on one selector into a single request queued on the session. Each sender maps
 * the selector to a label id through LabelOf and gives up before queueing when that is negative.
 * OnCommand drops the senders' results, so its true says only that the command was recognised.
 * Beyond the two references no state is kept: label and option records are read from the tables
 * anew on each call.
 */
#include "deskset/CSelectorCommands.h"

#include "client/CClientConfigurationData.h"
#include "common/log/Trace.h"
#include "common/net/ClientServerMessages.h"
#include "common/records/ConfigurationLimits.h"
#include "deskset/DesksetDlgIds.h"
#include "platform/Text.h"

namespace orun {

bool CSelectorCommands::OnCommand(int command, int selector) {
  switch (command) {
    case panel::kSelectorVolumeUpFromMenu:
    case panel::kSelectorVolumeUpFromKey: StepSelectorVolume(selector, +1); return true;
    case panel::kSelectorVolumeDownFromMenu:
    case panel::kSelectorVolumeDownFromKey: StepSelectorVolume(selector, -1); return true;
    case panel::kSelectorVolumeReset: {
      // The step is -1 as for a volume down, so the label value alone marks this request as a
      // reset.
      const SelectorVolumeGainPayload reset{kAllLabels, -1};
      m_host.QueueRequest(MessageId::DESKSET_SELECTOR_VOLUME_GAIN, 0, &reset, sizeof reset);
      return true;
    }
    case panel::kClientLogin: SendClientLogin(selector); return true;
    case panel::kReleaseRemoteTalk: SendReleaseRemoteTalk(selector); return true;
    case panel::kDisconnect: SendDisconnect(selector); return true;
    default: return false;
  }
}

int CSelectorCommands::LabelOf(int selector) const {
  if (selector < 0 || selector >= kMaxSelectors) return -1;
  const int label = m_tables.GetSelectorLabelId(0, selector);
  // An id out of range becomes -1 as well, so callers need only one test for a negative value
  // before they cast the label to unsigned.
  return IsLabelIdInRange(label) ? label : -1;
}

bool CSelectorCommands::IsAdministrator() const {
  tagClientOptions options{};
  // A failed read of the own options record counts as not being administrator, because && stops
  // before the field is looked at.
  return m_tables.GetClientOptionsRecord(m_host.OwnClientIndex(), options) != 0 &&
         options.panel.administratorPrivileges != 0;
}

bool CSelectorCommands::StepSelectorVolume(int selector, std::int16_t step) {
  const int label = LabelOf(selector);
  if (label < 0) return false;
  const SelectorVolumeGainPayload payload{static_cast<std::uint16_t>(label), step};
  return m_host.QueueRequest(MessageId::DESKSET_SELECTOR_VOLUME_GAIN, 0, &payload, sizeof payload);
}

bool CSelectorCommands::SendClientLogin(int selector) {
  bool disabled = false;
  const int label = LabelOf(selector);
  // The request depends on the label's present state, so a failed read ends here: without it there
  // is no telling whether to send 0 or 1.
  if (label < 0 || !m_tables.ReadLabels([&](const CLabelList& labels) { return labels.GetLabelDisabled(label, disabled); }))
    return false;
  // The entry enables a disabled login and disables any other.
  const DisableRequestPayload payload{static_cast<std::uint16_t>(label), static_cast<std::uint16_t>(disabled ? 0 : 1)};
  return m_host.QueueRequest(MessageId::DISABLE_REQUEST, 0, &payload, sizeof payload);
}

bool CSelectorCommands::SendReleaseRemoteTalk(int selector) {
  tagLabelInfo target{}, own{};
  const int label = LabelOf(selector);
  // Two records are needed because the payload names the target by client index but this client by
  // label id.
  if (label < 0 || !m_tables.GetLabelRecord(label, target) ||
      !m_tables.GetLabelRecord(m_host.OwnClientIndex(), own))
    return false;
  const bool localClient =
      target.systemType == kSystemLocal && target.systemIndex == 0 && target.labelCategory == kKindClient;
  if (!localClient || !IsClientIndex(target.labelIndex)) {
    TracePrint("Release remote talk: label %d is not a client of this system", label);
    return false;
  }
  ReleaseRemoteTalkPayload payload{};
  payload.clientIndex = static_cast<std::uint16_t>(target.labelIndex);
  payload.labelId = static_cast<std::uint16_t>(own.labelId);
  payload.reason = kReleaseReason;
  return m_host.QueueRequest(MessageId::RELEASE_REMOTE_TALK_REQUEST, 0, &payload, sizeof payload);
}

bool CSelectorCommands::SendDisconnect(int selector) {
  const int label = LabelOf(selector);
  if (label < 0) return false;
  return m_host.QueueRequest(MessageId::DISCONNECT_REQUEST, static_cast<std::uint16_t>(label), nullptr, 0);
}

bool CSelectorCommands::Dial(int selector, std::string_view digits) {
  const int label = LabelOf(selector);
  if (digits.empty() || label < 0) return false;
  DialSequencePayload payload{};
  payload.destinationLabelId = static_cast<std::uint16_t>(label);
  Utf8ToField(digits, payload.digits, std::size(payload.digits));
  // The key is latched only after the request was queued, so a refused dial leaves the selector as
  // it was.
  if (!m_host.QueueRequest(MessageId::DIAL_SEQUENCE_REQUEST, 0, &payload, sizeof payload)) return false;
  m_host.LatchOnSelector(selector, kDialLatchBits);
  return true;
}

SelectorMenuEntries CSelectorCommands::MenuFor(int selector, bool keyDisabled) const {
  tagLabelInfo label{};
  const int id = LabelOf(selector);
  // The id is tested first so that no record is looked up for -1. Without a record the rules get
  // null instead of the zeroed label.
  const bool found = id >= 0 && m_tables.GetLabelRecord(id, label);
  return SelectorMenuRules(found ? &label : nullptr, IsAdministrator(), keyDisabled);
}

}  // namespace orun
