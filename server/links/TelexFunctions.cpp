/*
 * Translates between label identities and the type, matrix and index that name a trunked function,
 * one function for each direction.
 */
#include "server/links/TelexFunctions.h"

#include "server/config/CConfigurationData.h"

namespace orun {
namespace {

constexpr int kIfbAutoTableKind = 8;
constexpr int kTelexFunctionTypesStored = 8;  // types 0-7 are kinds 0-7

}  // namespace

TelexFunction GetRemoteFunctionOfLabel(const CConfigurationData& config, int label) {
  TelexFunction f;
  LabelIdentity identity;
  if (!config.GetLabelIdentity(label, identity)) return f;
  // Matrix and index are filled even when the type stays 255, so callers must test the type first.
  f.matrix = identity.systemIndex;
  f.index = identity.number;
  if (identity.category == kSystemLocal) {
    if (identity.kind == kKindClient || identity.kind == kKindPartyLine) f.type = identity.kind;
  } else if (identity.category == kSystemRts) {
    if (identity.kind < kTelexFunctionTypesStored) f.type = identity.kind;
    else if (identity.kind == kIfbAutoTableKind) f.type = kTelexIfbAutoTableType;
  }
  return f;
}

int GetLabelOfRemoteFunction(const CConfigurationData& config, int type, int matrix, int index) {
  if (matrix == kTelexLocalMatrix) {
    // The local matrix knows only clients and party lines; other types end here without a lookup.
    if (type != 0 && type != 1) return -1;
    return config.GetLabelId(kSystemLocal, 0, type == 0 ? kKindClient : kKindPartyLine, index);
  }
  int kind;
  // Types 0-7 pass unchanged and 130 becomes kind 8. Type 8 itself is refused, as is 255.
  if (type >= 0 && type < kTelexFunctionTypesStored) kind = type;
  else if (type == kTelexIfbAutoTableType) kind = kIfbAutoTableKind;
  else return -1;
  return config.GetLabelId(kSystemRts, matrix, kind, index);
}

}  // namespace orun
