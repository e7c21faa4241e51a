#pragma once
// The label list: the label registry plus the accessors of the label
// record's fields and the texts shown for a label. Every accessor takes a
// label (id, client index below 10000, or -1 for none); a label that is not
// found makes a getter return false (or its fallback text) and a setter do
// nothing. Setters marked "reports" call OnLabelChanged with the label id.
//
// The identity setters change the record only: the index tables keep the
// old identity until RegisterLabel is called.
//
// Threads: as CLabelRegistry. Texts are returned by value, so two threads
// may ask for names at once.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/CLabelRegistry.h"

namespace orun {

// The four label ids a client's label names besides its own.
enum class LabelLink { SelectorAssignmentsTemplate, AudioSettingsTemplate, ClientOptionsTemplate, AssociatedFourwire };

// Which of the two selector names SetSelectorNames writes.
enum SelectorNameMask : int { kSelectorNameMain = 0x01, kSelectorNameListenOnly = 0x02 };

// GetLabelText mode of a listen-only key.
constexpr int kLabelTextListenOnly = 2;

class CLabelList : public CLabelRegistry {
 public:
  CLabelList() = default;

  // Identity fields (record only); SetClientType reports.
  bool SetSystemCategory(int label, std::uint8_t category);
  bool SetSystemIndex(int label, std::uint8_t systemIndex);
  bool SetLabelKind(int label, std::uint8_t kind);
  bool SetLabelNumber(int label, std::int16_t number);
  bool SetClientType(int label, std::uint8_t clientType);
  bool GetClientType(int label, std::uint8_t& clientType) const;

  // Texts. The description takes 50 characters and does not report; the
  // selector names (20 characters, mask of SelectorNameMask) and the
  // external names (20 and 8 characters) report.
  bool SetDescription(int label, std::string_view text);
  bool SetSelectorNames(int label, int mask, std::string_view text);
  bool SetExternalNameLong(int label, std::string_view text);
  bool SetExternalNameShort(int label, std::string_view text);

  // "NO LABEL" when not found. Mode 2 is a listen-only key: without fallback
  // its own name even when empty, with fallback its own name when set.
  // Otherwise the first set of selector name, long external name, short
  // external name.
  std::string GetLabelText(int label, int mode, bool fallback) const;
  // The stored names, or with generate a usable substitute (see LabelNames.h).
  std::string GetExternalNameLong(int label, bool generate) const;
  std::string GetExternalNameShort(int label, bool generate) const;
  // "<Invalid>" when not found.
  std::string GetDescription(int label) const;

  // SELECTOR_ASSIGNMENT_RESTRICTION bit 0..3; reports when the bit changed.
  bool GetSelectorAssignmentRestriction(int label, int bit, bool& on) const;
  bool SetSelectorAssignmentRestriction(int label, int bit, bool on);
  // LABEL_DISABLED; reports when it changed.
  bool GetLabelDisabled(int label, bool& disabled) const;
  bool SetLabelDisabled(int label, bool disabled);
  // LATCH_DISABLE (LabelFlagsA) and the LabelFlagsB bits; no report.
  bool GetLatchDisable(int label, bool& on) const;
  bool SetLatchDisable(int label, bool on);
  bool GetLabelFlagB(int label, LabelFlagsB flag, bool& on) const;
  bool SetLabelFlagB(int label, LabelFlagsB flag, bool on);
  // OVERSEER_PRIVILEGES (low 4 bits); no report.
  bool GetOverseerPrivileges(int label, std::uint8_t& privileges) const;
  bool SetOverseerPrivileges(int label, std::uint8_t privileges);
  // Selector text colours (ARGB, 0 none); the setter reports.
  bool GetSelectorTextColors(int label, std::uint32_t& foreground, std::uint32_t& background) const;
  bool SetSelectorTextColors(int label, std::uint32_t foreground, std::uint32_t background);
  // Template label ids and the associated four-wire; no report.
  bool GetLabelLink(int label, LabelLink link, std::int16_t& labelId) const;
  bool SetLabelLink(int label, LabelLink link, std::int16_t labelId);
  // True when both are set (type not 0xFF, index not 0xFFFF); setters report.
  bool GetRtsAlphaFunction(int label, std::uint16_t& index, std::uint8_t& type) const;
  bool SetRtsAlphaFunctionIndex(int label, std::uint16_t index);
  bool SetRtsAlphaFunctionType(int label, std::uint8_t type);

 private:
  // Runs edit on the label's record; reports afterwards when edit returns true.
  template <typename Edit>
  bool EditRecord(int label, bool reportWhenChanged, Edit edit);
};

}  // namespace orun
