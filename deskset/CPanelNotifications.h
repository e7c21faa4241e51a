#pragma once
// One panel window's answers to the session's notifications, acting on the
// selectors of the window's range whose label is the notified one and
// whose type matches a mask (talk: types 1 and 3, listen: 2 and 3, or any):
//
//   33000/33001 call notification on/off: the call-notified set; the main
//         window's first talk selector talked with
//         ACTIVATE_TALK_SELECTOR_ON_CALL_NOTIFICATION; each talk selector not
//         talking brings the window forward, is paged into view with
//         AUTOMATIC_PAGE_SWITCH_ON_CALL_NOTIFICATION and blinks 250/250
//   33003 selector status: blinks by status and state
//   33004 remote talk release: talking talk selectors let go
//   33005 voice activity: the voice-active set in every mode, highlights in
//         mode 0 (listen selectors only with
//         SHOW_VOICE_ACTIVITY_INDICATION_ON_LISTENS_ONLY or a listen-only name)
//   33006/33002 the restore road of the window's selectors (CPanelSelectors),
//         completed by leaving party-line editing and re-entering modes 3-6.
//
// Label ids arrive in 16 bits and are used only inside 10000-29999: an
// unknown label changes nothing. After a refresh in mode 0 the window shows
// the voice activity again (ShowVoiceActivity); when an edit mode ends the
// call notifications are applied again too (OnEditModeEnded).
//
// Threads: the user-interface thread only.
#include <cstdint>

#include "common/base/CBitSet.h"
#include "deskset/IPanelNotifications.h"

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;
class CPanelSelectors;
class CSelectorBlinker;
class IPanelEditModes;
class ISelectorSession;
class ISelectorWindow;
class IWindowAttention;

struct PanelNotificationsParts {
  CPanelSelectors& selectors;
  CPanelKeyView& keys;
  ISelectorWindow& window;
  IPanelEditModes& editModes;
  CSelectorBlinker& blinker;
  const CClientConfigurationData& tables;
  ISelectorSession& session;
};

class CPanelNotifications final : public IPanelNotifications {
 public:
  // Every part outlives this object.
  explicit CPanelNotifications(const PanelNotificationsParts& parts);

  // The window logic, made after its services; until then nothing is
  // brought forward.
  void SetAttention(IWindowAttention* attention) { m_attention = attention; }

  void OnNotification(int id, std::int32_t value) override;

  // Highlights every voice-active label's selectors (after a refresh in mode 0).
  void ShowVoiceActivity();
  // An edit mode ended: voice activity and call notifications shown again.
  void OnEditModeEnded();

  bool IsCallNotified(int labelId) const;
  bool IsVoiceActive(int labelId) const;

 private:
  enum Mask : std::uint8_t { kTalkMask = 1, kListenMask = 2, kAnyMask = 3 };

  void OnCallNotification(int labelId, bool on);
  void ApplyCallNotification(int labelId);
  void OnSelectorStatus(int labelId, std::uint32_t status, bool on);
  void OnRemoteTalkRelease(int labelId);
  void OnVoiceActivity(int labelId, bool active);
  void HighlightVoiceActivity(int labelId, bool on);
  void OnNewAssignments(std::int32_t value);
  void OnConfigurationChanged(std::int32_t value);
  // The window is restored when minimised; with raise it is also brought forward.
  void DrawAttention(bool raise);
  // A flag of this client's panel options (flags2 or flags6 of the record).
  bool Flag2(std::uint8_t bit) const;
  bool Flag6(std::uint8_t bit) const;
  bool HasListenOnlyName(int labelId) const;
  // The first selector of the range from `after` + 1 on that shows the label
  // with a type of the mask; -1 when none.
  int NextSelector(int labelId, std::uint8_t mask, int after) const;

  CPanelSelectors& m_selectors;
  CPanelKeyView& m_keys;
  ISelectorWindow& m_window;
  IWindowAttention* m_attention = nullptr;
  IPanelEditModes& m_editModes;
  CSelectorBlinker& m_blinker;
  const CClientConfigurationData& m_tables;
  ISelectorSession& m_session;
  CBitSet m_callNotified;
  CBitSet m_voiceActive;
};

}  // namespace orun
