#pragma once
// A device's configuration window: a thin modeless dialog over
// CDeviceConfigurationLogic, which decides and writes everything; this
// window mirrors its controls after every event. "Apply" and the close box
// hide it; the device list then lets it go, which writes the input level
// (Finish) before the device's audio restarts.
//
// User-interface thread only.
#include <wx/dialog.h>

#include "portlink/CDeviceConfigurationLogic.h"

class wxChoice;
class wxComboBox;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CConfigurationDlg final : public wxDialog {
 public:
  CConfigurationDlg(wxWindow* parent, int device, DeviceConfigurationSources sources);
  ~CConfigurationDlg() override;

  // The level is written; the window may then go.
  void Finish() { m_logic.OnDestroy(); }
  const CDeviceConfigurationLogic& Logic() const { return m_logic; }

 private:
  void Build();
  void Mirror();
  // Runs a change of the logic from a control, then mirrors it.
  template <typename F>
  void Change(F&& change);

  CDeviceConfigurationLogic m_logic;
  wxTextCtrl* m_name = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxChoice* m_inputDevice = nullptr;
  wxComboBox* m_inputConnector = nullptr;
  wxChoice* m_inputChannel = nullptr;
  wxStaticText* m_levelLabel = nullptr;
  wxSlider* m_level = nullptr;
  wxStaticText* m_levelText = nullptr;
  wxChoice* m_outputDevice = nullptr;
  wxChoice* m_outputConnector = nullptr;
  wxChoice* m_outputChannel = nullptr;
  bool m_mirroring = false;  // the controls' own events while mirroring are not changes
};

}  // namespace orun
