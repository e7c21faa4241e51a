/*
 * Keeps the state of the configuration dialog as plain data and turns the user's events into
 * profile changes. Open fills the controls from the profile, the network cards and the audio
 * devices. From then on list choices and check boxes go to the profile as they happen, while typed
 * text and slider levels wait for Ok. Ok checks the numbers, may wait for the host to look up the
 * server name, and ends in FinishOk, which stores the rest. Cancel ends the dialog but does not
 * itself restore what was already stored.
 */
#include "deskset/CConfigurationLogic.h"

#include <algorithm>
#include <cstdio>

#include "common/net/NetworkCards.h"
#include "deskset/ConfigurationDeviceLists.h"
#include "deskset/DecimalText.h"
#include "deskset/PanelModel.h"
#include "platform/Text.h"

namespace orun {
namespace {

namespace Id = ConfigControlId;

constexpr std::size_t kServerAddressChars = 50;
constexpr std::size_t kPortChars = 5;
constexpr std::size_t kScalingChars = 3;
constexpr std::uint32_t kOverrideInputLevel = 15;
constexpr const char* kPortRefused = "The Crossbar port must be a number from 1 to 65535!";
constexpr const char* kScalingRefused = "Selector Scaling must be a number from 1 to 999!";

std::string Decimal(std::uint32_t value) { return std::to_string(value); }

// Gives "15%" for 15. The 16 bytes have room for any 32-bit int with its sign, the percent sign
// and the terminator.
std::string LevelText(int level) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%c", level, '%');
  return text;
}

// Selects the item equal to text, else the first.
void SelectText(TextChoiceControl& list, const std::string& text) {
  const auto found = std::find(list.items.begin(), list.items.end(), text);
  list.selection = found != list.items.end() ? static_cast<int>(found - list.items.begin()) : 0;
}

// The sign is tested before the cast, which would turn -1 (no selection) into a huge number.
bool InRange(int selection, std::size_t count) { return selection >= 0 && static_cast<std::size_t>(selection) < count; }

}  // namespace

CConfigurationLogic::CConfigurationLogic(int templateId, CProfileSettings& profile, IAudioDevices& devices,
                                         IConfigurationHost& host)
    : m_profile(profile), m_devices(devices), m_host(host), m_touch(templateId == kConfigurationTemplateTouch) {
  // A panel operator cannot change these; the touch template has no domain box.
  if (m_touch) {
    for (CheckControl* check : {&m_controls.maximizeWindow, &m_controls.alwaysOnTop, &m_controls.touchScreen,
                                &m_controls.usingQb50, &m_controls.domainAuthentication}) {
      check->shown = false;
    }
  }
  m_controls.serverAddress.limit = kServerAddressChars;
  m_controls.port.limit = kPortChars;
  // Only a flag for whoever draws the box: OnTextChanged cuts the length but does not filter
  // digits, so Ok parses the text in full.
  m_controls.port.digitsOnly = true;
  m_controls.selectorScaling.limit = kScalingChars;
  m_controls.selectorScaling.digitsOnly = true;
}

void CConfigurationLogic::Open() {
  // Whether the text may be edited and which keyboard is used must be set before Open, because
  // this is worked out here and OnFocus relies on it.
  m_keyboardAttached = m_touch && m_editable && m_keyboard != nullptr;
  // Runs before OpenNetwork, which may disable the client address list; the other way round, this
  // call would enable it again.
  ApplyEditable();
  OpenNetwork();
  OpenAudioGroups();
  LoadInputs(1);
  LoadInputs(2);
  LoadOutputs(1);
  LoadOutputs(2);
  for (int device : {1, 2}) {
    DeviceGroupControls& group = Group(device);
    // Held to the slider's upper end: a stored level of 250 shows as 100 and "100%".
    group.level = static_cast<int>(std::min<std::uint32_t>(m_profile.GetAudioInputLevel(device), 100));
    group.levelText = LevelText(group.level);
  }
  OpenChoices();
  m_controls.maximizeWindow.checked = m_profile.GetMaximizeWindow();
  m_controls.alwaysOnTop.checked = m_profile.GetAlwaysOnTop();
  m_controls.touchScreen.checked = m_profile.GetTouchScreen();
  // Kind 2 is the one this box stands for; OnUsingQb50 writes 2 when it is checked and 0 when it
  // is cleared.
  m_controls.usingQb50.checked = m_profile.GetAudioHardware() == 2;
  m_controls.domainAuthentication.checked = m_profile.GetUseDomainAuthentication();
}

void CConfigurationLogic::ApplyEditable() {
  for (ControlFlags* control :
       std::initializer_list<ControlFlags*>{&m_controls.clientAddress, &m_controls.serverAddress, &m_controls.port,
                                            &m_controls.graphicScheme, &m_controls.selectorStyle,
                                            &m_controls.selectorScaling, &m_controls.maximizeWindow}) {
    control->enabled = m_editable;
  }
  // Comes after the loop so that a fixed server keeps its two boxes disabled even when the rest
  // can be edited.
  if (m_fixedServer) {
    m_controls.serverAddress.enabled = false;
    m_controls.port.enabled = false;
  }
}

void CConfigurationLogic::OpenNetwork() {
  QueryNetworkCardIpAddresses();
  TextChoiceControl& list = m_controls.clientAddress;
  list.items.clear();
  list.selection = -1;
  const int count = GetNetworkCardIpAddressCount();
  if (count > 0) {
    for (int i = 0; i < count; ++i) list.items.push_back(GetNetworkCardIpAddress(i));
    std::sort(list.items.begin(), list.items.end());  // the list sorts itself
    const std::string stored = m_profile.GetClientIPAddress();
    const auto found = std::find(list.items.begin(), list.items.end(), stored);
    std::string local;
    if (found != list.items.end()) {
      list.selection = static_cast<int>(found - list.items.begin());
    } else if (GetLocalIpAddress(&local)) {
      // The stored address has gone: the machine's own address replaces it now.
      m_profile.SetClientIPAddress(local);
      SelectText(list, local);
    } else {
      // Only the display falls back to the first item; the profile is not written until the user
      // picks one.
      list.selection = 0;
    }
  } else {
    // With no card the list stays empty, with selection -1, and cannot be used.
    list.enabled = false;
  }
  m_controls.serverAddress.text = m_profile.GetServerIPAddress();
  m_controls.port.text = Decimal(m_profile.GetDataIpPort());
  m_controls.selectorScaling.text = Decimal(m_profile.GetSelectorScaling());
}

void CConfigurationLogic::OpenAudioGroups() {
  const bool hardware = HasAudioHardware(m_profile);
  for (int device : {1, 2}) {
    DeviceGroupControls& group = Group(device);
    group.override.shown = hardware;
    // With audio hardware, a stored input device other than the expected one means that the group
    // has a device of its own, so the override is checked and the device lists are shown. Without
    // hardware the override is hidden and cleared, and the lists are shown as well.
    group.override.checked = hardware && !IsExpectedInputDevice(m_profile, device);
    SetGroupView(device, hardware && !group.override.checked);
  }
}

void CConfigurationLogic::OpenChoices() {
  m_controls.graphicScheme.items = {"Normal", "Medium", "Large"};
  SelectText(m_controls.graphicScheme, m_profile.GetGraphicScheme());
  m_controls.selectorStyle.items = {"Modern", "Classic"};
  SelectText(m_controls.selectorStyle, m_profile.GetSelectorStyle());
}

void CConfigurationLogic::SetGroupView(int device, bool integrated) { Group(device).integratedView = integrated; }

void CConfigurationLogic::LoadInputs(int device) {
  DeviceGroupControls& group = Group(device);
  LoadInputDeviceList(m_devices, m_profile, device, group.microphone, group.connector);
}

void CConfigurationLogic::LoadOutputs(int device) {
  LoadOutputDeviceList(m_devices, m_profile, device, Group(device).output);
}

// Only the control's copy changes here; the profile gets the typed text in Ok and FinishOk. An id
// that is not one of the three edit boxes is ignored.
void CConfigurationLogic::OnTextChanged(int editId, const std::string& text) {
  EditControl* edit = editId == Id::kServerAddress ? &m_controls.serverAddress
                      : editId == Id::kPort        ? &m_controls.port
                      : editId == Id::kSelectorScaling ? &m_controls.selectorScaling
                                                       : nullptr;
  // The limit counts characters but substr counts bytes, hence the conversion. A port typed as
  // "123456" is kept as "12345".
  if (edit) edit->text = text.substr(0, Utf8PrefixBytes(text, edit->limit));
}

void CConfigurationLogic::OnSelection(int listId, int selection) {
  // Sets the selection and passes the chosen text to the given profile setter. An index outside
  // the list, such as -1, changes neither the control nor the profile.
  auto chooseText = [&](TextChoiceControl& list, bool (CProfileSettings::*store)(std::string_view)) {
    if (!InRange(selection, list.items.size())) return;
    list.selection = selection;
    (m_profile.*store)(list.SelectedText());
  };
  // Only moves the selection and tells whether it was valid; storing is left to the handlers
  // below, since a device choice also affects other lists.
  auto chooseDevice = [&](DeviceChoiceControl& list) {
    if (!InRange(selection, list.choices.Items().size())) return false;
    list.selection = selection;
    return true;
  };
  switch (listId) {
    case Id::kClientAddress: chooseText(m_controls.clientAddress, &CProfileSettings::SetClientIPAddress); break;
    case Id::kGraphicScheme: chooseText(m_controls.graphicScheme, &CProfileSettings::SetGraphicScheme); break;
    case Id::kSelectorStyle: chooseText(m_controls.selectorStyle, &CProfileSettings::SetSelectorStyle); break;
    case Id::kMicrophone1:
      if (chooseDevice(m_controls.headset.microphone)) OnMicrophoneSelected(1);
      break;
    case Id::kMicrophone2:
      if (chooseDevice(m_controls.speakerphone.microphone)) OnMicrophoneSelected(2);
      break;
    case Id::kOutput1:
      if (chooseDevice(m_controls.headset.output)) OnOutputSelected(1);
      break;
    case Id::kOutput2:
      if (chooseDevice(m_controls.speakerphone.output)) OnOutputSelected(2);
      break;
    default: break;  // the connector lists do nothing
  }
}

void CConfigurationLogic::OnMicrophoneSelected(int device) {
  DeviceGroupControls& group = Group(device);
  const std::string name = group.microphone.SelectedText();
  m_profile.SetAudioInputDevice(device, name);
  // A headset's microphone usually comes with its earphone.
  const int output = group.output.choices.FindExact(name);
  // A negative index means that no output has the microphone's exact name, and the output then
  // stays as it was. A match takes the same path as a choice by the user, so it is stored and the
  // other group is refreshed too.
  if (output >= 0) {
    group.output.selection = output;
    OnOutputSelected(device);
  }
}

void CConfigurationLogic::OnOutputSelected(int device) {
  m_profile.SetAudioOutputDevice(device, Group(device).output.SelectedText());
  // The other group's output list is rebuilt after the store, because loading it works from the
  // profile.
  LoadOutputs(device == 1 ? 2 : 1);
}

// Each box updates its control and the profile together, so a click takes effect without waiting
// for Ok.
void CConfigurationLogic::OnClick(int checkId, bool checked) {
  switch (checkId) {
    case Id::kMaximizeWindow:
      m_controls.maximizeWindow.checked = checked;
      m_profile.SetMaximizeWindow(checked);
      break;
    case Id::kAlwaysOnTop:
      m_controls.alwaysOnTop.checked = checked;
      m_profile.SetAlwaysOnTop(checked);
      break;
    case Id::kTouchScreen:
      m_controls.touchScreen.checked = checked;
      m_profile.SetTouchScreen(checked);
      break;
    case Id::kDomainAuthentication:
      m_controls.domainAuthentication.checked = checked;
      m_profile.SetUseDomainAuthentication(checked);
      break;
    case Id::kUsingQb50: OnUsingQb50(checked); break;
    case Id::kOverride1: OnOverride(1, checked); break;
    case Id::kOverride2: OnOverride(2, checked); break;
    default: break;
  }
}

void CConfigurationLogic::OnUsingQb50(bool checked) {
  m_controls.usingQb50.checked = checked;
  const std::uint32_t kind = checked ? 2 : 0;
  // The kind and both groups' defaults are written first, because the lists loaded below are built
  // from the profile.
  m_profile.SetAudioHardware(kind);
  WriteAudioDeviceDefaults(m_profile, kind, 1);
  WriteAudioDeviceDefaults(m_profile, kind, 2);
  // Only needed when the box is cleared: the groups then show their device lists again, and the
  // override boxes, about to be hidden, must not stay checked.
  if (!checked) {
    LoadInputs(1);
    LoadOutputs(1);
    LoadInputs(2);
    LoadOutputs(2);
    m_controls.headset.override.checked = false;
    m_controls.speakerphone.override.checked = false;
  }
  for (int device : {1, 2}) {
    Group(device).override.shown = checked;
    SetGroupView(device, checked);
  }
}

void CConfigurationLogic::OnOverride(int device, bool checked) {
  const int other = device == 1 ? 2 : 1;
  Group(device).override.checked = checked;
  // The group leaves the integrated view and gets fresh device lists. Its input goes to channel 0
  // at the fixed override level, and the output channel becomes 0 for both groups, whether or not
  // the other is overridden too.
  if (checked) {
    SetGroupView(device, false);
    LoadInputs(device);
    LoadOutputs(device);
    m_profile.SetAudioInputChannel(device, 0);
    m_profile.SetAudioInputLevel(device, kOverrideInputLevel);
    m_profile.SetAudioOutputChannel(device, 0);
    m_profile.SetAudioOutputChannel(other, 0);
    return;
  }
  SetGroupView(device, true);
  // The defaults are written before the channel is chosen below, so that choice has the last word.
  WriteAudioDeviceDefaults(m_profile, m_profile.GetAudioHardware(), device);
  // The integrated device plays on its own channel unless the other group
  // uses a device of its own.
  if (Group(other).override.checked) {
    m_profile.SetAudioOutputChannel(device, 0);
  } else {
    m_profile.SetAudioOutputChannel(other, static_cast<std::uint32_t>(device));
  }
}

// The level follows each slider event, but its text changes only while the thumb is dragged and
// when the movement ends. Nothing goes to the profile until FinishOk.
void CConfigurationLogic::OnSlider(int sliderId, int position, int code) {
  DeviceGroupControls* group = sliderId == Id::kLevel1   ? &m_controls.headset
                               : sliderId == Id::kLevel2 ? &m_controls.speakerphone
                                                         : nullptr;
  if (!group) return;
  // Positions outside the scale are pulled to its ends, so 130 becomes 100 and -5 becomes 0.
  group->level = std::clamp(position, 0, 100);
  if (code == kSliderThumbTrack || code == kSliderEndTrack) group->levelText = LevelText(group->level);
}

void CConfigurationLogic::OnFocus(int controlId) {
  // Stands in for a null check too: Open sets the flag only when m_keyboard is not null.
  if (!m_keyboardAttached) return;
  switch (controlId) {
    case Id::kServerAddress:
    case Id::kPort:
      m_keyboard->SetTarget(controlId);
      m_controls.keyboardShown = true;
      break;
    case Id::kOutput1: case Id::kOutput2: case Id::kMicrophone1: case Id::kConnector1: case Id::kMicrophone2:
    case Id::kConnector2: case Id::kClientAddress: case Id::kGraphicScheme: case Id::kMaximizeWindow:
    case Id::kAlwaysOnTop: case Id::kTouchScreen: case Id::kOk: case Id::kCancel:
      // Controls that take no typing from the keyboard hide it and set target 0 in place of a
      // control id.
      m_keyboard->SetTarget(0);
      m_controls.keyboardShown = false;
      break;
    default: break;  // other controls leave the keyboard as it is
  }
}

void CConfigurationLogic::Ok() {
  // A second OK is ignored while the name lookup is running and after the dialog has ended.
  if (m_result != Result::Running || m_resolving) return;
  // Checked before anything is stored, so a refused OK changes nothing.
  m_typedPort = ParseDecimalInRange(m_controls.port.text, 1, 65535);
  m_typedScaling = ParseDecimalInRange(m_controls.selectorScaling.text, 1, 999);
  // A disabled box is not checked, since FinishOk does not store it either. For an enabled one, an
  // empty text, "0" or "65536" is refused with a warning and the dialog stays open.
  if (m_controls.port.enabled && !m_typedPort) {
    m_host.ShowWarning(kPortRefused, kDesksetErrorCaption, Id::kPort);
    return;
  }
  if (m_controls.selectorScaling.enabled && !m_typedScaling) {
    m_host.ShowWarning(kScalingRefused, kDesksetErrorCaption, Id::kSelectorScaling);
    return;
  }
  // An address that cannot be edited is neither stored nor looked up again, so the dialog ends at
  // once.
  if (!m_controls.serverAddress.enabled) {
    FinishOk();
    return;
  }
  // Stored before the lookup and kept whatever it answers: a name that does not resolve brings a
  // warning, and FinishOk still runs.
  m_profile.SetServerIPAddress(m_controls.serverAddress.text);
  // Set before the call, so that an answer given from inside ResolveServerName is accepted as
  // well. The callback captures this, so the object must still exist when a later answer comes.
  m_resolving = true;
  m_host.ResolveServerName(m_controls.serverAddress.text, [this](bool resolved) {
    if (!m_resolving) return;  // cancelled meanwhile
    m_resolving = false;
    if (!resolved) m_host.ShowWarning("Host Name could not be resolved!", kDesksetErrorCaption, 0);
    FinishOk();
  });
}

void CConfigurationLogic::FinishOk() {
  if (m_result != Result::Running) return;
  // The numbers are those Ok parsed, not the text as it is now, so typing during the lookup does
  // not get past the check.
  if (m_controls.port.enabled && m_typedPort) m_profile.SetDataIpPort(*m_typedPort);
  if (m_controls.selectorScaling.enabled && m_typedScaling) m_profile.SetSelectorScaling(*m_typedScaling);
  for (int device : {1, 2}) {
    // A panel's integrated devices keep their own levels.
    const DeviceGroupControls& group = Group(device);
    // Without the touch template the slider level is stored for both groups; with it, only for a
    // group whose override is checked.
    if (!m_touch || group.override.checked) m_profile.SetAudioInputLevel(device, static_cast<std::uint32_t>(group.level));
  }
  m_result = Result::Ok;
}

void CConfigurationLogic::Cancel() {
  // Clearing this makes a lookup answer that arrives later return without storing anything.
  m_resolving = false;
  // A result that is already set stays, so Cancel after a finished OK does not change it.
  if (m_result == Result::Running) m_result = Result::Cancel;
}

// Looks at the profile, not at the boxes, and gives at most one warning: a missing server address
// hides a missing client address. It only informs and does not keep the dialog open.
void CConfigurationLogic::Closing() {
  if (m_profile.GetServerIPAddress().empty()) {
    m_host.ShowWarning("Crossbar IP address not assigned!", kDesksetErrorCaption, 0);
  } else if (m_profile.GetClientIPAddress().empty()) {
    m_host.ShowWarning("Deskset IP address invalid!", kDesksetErrorCaption, 0);
  }
}

}  // namespace orun
