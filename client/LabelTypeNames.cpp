/*
 * Turns numeric label, client and function type codes into display names. GetLabelTypeName chooses
 * by category first and kind second, and hands local clients on to GetClientTypeName. Codes that
 * match nothing give a fixed invalid text instead of an error.
 */
#include "client/LabelTypeNames.h"

#include <cstdio>

#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

// Indexed by kind, so reordering the entries would rename labels.
constexpr const char* kRtsKindNames[] = {
    "RTS Port",  "RTS Party Line",    "RTS IFB",           "RTS Special List",      "RTS Relay",
    "RTS ISO",   "RTS UPL Resources", "RTS IFB Special List", "RTS IFB with Auto-Table",
};
constexpr int kRtsKindCount = sizeof kRtsKindNames / sizeof kRtsKindNames[0];

// RTS alpha function types 0..7: long and short names.
constexpr const char* kRtsAlphaFunctionNames[][2] = {
    {" RTS Port", "Port"},
    {" RTS Partyline", "Partyline"},
    {" RTS IFB", "IFB"},
    {" RTS Special List", "Special List"},
    {" RTS Relay", "Relay"},
    {" RTS ISO", "ISO"},
    {" RTS URL Resources", "URL Resources"},
    {" RTS IFB Special List", "IFB Special List"},
};
constexpr int kRtsAlphaFunctionCount = sizeof kRtsAlphaFunctionNames / sizeof kRtsAlphaFunctionNames[0];

}  // namespace

std::string GetClientTypeName(int clientType, bool longName) {
  // The range check precedes the narrowing cast; otherwise 256 would wrap to 0 and be looked up as
  // that type.
  const ClientTypeRow* row =
      clientType >= 0 && clientType < kClientTypeEnd ? FindClientType(static_cast<std::uint8_t>(clientType)) : nullptr;
  if (!row) return kInvalidLabelTypeText;
  return longName ? row->longName : row->shortName;
}

std::string GetLabelTypeName(int category, int kind, int clientType, bool longName) {
  if (category == kSystemLocal) {
    // clientType and longName matter only for this kind.
    if (kind == kKindClient) return GetClientTypeName(clientType, longName);
    if (kind == kKindPartyLine) return "Party Line";
    if (kind == kKindFixedGroup) return "Fixed Group";
  } else if (category == kSystemRts) {
    if (kind >= 0 && kind < kRtsKindCount) return kRtsKindNames[kind];
  } else if (category == kSystemDelec && kind >= 0 && kind < kDelecChannels) {
    char text[32];
    // Channels are shown counting from 1: kind 0 gives "Delec Channel 1".
    std::snprintf(text, sizeof text, "Delec Channel %d", kind + 1);
    return text;
  }
  // An unmatched kind within a known category ends here too.
  return kInvalidLabelTypeText;
}

std::string GetRtsAlphaFunctionTypeName(int type, bool longName) {
  if (type < 0 || type >= kRtsAlphaFunctionCount) return kInvalidFunctionTypeText;
  // Column 0 is the long name: type 1 gives " RTS Partyline" or "Partyline".
  return kRtsAlphaFunctionNames[type][longName ? 0 : 1];
}

}  // namespace orun
