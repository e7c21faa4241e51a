/*
 * Copies what a SIP client needs from the configuration store, so that its thread can work without
 * holding the store's lock. Each function takes the shared lock for its whole body, and the record
 * pointers it looks up are not handed out. Callers get values, which can be out of date as soon as
 * the lock is released.
 */
#include "server/sip/SipLabelSettings.h"

#include <mutex>
#include <shared_mutex>

#include "common/records/RecordFields.h"
#include "server/config/CConfigurationData.h"

namespace orun {

SipLabelSettings ReadSipLabelSettings(const CConfigurationData& configuration, int client) {
  SipLabelSettings out;
  const std::shared_lock lock(configuration.AccessMutex());
  const tagSipClientOptions* sip = configuration.ClientOptions().Sip(client);
  const tagAudioSettings* audio = configuration.AudioSettings().Get(client);
  const tagClientCredentials* credentials = configuration.Credentials().Get(client);
  // One absent record leaves every field at its default, so callers must look at found before
  // using the rest.
  if (sip == nullptr || audio == nullptr || credentials == nullptr) return out;
  out.found = true;
  out.sip = *sip;
  out.audio = *audio;
  out.clientType = configuration.ClientTypeOf(client);
  (void)configuration.GetLabelDisabled(client, out.disabled);
  out.labelName = configuration.GetLabelText(client, 0, true);
  out.description = configuration.GetDescription(client);
  out.loginName = WideFieldToUtf8(credentials->loginName);
  out.password = WideFieldToUtf8(credentials->loginPassword);
  std::int16_t fourWire = -1;
  LabelIdentity identity;
  // The order matters: the identity is used only after its lookup succeeded. A link to a label
  // that is not local or not a client leaves fourWireClient at -1.
  if (configuration.GetLabelLink(client, LabelLink::AssociatedFourwire, fourWire) && fourWire >= 0 &&
      configuration.GetLabelIdentity(fourWire, identity) && configuration.IsLocalLabel(fourWire) &&
      identity.kind == kKindClient) {
    out.fourWireClient = identity.number;
  }
  return out;
}

bool IsSipLabelDisabled(const CConfigurationData& configuration, int client) {
  const std::shared_lock lock(configuration.AccessMutex());
  bool disabled = false;
  (void)configuration.GetLabelDisabled(client, disabled);
  return disabled;
}

bool ReadSelectorAssignment(const CConfigurationData& configuration, int client, int selector, int& labelId,
                            int& flags) {
  const std::shared_lock lock(configuration.AccessMutex());
  const tagSelectorAssignments* block = configuration.SelectorAssignments().Get(client);
  if (block == nullptr || selector < 0) return false;
  // A stored count outside 0 to kMaxSelectors is treated as no entries, not cut to the limit.
  const int count = block->selectorCount >= 0 && block->selectorCount <= kMaxSelectors ? block->selectorCount : 0;
  int key = 0;
  for (int i = 0; i < count; ++i) {
    const tagSelectorAssignment& entry = block->entries[i];
    if (entry.labelId < 0) continue;
    // Only entries with a label advance key: with label ids 7, -1, 9, selector 1 gives 9. When
    // nothing matches, labelId and flags keep the caller's values.
    if (key++ != selector) continue;
    labelId = entry.labelId;
    flags = entry.type & (kSelectorTalk | kSelectorListen);
    return true;
  }
  return false;
}

}  // namespace orun
