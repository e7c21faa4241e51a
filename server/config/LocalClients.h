#pragma once
// The clients of local system 0 as the editing operations walk them.
#include <cstdint>

#include "server/config/CConfigurationData.h"

namespace orun {

// Calls visit(client number, label id) for every client of local system 0,
// in client-number order.
template <typename Visit>
void ForEachLocalClient(const CConfigurationData& config, Visit visit) {
  std::int16_t label = kNoLabel;
  while (config.GetNextLabel(label, kSystemLocal, 0, kKindClient, false) != kNoLabel) {
    const tagLabelInfo* record = config.GetLabelRecord(label);
    if (record && IsClientIndex(record->labelIndex)) visit(static_cast<int>(record->labelIndex), label);
  }
}

// The client number of a label that is a client of local system 0; -1 otherwise.
inline int LocalClientNumber(const CConfigurationData& config, int label) {
  LabelIdentity identity;
  if (label == kNoLabel || !config.GetLabelIdentity(label, identity)) return -1;
  const bool localClient = identity.category == kSystemLocal && identity.systemIndex == 0 && identity.kind == kKindClient;
  return localClient && IsClientIndex(identity.number) ? identity.number : -1;
}

// The client whose records a client's template link names; -1 when the
// link is not set or names no local client.
inline int TemplateClientOf(const CConfigurationData& config, int client, LabelLink link) {
  std::int16_t templateId = kNoLabel;
  if (!config.GetLabelLink(client, link, templateId)) return -1;
  return LocalClientNumber(config, templateId);
}

// Calls visit(other client) for every other local client whose template
// link names `client`, when `client` is a template client (its own link
// names its own label).
template <typename Visit>
void ForEachTemplateFollower(const CConfigurationData& config, int client, LabelLink link, Visit visit) {
  const std::int16_t ownId = config.ResolveLabelId(client);
  std::int16_t templateId = kNoLabel;
  if (ownId == kNoLabel || !config.GetLabelLink(ownId, link, templateId) || templateId != ownId) return;
  ForEachLocalClient(config, [&](int other, std::int16_t otherId) {
    std::int16_t otherTemplate = kNoLabel;
    if (other != client && config.GetLabelLink(otherId, link, otherTemplate) && otherTemplate == ownId) visit(other);
  });
}

}  // namespace orun
