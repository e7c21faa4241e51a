#pragma once
// The panel session as the selector keys see it (ISelectorSession), as the
// edit modes see it besides (IEditModeSession), and its audio graph's
// switches (IPanelAudioSwitch): thin adapters the panel window owns beside
// the session.
//
// Threads: the user-interface thread only.
#include "deskset/IEditModeSession.h"
#include "deskset/IPanelAudioSwitch.h"
#include "deskset/ISelectorSession.h"

namespace orun {

class CPanelSession;

class CPanelSessionSelectors final : public ISelectorSession, public IEditModeSession, public IPanelAudioSwitch {
 public:
  explicit CPanelSessionSelectors(CPanelSession& session) : m_session(session) {}

  bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override;
  CPanelBitSets& BitSets() override;
  int GetClientIndex() const override;
  std::uint32_t GetServerVersion() const override;
  std::string GetOwnLabelText() const override;

  std::vector<std::uint8_t> GetPartyLineBuffer() const override;
  bool ShowSelectorAssignmentDialog() override;
  void CloseSelectorAssignmentDialog() override;
  void PostNewSelectorAssignments() override;

  bool HasAudioGraph() const override;
  bool HasCapturePath() const override;
  bool IsCaptureStreaming() const override;
  void EnableCaptureStreaming() override;
  void DisableCaptureStreaming() override;
  void SetSpeakerDimEnable(bool enable) override;

 private:
  CPanelSession& m_session;
};

}  // namespace orun
