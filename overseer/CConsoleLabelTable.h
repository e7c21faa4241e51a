#pragma once
// The console's label table: the shared label list addressed the way the
// console's windows address it. A key is a label id (10000 or more) or a
// local client index (below 10000, turned into the client's label id through
// the local index); -1 and unknown keys make getters return "not found"
// (false, -1, "NO LABEL", "<Invalid>") and setters change nothing.
//
// Only the console's own shapes are here (local kinds by number, the walk
// over every system, the flags by name, the client-type tests); records,
// ids, index tables and texts are the shared CLabelList's.
//
// Threads: the user-interface thread only (see CConsoleStore).
#include <cstdint>
#include <string>

#include "common/records/CLabelList.h"

namespace orun {

class CConsoleLabelTable : public CLabelList {
 public:
  // Every record free, counts 0, next id 10000, index tables empty.
  void ResetLabels() { Reset(); }

  // A label at the first free number of local kind 0 (client, 0-999), 1
  // (party line, 0-49) or 2 (fixed group, 0-99) of system 0, counted in its
  // kind; -1 when the kind is full or not one of these.
  std::int16_t AddLocalLabel(int kind) { return CreateLocalLabel(kind); }
  // A label of local system 0 at (kind, number) with the next free id;
  // clients start with no templates and no RTS alpha function. -1 when no
  // id, record or index entry is left.
  using CLabelRegistry::AllocateLabel;
  std::int16_t AllocateLabel(int kind, int number) { return AllocateLabel(kSystemLocal, 0, kind, number); }
  // A label with a given id and identity in the first free record; the id,
  // or -1 when the id is out of range or taken or the identity is outside
  // the tables.
  std::int16_t InsertLabel(int category, int systemIndex, int kind, int number, int labelId);

  // The label id of local kind 0-2 at number (system 0); -1 when none.
  using CLabelRegistry::GetLabelId;
  std::int16_t GetLabelId(int kind, int number) const { return GetLabelId(kSystemLocal, 0, kind, number); }
  // Iterator: from key (-1 for the first) the next label id, stored in key
  // and returned; -1 at the end. With kind -1 it walks every label: local
  // systems 0-31 (clients, party lines, fixed groups), RTS systems 0-30
  // (kinds 0-8), Delec systems 0-5 (channels 0-63). With kind 0-2 it stays
  // in that kind of local system `systemIndex`.
  using CLabelRegistry::GetNextLabel;
  std::int16_t GetNextLabel(std::int16_t& key, int kind = -1, int systemIndex = 0) const;

  // Identity fields of a label; false (output untouched) when not found.
  bool GetLabelKind(int key, std::uint8_t& kind) const;
  bool GetSystemCategory(int key, std::uint8_t& category) const;
  bool GetLabelNumber(int key, std::int16_t& number) const;
  bool IsPartyLine(int key) const { return IsLabelKind(key, kKindPartyLine); }
  // Flag 2 writes SELECTOR_NAME_LISTEN_ONLY, flag 1 SELECTOR_NAME (20 characters each).
  bool SetSelectorName(int key, int flags, std::string_view text) { return SetSelectorNames(key, flags, text); }

  // SELECTOR_ASSIGNMENT_RESTRICTION bit 0-3: sets it and returns the old
  // bit; false for an unknown key or bit.
  bool SetAssignmentRestriction(int key, int bit, bool on);
  // The short name of RTS alpha function type 0-7; "INVALID FUNCTION TYPE".
  static std::string GetRtsAlphaFunctionTypeName(int type);

  // The option bits of byte 280.
  bool GetPartyLineOperation(int key, bool& on) const {
    return GetLabelFlagB(key, kAppendDescriptionToMemberSelectorName, on);
  }
  bool SetPartyLineOperation(int key, bool on) {
    return SetLabelFlagB(key, kAppendDescriptionToMemberSelectorName, on);
  }
  bool GetAllowAnonymousLogin(int key, bool& on) const { return GetLabelFlagB(key, kAllowAnonymousLogin, on); }
  bool SetAllowAnonymousLogin(int key, bool on) { return SetLabelFlagB(key, kAllowAnonymousLogin, on); }
  bool GetShowSelectorWhenOffline(int key, bool& on) const { return GetLabelFlagB(key, kShowSelectorWhenOffline, on); }
  bool SetShowSelectorWhenOffline(int key, bool on) { return SetLabelFlagB(key, kShowSelectorWhenOffline, on); }
  bool GetIfbDestination(int key, bool& on) const { return GetLabelFlagB(key, kIfbDestination, on); }
  bool SetIfbDestination(int key, bool on) { return SetLabelFlagB(key, kIfbDestination, on); }
  bool GetIsoDestination(int key, bool& on) const { return GetLabelFlagB(key, kIsoDestination, on); }
  bool SetIsoDestination(int key, bool on) { return SetLabelFlagB(key, kIsoDestination, on); }
  bool GetAllowMemberAssignmentToMultiplePartyLines(int key, bool& on) const {
    return GetLabelFlagB(key, kAllowMemberAssignmentToMultiplePartyLines, on);
  }
  bool SetAllowMemberAssignmentToMultiplePartyLines(int key, bool on) {
    return SetLabelFlagB(key, kAllowMemberAssignmentToMultiplePartyLines, on);
  }
  bool GetUseDomainAuthentication(int key, bool& on) const { return GetLabelFlagB(key, kUseDomainAuthentication, on); }
  bool SetUseDomainAuthentication(int key, bool on) { return SetLabelFlagB(key, kUseDomainAuthentication, on); }

  // Template label ids (-1 none) and the associated four-wire label.
  bool GetSelectorAssignmentsTemplate(int key, std::int16_t& id) const {
    return GetLabelLink(key, LabelLink::SelectorAssignmentsTemplate, id);
  }
  bool SetSelectorAssignmentsTemplate(int key, std::int16_t id) {
    return SetLabelLink(key, LabelLink::SelectorAssignmentsTemplate, id);
  }
  bool GetAudioSettingsTemplate(int key, std::int16_t& id) const {
    return GetLabelLink(key, LabelLink::AudioSettingsTemplate, id);
  }
  bool SetAudioSettingsTemplate(int key, std::int16_t id) {
    return SetLabelLink(key, LabelLink::AudioSettingsTemplate, id);
  }
  bool GetClientOptionsTemplate(int key, std::int16_t& id) const {
    return GetLabelLink(key, LabelLink::ClientOptionsTemplate, id);
  }
  bool SetClientOptionsTemplate(int key, std::int16_t id) {
    return SetLabelLink(key, LabelLink::ClientOptionsTemplate, id);
  }
  bool GetAssociatedFourwire(int key, std::int16_t& id) const {
    return GetLabelLink(key, LabelLink::AssociatedFourwire, id);
  }

  // Client-type tests by key; false for unknown keys.
  bool IsPanelClient(int key) const;       // 10-49
  bool IsPortlinkClient(int key) const;    // 50-99
  bool IsFourWireInterface(int key) const; // 50
  bool IsRtsTrunkClient(int key) const;    // 53 or 107
  bool IsSipClient(int key) const;         // 100-149
  bool IsRtspClient(int key) const;        // 150
  // The client type of a client index or label; -1 when not found.
  int ClientTypeOf(int key) const;
};

}  // namespace orun
