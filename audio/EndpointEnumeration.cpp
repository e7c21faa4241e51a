/*
 * Fills a filter list with the sound server's devices of one direction, for choosing a device by
 * its friendly name. EnumFiltersToList connects first, takes one snapshot of the devices, then
 * asks GetDeviceName for each entry's name and stores it with the server's own name as its
 * reference. A failed connection or listing ends the call before the list is touched, while a
 * single bad entry costs only itself.
 */
#include "audio/EndpointEnumeration.h"

#include <cerrno>

#include "common/log/Trace.h"

namespace orun {
namespace {

// Error numbers of the device layer are negative; traces show their size.
unsigned Shown(int error) { return static_cast<unsigned>(error < 0 ? -error : error); }

// Cuts UTF-8 text to at most maxChars characters without splitting one.
std::string CutToCharacters(const std::string& text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte begins a character.
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The cut falls where character maxChars + 1 would begin: "aéb" cut to 2 ends before byte 3
    // and keeps both bytes of the é.
    if (starts && chars++ == maxChars) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::optional<std::string> GetDeviceName(const std::vector<AudioDeviceInfo>& devices, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) {
    TracePrint("GetDeviceName: Unable to get device %d: %x", index, Shown(EINVAL));
    return std::nullopt;
  }
  const AudioDeviceInfo& device = devices[static_cast<std::size_t>(index)];
  if (!device.readable) {
    TracePrint("GetDeviceName: Unable to retrieve friendly name for device %d : %x", index, Shown(EIO));
    return std::nullopt;
  }
  return CutToCharacters(device.description.value_or("Unknown"), kMaxDeviceNameChars);
}

int EnumFiltersToList(IAudioDevices& devices, int direction, CFilterList& list) {
  // Checked while still an int, so the cast below only ever sees a real direction.
  if (direction != static_cast<int>(AudioDirection::Render) && direction != static_cast<int>(AudioDirection::Capture)) {
    return -EINVAL;
  }
  if (const int error = devices.Connect()) {
    TracePrint("EnumFiltersToList: CoCreateInstance: 0x%08x", Shown(error));
    return error;
  }
  std::vector<AudioDeviceInfo> collection;
  if (const int error = devices.ListDevices(static_cast<AudioDirection>(direction), collection)) {
    TracePrint("EnumFiltersToList: EnumAudioEndpoints: Unable to retrieve device collection: %x", Shown(error));
    return error;
  }
  for (std::size_t i = 0; i < collection.size(); ++i) {
    const std::optional<std::string> name = GetDeviceName(collection, static_cast<int>(i));
    if (!name) {
      // One unreadable entry must not hide the devices after it.
      TracePrint("EnumFiltersToList: GetDeviceName: Name not found");
      continue;
    }
    TracePrint("EnumFiltersToList: GetDeviceName: Name: '%s'", name->c_str());
    const int index = list.Add(*name);
    // Uses the index Add returned, not i: the two part after a skipped entry or when the list was
    // not empty.
    list.SetMoniker(index, collection[i].name);
  }
  return 0;
}

}  // namespace orun
