#pragma once
// One panel window's edit modes and selector commands, without a toolkit.
//
//   0 --32884--> 1 --party line--> 2 --another party line--> 2 (update sent, the new one asked for)
//                                  2 --the same party line or 32884--> 0 (update sent)
//   0 --33015--> 3 --selector--> 4 --selector or empty click--> 3 (moved or deleted, 2001)
//   0 --33016--> 5 --selector--> 6 --selector or empty click--> 5 (moved, 2001)
//   3, 4 --33015--> 0   5, 6 --33016--> 0   1 --32884--> 0
//
// The three mode keys exclude each other: another mode's key leaves the
// mode first. Every action restarts the 20 s time-out (timer 10007), which
// leaves the mode. While a mode is on, every selector key is passive (a
// press posts its command without changing) and shows no voice activity;
// leaving gives the keys back, shows the indications again and gives the
// mode's key its idle face. New assignments (33006) end party-line
// editing; a configuration change (33002) enters modes 3-6 again after the
// refresh, so their marks survive it.
//
// Beside the modes: reveal hidden selectors (33018), the selector commands
// on the context selector (CSelectorCommands) and the dial pad (32901,
// 32908 open or close it; 32900 dials).
//
// Threads: the user-interface thread only.
#include <bitset>
#include <cstdint>
#include <string>

#include "common/records/ConfigurationLimits.h"
#include "deskset/CPartyLineEditing.h"
#include "deskset/CSelectorCommands.h"
#include "deskset/CSelectorRelocation.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/ISelectorCommandHost.h"

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;
class IEditModeSession;
class IEditModeWindow;
class ISelectorSession;

struct PanelEditModesParts {
  CPanelKeyView& keys;
  CClientConfigurationData& tables;
  ISelectorSession& session;
  IEditModeSession& editSession;
  IEditModeWindow& window;
};

class CPanelEditModes final : public IPanelEditModes, private ISelectorCommandHost {
 public:
  static constexpr int kEditTimeoutMs = 20000;
  static constexpr int kPartyLineBlinkMs = CPartyLineEditing::kBlinkStepMs;

  // Every part outlives the modes.
  explicit CPanelEditModes(const PanelEditModesParts& parts);

  int Mode() const override { return m_mode; }
  bool OnCommand(int id, std::uint32_t value) override;
  void StepSelectorVolume(int k, int step) override;
  void OnEmptyClick(int x, int y) override;
  void OnPartyLineBlink() override { m_partyLine.Blink(); }
  void OnEditTimeout() override;
  SelectorMenuEntries MenuFor(int k, bool keyDisabled) const override;
  void LeavePartyLineEditing() override;
  void ReenterEditMode() override;

  // The dial pad's digits, kept between openings.
  const std::string& DialText() const { return m_dialText; }
  int SelectedSelector() const { return m_relocation.Selected(); }

 private:
  // ISelectorCommandHost
  int OwnClientIndex() const override;
  bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override;
  void LatchOnSelector(int selector, std::uint32_t bits) override;

  void OnSelectorPress(int selector);
  void OnPartyLinePress(int selector);
  void OnPlacementPress(int selector);
  void OnPartyLineKey();
  void OnAssignmentKey();
  void OnRelocationKey();
  // Leaves party-line editing or placement when the mode is one of them.
  void LeavePartyLineEditingFor(bool refresh);
  void LeavePlacementFor();
  void EnterPartyLineEditing();
  void EnterAssignment();
  void EnterRelocation();
  void LeaveAssignment();
  void LeaveRelocation();
  // The mode keys' common steps.
  void Enter(int mode);
  void Leave(int idleFace);
  void RestartTimeout();
  // After a move: mode 3 or 5 again, the panel refreshed.
  void AfterMove();
  void Reveal();
  void ToggleDialPad();
  void Dial();
  int ContextSelector() const;

  CPanelKeyView& m_keys;
  CClientConfigurationData& m_tables;
  ISelectorSession& m_session;
  IEditModeSession& m_editSession;
  IEditModeWindow& m_window;
  CPartyLineEditing m_partyLine;
  CSelectorRelocation m_relocation;
  CSelectorCommands m_commands;
  int m_mode = 0;
  std::bitset<kMaxSelectors> m_passiveBefore;  // keys passive of their own (always-on) when a mode began
  std::string m_dialText;
  int m_dialSelector = -1;
};

}  // namespace orun
