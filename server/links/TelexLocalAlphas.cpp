/*
 * Copies the names and restrictions of local labels into this server's slot of the alphas store.
 * UpdateLocalAlpha handles one label; the full pass applies it to the local clients and party
 * lines and sends nothing, while the change pass applies it to labels the tracker has marked and
 * sends those it updated.
 */
#include "server/links/TelexLocalAlphas.h"

#include <string>

#include "platform/Text.h"
#include "server/config/CConfigurationChangeTracker.h"
#include "server/config/CConfigurationData.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/ITelexRequestSender.h"
#include "server/links/TelexFunctions.h"

namespace orun {
namespace {

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// n characters of text, upper-cased and padded with blanks.
std::u16string Padded(const std::string& text, std::size_t n) {
  std::u16string wide = Utf8ToUtf16(text);
  // The resize cuts as well as pads, counting UTF-16 units: "ab" at 4 becomes "AB" and two blanks.
  wide.resize(n, u' ');
  for (char16_t& c : wide) c = UpperAscii(c);
  return wide;
}

void Narrow(const std::u16string& wide, char* out) {
  // No terminator is written, so out needs exactly wide.size() characters.
  for (std::size_t i = 0; i < wide.size(); ++i) out[i] = wide[i] <= 0xFF ? static_cast<char>(wide[i]) : '?';
}

}  // namespace

bool UpdateLocalAlpha(const CConfigurationData& config, CTelexAlphas& store, int label) {
  const TelexFunction f = GetRemoteFunctionOfLabel(config, label);
  LabelIdentity identity;
  // The type test alone is not enough, since RTS labels can also have type 0 or 1; the category
  // test keeps them out. The index test keeps the array writes below in range.
  if (f.type > 1 || !config.GetLabelIdentity(label, identity) || identity.category != kSystemLocal || f.index < 0 ||
      f.index >= kTelexFunctionsPerType)
    return false;
  tagMatrixAlphas& m = store.Matrix(kOwnMatrixSlot);
  // The 8-character alphas come from the long name, the 4- and 6-character ones from the short
  // name, so the shorter need not be a prefix of the longer.
  const std::u16string longName = Padded(config.GetExternalNameLong(label, false), 8);
  const std::string shortName = config.GetExternalNameShort(label, false);
  for (int c = 0; c < 8; ++c) m.alpha8U[f.type][f.index][c] = longName[static_cast<std::size_t>(c)];
  Narrow(longName, m.alpha8[f.type][f.index]);
  Narrow(Padded(shortName, 4), m.alpha4[f.type][f.index]);
  Narrow(Padded(shortName, 6), m.alpha6[f.type][f.index]);
  bool restriction2 = false, restriction3 = false;
  config.GetSelectorAssignmentRestriction(label, 2, restriction2);
  config.GetSelectorAssignmentRestriction(label, 3, restriction3);
  // Selector 2 gives bit value 2 and selector 3 gives 1, so both together store 3.
  m.restrictions[f.type][f.index] = static_cast<std::uint8_t>((restriction2 ? 2 : 0) | (restriction3 ? 1 : 0));
  return true;
}

void UpdateAllLocalAlphas(const CConfigurationData& config, CTelexAlphas& store) {
  for (const int kind : {kKindClient, kKindPartyLine}) {
    std::int16_t label = kNoLabel;
    while (config.GetNextLabel(label, kSystemLocal, 0, kind, false) != kNoLabel) UpdateLocalAlpha(config, store, label);
  }
}

void SendChangedLocalAlphas(CConfigurationData& config, CTelexAlphas& store, ITelexRequestSender& sender) {
  CConfigurationChangeTracker& tracker = config.ChangeTracker();
  // The summary mark is cleared before the labels are taken; clearing it afterwards could wipe out
  // a change marked during the walk.
  if (!tracker.TestAndClear(kObserverTelexTrunking, ChangeItem::SomeLabel, 0)) return;
  for (int index = tracker.TakeNext(kObserverTelexTrunking, ChangeItem::Label, 0); index >= 0;
       index = tracker.TakeNext(kObserverTelexTrunking, ChangeItem::Label, index + 1)) {
    const int label = kFirstLabelId + index;
    // The label's mark is already taken, so a label of another sort is dropped here and not looked
    // at again until it changes.
    if (!UpdateLocalAlpha(config, store, label)) continue;
    const TelexFunction f = GetRemoteFunctionOfLabel(config, label);
    sender.SendLocalAlphas(f.type, f.index, 1);
  }
}

}  // namespace orun
