#pragma once
// Deskset's configuration dialog without the toolkit: it fills the controls
// from the profile when the dialog opens, stores each selection and click at
// once and the typed values on OK, keeps the two audio device groups and the
// panel's audio hardware consistent, and says when the dialog ends. The
// window (CConfigurationDlg) mirrors Controls() after every call and passes
// typed texts in with OnTextChanged.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <optional>
#include <string>

#include "client/CProfileSettings.h"
#include "deskset/ConfigurationControls.h"
#include "deskset/IConfigurationHost.h"
#include "deskset/IOnScreenKeyboard.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {

inline constexpr const char* kDesksetErrorCaption = "Deskset ERROR";

class CConfigurationLogic {
 public:
  enum class Result { Running, Ok, Cancel };

  // templateId: kConfigurationTemplateDesktop or kConfigurationTemplateTouch
  // (a panel model's).
  CConfigurationLogic(int templateId, CProfileSettings& profile, IAudioDevices& devices, IConfigurationHost& host);
  CConfigurationLogic(const CConfigurationLogic&) = delete;
  CConfigurationLogic& operator=(const CConfigurationLogic&) = delete;

  // Before Open. Not editable (the main window): the network, scheme, style,
  // scaling and full-screen controls are locked and the keyboard stays
  // detached. A fixed server (named on the command line) locks the server's
  // address and port. A locked control's value is neither checked nor stored.
  void SetSettingsEditable(bool editable) { m_editable = editable; }
  void SetFixedServer(bool fixed) { m_fixedServer = fixed; }
  // The touch template's keyboard; attached on Open when editable.
  void SetKeyboard(IOnScreenKeyboard* keyboard) { m_keyboard = keyboard; }

  bool IsTouchTemplate() const { return m_touch; }
  bool KeyboardAttached() const { return m_keyboardAttached; }
  const ConfigurationControls& Controls() const { return m_controls; }
  Result GetResult() const { return m_result; }

  void Open();

  // The window's events, by control id.
  void OnTextChanged(int editId, const std::string& text);
  void OnSelection(int listId, int selection);
  void OnClick(int checkId, bool checked);
  // code: 5 while the thumb is dragged, 8 when a move ends (the label
  // follows only these); the position is kept whatever the code.
  void OnSlider(int sliderId, int position, int code);
  void OnFocus(int controlId);

  // OK: refuses (with a warning) a port or scaling out of range and keeps
  // the dialog running; otherwise stores the typed values and ends with Ok,
  // after the server's name has been checked (the result may come later).
  void Ok();
  // Cancel and the close box: what was stored stays stored.
  void Cancel();
  // As the window goes, after either: warns of a missing address.
  void Closing();

  static constexpr int kSliderThumbTrack = 5;
  static constexpr int kSliderEndTrack = 8;

 private:
  void ApplyEditable();
  void OpenNetwork();
  void OpenAudioGroups();
  void OpenChoices();
  void SetGroupView(int device, bool integrated);
  void LoadInputs(int device);
  void LoadOutputs(int device);
  void OnOutputSelected(int device);
  void OnMicrophoneSelected(int device);
  void OnUsingQb50(bool checked);
  void OnOverride(int device, bool checked);
  void FinishOk();
  DeviceGroupControls& Group(int device) { return device == 1 ? m_controls.headset : m_controls.speakerphone; }

  CProfileSettings& m_profile;
  IAudioDevices& m_devices;
  IConfigurationHost& m_host;
  IOnScreenKeyboard* m_keyboard = nullptr;
  const bool m_touch;
  bool m_editable = true;
  bool m_fixedServer = false;
  bool m_keyboardAttached = false;
  bool m_resolving = false;
  // The values OK checked, stored once the server's name has been checked.
  std::optional<std::uint32_t> m_typedPort;
  std::optional<std::uint32_t> m_typedScaling;
  Result m_result = Result::Running;
  ConfigurationControls m_controls;
};

}  // namespace orun
