#pragma once
// Lists the sound server's devices of one direction by their friendly names.
//
// Threads: any thread; the device layer serialises its own calls.
#include <optional>
#include <string>
#include <vector>

#include "audio/CFilterList.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {

// Friendly names are cut to this many characters (a 256-character buffer
// with its terminator).
constexpr std::size_t kMaxDeviceNameChars = 255;

// The friendly name of devices[index]: its description, "Unknown" when it
// has none; nothing (traced) when the index is outside the collection or the
// entry could not be read.
std::optional<std::string> GetDeviceName(const std::vector<AudioDeviceInfo>& devices, int index);

// Adds the friendly name and reference of every device of direction (0
// render, 1 capture) to list, in the server's order. An entry whose name
// cannot be read is traced and skipped. 0, or the device layer's negative
// error number (traced) when the server cannot be reached or listed; -EINVAL
// for another direction.
[[nodiscard]] int EnumFiltersToList(IAudioDevices& devices, int direction, CFilterList& list);

}  // namespace orun
