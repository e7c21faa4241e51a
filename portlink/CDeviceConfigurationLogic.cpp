/*
 * Turns the stored audio settings of one device into the state of its configuration window, and
 * the user's choices back into stored values. Open must run first: it builds the device lists,
 * then applies the stored input and after it the stored output, whose enabling depends on the
 * input. The On... handlers check the index or text, update the controls and write to the device's
 * key, either directly or through ApplyInputDevice and ApplyOutputDevice. While m_opening is set,
 * those two methods show values without writing them. The input level is the exception among the
 * settings: moving it changes the controls alone, and OnDestroy stores it.
 */
#include "portlink/CDeviceConfigurationLogic.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/CAsioHost.h"
#include "audio/DeviceChoices.h"
#include "audio/EndpointEnumeration.h"
#include "client/CPanelSession.h"
#include "common/log/Trace.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr const char* kAsioMark = "ASIO";
constexpr const char* kAsioSuffix = " (ASIO)";
constexpr int kChannelPositions = 3;  // "Mono", "Stereo - Left", "Stereo - Right"

// The limit counts characters, while substr wants bytes; Utf8PrefixBytes converts between them so
// that the cut does not fall inside a multi-byte character.
std::string Cut(std::string_view text, std::size_t maxChars) {
  return std::string(text.substr(0, Utf8PrefixBytes(text, maxChars)));
}

// A stored value outside the three positions selects nothing: 2 gives 2, but 3 gives -1. The key
// itself is left as it is.
int ChannelPosition(std::uint32_t stored) {
  return stored < kChannelPositions ? static_cast<int>(stored) : -1;
}

// Compares whole names exactly, including case, and gives the first match or -1.
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// The stored entry, else the first; -1 for an empty list.
int StoredOrFirst(const std::vector<std::string>& items, const std::string& stored) {
  const int index = IndexOf(items, stored);
  return index >= 0 ? index : (items.empty() ? -1 : 0);
}

// The stored entry; one that is not offered now (a microphone unplugged, a
// JACK server stopped) is added, so that opening the window keeps it.
int StoredOrKept(std::vector<std::string>& items, const std::string& stored) {
  // An empty value means that nothing was stored, so there is nothing to keep and the first entry
  // is taken instead of adding a blank one.
  if (stored.empty()) return StoredOrFirst(items, stored);
  const int index = IndexOf(items, stored);
  if (index >= 0) return index;
  items.push_back(stored);
  return static_cast<int>(items.size()) - 1;
}

// The stored device selected; one not offered now is kept and marked absent.
void SelectStoredDevice(ChoiceListControl& list, const std::string& stored) {
  // The count is taken before the lookup because StoredOrKept may append. With 4 offered devices
  // and an unknown stored one, the list grows to 5 and both selection and absent become 4; a
  // device that was found leaves the size at 4 and absent at -1.
  const std::size_t offered = list.items.size();
  list.selection = StoredOrKept(list.items, stored);
  list.absent = list.items.size() > offered ? list.selection : -1;
}

// Adds the sound server's devices of one direction by their descriptions.
// A failure is traced and leaves the sound cards out; the other kinds are
// still offered.
void AddSoundCards(IAudioDevices& audio, AudioDirection direction, const char* who, CDeviceChoices& list) {
  if (audio.Connect() != 0) {
    TracePrint("CConfigurationDlg::%s: PulseAudio connection failed\n", who);
    return;
  }
  std::vector<AudioDeviceInfo> devices;
  if (audio.ListDevices(direction, devices) != 0) {
    TracePrint("CConfigurationDlg::%s: PulseAudio device listing failed\n", who);
    return;
  }
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const std::optional<std::string> name = GetDeviceName(devices, static_cast<int>(i));
    // A device without a name ends the listing here; the ones added before it stay in the list.
    if (!name) return;
    TracePrint("    %d:  %s", static_cast<int>(i), name->c_str());
    (void)AddFilterToComboBoxWithMoniker(*name, devices[i].name, list);
  }
}

std::vector<std::string> Names(const CDeviceChoices& list) {
  std::vector<std::string> names;
  for (const DeviceChoice& item : list.Items()) names.push_back(item.name);
  return names;
}

// Reverses the suffix that LoadDeviceLists adds, because the JACK host knows its drivers by the
// bare name: "system (ASIO)" becomes "system". A name without the suffix, or one that is nothing
// but the suffix, is returned unchanged.
std::string DriverName(const std::string& device) {
  const std::size_t suffix = std::string_view(kAsioSuffix).size();
  const bool hasSuffix = device.size() > suffix && device.compare(device.size() - suffix, suffix, kAsioSuffix) == 0;
  return hasSuffix ? device.substr(0, device.size() - suffix) : device;
}

}  // namespace

// The buffer holds the longest int with its sign, the percent sign and the terminator (13 bytes),
// so no level is truncated.
std::string LevelText(int level) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%c", level, '%');
  return text;
}

// The test is case-sensitive and accepts the mark anywhere in the name, so it also matches drivers
// that carry "ASIO" without the " (ASIO)" suffix.
bool IsDriverDevice(const std::string& name) { return name.find(kAsioMark) != std::string::npos; }

CDeviceConfigurationLogic::CDeviceConfigurationLogic(int device, DeviceConfigurationSources sources)
    : m_key(device), m_sources(std::move(sources)) {}

// The order matters: the lists must exist before a stored name can be looked up in them, and the
// input must be applied before the output because ApplyOutputDevice reads the selected input.
void CDeviceConfigurationLogic::Open() {
  LoadDeviceLists();
  auto& c = m_controls;
  // Opening shows what is stored and writes nothing: only the user's
  // choices change the device. A device just added has no key yet: its
  // first choices are written, which makes the key its login is stored in.
  m_opening = m_key.Open();
  c.inputLevel = static_cast<int>(m_key.GetAudioInputLevel(CDeviceRegistry::kPrimaryAudio));
  c.inputLevelText = LevelText(c.inputLevel);
  const std::string storedInput = m_key.GetAudioInputDevice(CDeviceRegistry::kPrimaryAudio);
  c.inputDevices.selection = -1;
  // The input is first matched without regard to case, so a name stored in another spelling
  // selects the offered device. Without this pass, the exact comparison in SelectStoredDevice
  // would add it a second time and mark it absent.
  for (std::size_t i = 0; i < c.inputDevices.items.size(); ++i) {
    if (EqualsIgnoringCase(c.inputDevices.items[i], storedInput)) {
      c.inputDevices.selection = static_cast<int>(i);
      break;
    }
  }
  if (c.inputDevices.selection < 0) SelectStoredDevice(c.inputDevices, storedInput);
  // The false keeps the input from dragging the output along; the stored output is selected
  // separately below.
  ApplyInputDevice(false);
  c.inputChannel = ChannelPosition(m_key.GetAudioInputChannel());
  // The lookup compares whole names, so a stored prefix has to come off before the name can match
  // a listed device.
  const std::string storedOutput = StripDirectSoundPrefix(m_key.GetAudioOutputDevice(CDeviceRegistry::kPrimaryAudio));
  SelectStoredDevice(c.outputDevices, storedOutput);
  ApplyOutputDevice();
  c.outputChannel = ChannelPosition(m_key.GetAudioOutputChannel());
  // A stored name too long to log in with is shown cut; it is written only when edited.
  c.userName = Cut(m_key.GetStoredUserName(), CDeviceRegistry::kMaxLoginChars);
  c.password = m_key.GetPassword();
  // From here on the handlers write. Leaving the flag set would show the user's later device
  // choices without storing them.
  m_opening = false;
}

void CDeviceConfigurationLogic::LoadDeviceLists() {
  CDeviceChoices inputs(true);
  CDeviceChoices outputs(true);
  // "(None)" goes in at the front before the other kinds are added. The order counts, since
  // StoredOrFirst falls back to whichever entry is first.
  inputs.InsertAt(0, DeviceChoice{kNoDevice, {}});
  outputs.InsertAt(0, DeviceChoice{kNoDevice, {}});
  AddSoundCards(m_sources.audio, AudioDirection::Capture, "LoadInputDeviceList", inputs);
  AddSoundCards(m_sources.audio, AudioDirection::Render, "LoadOutputDeviceList", outputs);
  if (!TelephoneChannels().empty()) {
    (void)AddFilterToComboBoxWithMoniker(kTelephone, {}, inputs);
    (void)AddFilterToComboBoxWithMoniker(kTelephone, {}, outputs);
  }
  if (m_sources.asio != nullptr) {
    for (const std::string& driver : m_sources.asio->GetDriverNames(kMaxDrivers)) {
      // The mark in the name is the sole thing that later tells a JACK driver from a sound card,
      // so a driver named without it gets the suffix: "system" is listed as "system (ASIO)".
      const std::string name = IsDriverDevice(driver) ? driver : driver + kAsioSuffix;
      (void)AddFilterToComboBoxWithMoniker(name, {}, inputs);
      (void)AddFilterToComboBoxWithMoniker(name, {}, outputs);
    }
  }
  m_controls.inputDevices.items = Names(inputs);
  m_controls.outputDevices.items = Names(outputs);
  // Inputs keep such entries. This must run before an output is selected, because erasing shifts
  // the indexes that selection and absent hold.
  std::erase_if(m_controls.outputDevices.items, [](const std::string& name) { return StartsWithIgnoringCase(name, "Default"); });
}

std::vector<std::string> CDeviceConfigurationLogic::TelephoneChannels() const {
  return m_sources.telephoneChannels ? m_sources.telephoneChannels() : std::vector<std::string>{};
}

// Loads the driver, copies its input or output port names and unloads it again. The result is
// empty when there is no JACK host or the driver does not load, which leaves the caller with just
// the stored connector, if it keeps that one.
std::vector<std::string> CDeviceConfigurationLogic::DriverPorts(const std::string& device, bool inputs) {
  std::vector<std::string> ports;
  CAsioHost* asio = m_sources.asio;
  const std::string driver = DriverName(device);
  if (asio == nullptr) return ports;
  TracePrint("Asio.LoadDriver: %s ...", driver.c_str());
  // This return comes before the unload on purpose: a load that failed must not be matched by an
  // UnloadDriver.
  if (!asio->LoadDriver(driver)) return ports;
  // The load is counted: unloading leaves a driver that running devices use.
  if (inputs) {
    TracePrint("Asio.GetDriverInputNames ....");
    ports = asio->GetDriverInputNames(kMaxDriverPorts);
    TracePrint("# of Device Inputs: %d.", static_cast<int>(ports.size()));
    for (std::size_t i = 0; i < ports.size(); ++i) TracePrint("Input Name %d:  %s", static_cast<int>(i), ports[i].c_str());
  } else {
    ports = asio->GetDriverOutputNames(kMaxDriverPorts);
    for (std::size_t i = 0; i < ports.size(); ++i) TracePrint("Output Name %d:  %s", static_cast<int>(i), ports[i].c_str());
  }
  TracePrint("Asio.UnloadDriver: %s ...", driver.c_str());
  asio->UnloadDriver();
  TracePrint("... Unload Driver complete.");
  return ports;
}

// Stores the selected input, rebuilds the connector list for its kind and enables the matching
// controls. With byUser set, the output list then follows the input. "(None)" and "Media File"
// return early, so they leave the output as it was.
void CDeviceConfigurationLogic::ApplyInputDevice(bool byUser) {
  auto& c = m_controls;
  const std::string name = c.inputDevices.SelectedText();
  if (!m_opening) (void)m_key.SetAudioInputDevice(name);
  c.inputConnectors.items.clear();
  c.inputConnectors.selection = -1;
  if (name == kNoDevice) {
    c.inputConnectors.enabled = false;
    c.inputChannelEnabled = false;
    if (!m_opening) (void)m_key.SetAudioInputConnector("");
    return;
  }
  const std::string stored = m_key.GetAudioInputConnector(CDeviceRegistry::kPrimaryAudio);
  if (name == kMediaFile) {
    c.inputLevelEnabled = c.inputChannelEnabled = false;
    // The one entry is the stored connector, shown even when it is empty.
    c.inputConnectors.items = {stored};
    c.inputConnectors.selection = 0;
    return;
  }
  if (name == kTelephone || IsDriverDevice(name)) {
    c.inputLevelEnabled = c.inputChannelEnabled = false;
    c.inputConnectors.items = name == kTelephone ? TelephoneChannels() : DriverPorts(name, true);
  } else {
    c.inputLevelEnabled = c.inputChannelEnabled = true;
    c.inputLevel = static_cast<int>(m_key.GetAudioInputLevel(CDeviceRegistry::kPrimaryAudio));
    c.inputLevelText = LevelText(c.inputLevel);
  }
  // While opening, a stored connector that is missing now is added; after a device change it
  // belongs to the former device and must not be. With stored "in_3" and ports "in_1" and "in_2",
  // opening gives three entries and selects 2, while a change selects 0.
  c.inputConnectors.selection = m_opening ? StoredOrKept(c.inputConnectors.items, stored)
                                          : StoredOrFirst(c.inputConnectors.items, stored);
  c.inputConnectors.enabled = !c.inputConnectors.items.empty();
  if (!m_opening) (void)m_key.SetAudioInputConnector(c.inputConnectors.SelectedText());
  if (!byUser) return;
  // Looks for an output of the same name as the new input. When there is none, the first output
  // entry is taken, and ApplyOutputDevice stores that choice.
  c.outputDevices.selection = StoredOrFirst(c.outputDevices.items, name);
  ApplyOutputDevice();
}

// Stores the selected output and sets its connectors and enabling by device kind. It relies on the
// input selection being current, so callers change that first.
void CDeviceConfigurationLogic::ApplyOutputDevice() {
  auto& c = m_controls;
  const std::string name = c.outputDevices.SelectedText();
  if (!m_opening) (void)m_key.SetAudioOutputDevice(name);
  c.outputConnectors.items.clear();
  c.outputConnectors.selection = -1;
  if (name == kNoDevice) {
    // With an input chosen, the list stays usable so that an output can still be picked; with
    // "(None)" on both sides it is disabled.
    c.outputDevices.enabled = c.inputDevices.SelectedText() != kNoDevice;
    c.outputChannelEnabled = false;
    if (!m_opening) (void)m_key.SetAudioOutputConnector("");
  } else if (name == kTelephone) {
    c.outputDevices.enabled = c.outputChannelEnabled = false;
  } else if (IsDriverDevice(name)) {
    // The user cannot pick another output here, because a JACK output follows its input; the port
    // remains selectable through the connector list.
    c.outputDevices.enabled = c.outputChannelEnabled = false;
    c.outputConnectors.items = DriverPorts(name, false);
    TracePrint("Calling DeviceRegistry.GetAudioOutputConnector() ....");
    const std::string stored = m_key.GetAudioOutputConnector();
    TracePrint("... DeviceRegistry.GetAudioOutputConnector() returned:  %s", stored.c_str());
    const int found = IndexOf(c.outputConnectors.items, stored);
    TracePrint("... m_OutputConnectorList.FindStringExact() returned:  %d", found);
    c.outputConnectors.selection = m_opening ? StoredOrKept(c.outputConnectors.items, stored)
                                             : StoredOrFirst(c.outputConnectors.items, stored);
    if (!m_opening) (void)m_key.SetAudioOutputConnector(c.outputConnectors.SelectedText());
  } else {
    c.outputDevices.enabled = c.outputChannelEnabled = true;
  }
  c.outputConnectors.enabled = !c.outputConnectors.items.empty();
}

// An index outside the list, such as -1 for no selection, is ignored, and nothing is written.
void CDeviceConfigurationLogic::OnInputDeviceChosen(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_controls.inputDevices.items.size()) return;
  m_controls.inputDevices.selection = index;
  ApplyInputDevice(true);
}

void CDeviceConfigurationLogic::OnOutputDeviceChosen(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_controls.outputDevices.items.size()) return;
  m_controls.outputDevices.selection = index;
  ApplyOutputDevice();
}

void CDeviceConfigurationLogic::OnInputConnectorChosen(int index) {
  auto& list = m_controls.inputConnectors;
  if (index < 0 || static_cast<std::size_t>(index) >= list.items.size()) return;
  list.selection = index;
  (void)m_key.SetAudioInputConnector(list.SelectedText());
}

void CDeviceConfigurationLogic::OnInputConnectorTyped(const std::string& text) {
  auto& list = m_controls.inputConnectors;
  const std::string connector = Cut(text, kMaxConnectorChars);
  // Text that matches no entry gives selection -1 but is still stored, so a connector can be named
  // that the list does not offer.
  list.selection = IndexOf(list.items, connector);
  (void)m_key.SetAudioInputConnector(connector);
}

void CDeviceConfigurationLogic::OnOutputConnectorChosen(int index) {
  auto& list = m_controls.outputConnectors;
  if (index < 0 || static_cast<std::size_t>(index) >= list.items.size()) return;
  list.selection = index;
  (void)m_key.SetAudioOutputConnector(list.SelectedText());
}

void CDeviceConfigurationLogic::OnInputChannelChosen(int position) {
  if (position < 0 || position >= kChannelPositions) return;
  m_controls.inputChannel = position;
  (void)m_key.SetAudioInputChannel(static_cast<std::uint32_t>(position));
}

void CDeviceConfigurationLogic::OnOutputChannelChosen(int position) {
  if (position < 0 || position >= kChannelPositions) return;
  m_controls.outputChannel = position;
  (void)m_key.SetAudioOutputChannel(static_cast<std::uint32_t>(position));
}

// Both values are cut before they are shown and stored, so the controls and the key agree.
// SetUserName and SetPassword need an existing key; for a new device, Open has made it by writing
// the first choices.
void CDeviceConfigurationLogic::OnLoginEdited(const std::string& name, const std::string& password) {
  m_controls.userName = Cut(name, CDeviceRegistry::kMaxLoginChars);
  m_controls.password = Cut(password, CDeviceRegistry::kMaxLoginChars);
  (void)m_key.SetUserName(m_controls.userName);
  (void)m_key.SetPassword(m_controls.password);
}

void CDeviceConfigurationLogic::OnInputLevelMoved(int level) {
  // A level of 130 becomes 100 and is shown as "100%"; a negative one becomes 0.
  m_controls.inputLevel = std::clamp(level, 0, 100);
  m_controls.inputLevelText = LevelText(m_controls.inputLevel);
}

void CDeviceConfigurationLogic::OnDestroy() {
  // The exchange sets the flag and tells whether it was set before, so a second call writes
  // nothing.
  if (std::exchange(m_destroyed, true)) return;
  // Only a level the user moved: the default is not written into the key.
  const auto level = static_cast<std::uint32_t>(m_controls.inputLevel);
  // GetAudioInputLevel gives the default when no level is stored, so an untouched default compares
  // equal and is not written.
  if (level != m_key.GetAudioInputLevel(CDeviceRegistry::kPrimaryAudio)) (void)m_key.SetAudioInputLevel(level);
}

}  // namespace orun
