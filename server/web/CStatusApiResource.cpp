/*
 * Resolves a label id to its number for one kind of local label; on either failure code the
 * caller's number is left untouched.
 */
#include "server/web/CStatusApiResource.h"

namespace orun {

int CStatusApiResource::CheckLocalKind(const CConfigurationData& config, int label, int kind, int& number) {
  LabelIdentity identity;
  if (label < 0 || !config.GetLabelIdentity(label, identity)) return kApiNoSuchLabel;
  if (identity.category != kSystemLocal || identity.systemIndex != 0 || identity.kind != kind)
    return kApiWrongLabelCategory;
  number = identity.number;
  return kApiOk;
}

}  // namespace orun
