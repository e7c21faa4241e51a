#pragma once
// The 16-bit byte sum that sound and graphics settings carry so a client can
// tell whether its copy of a file is current.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

// Sum of every byte, modulo 65536.
std::uint16_t ByteSum16(std::string_view bytes);
// ByteSum16 of the named file in folder; 0 when the name is empty or unsafe
// or the file cannot be read. The name is reduced to one path component.
std::uint16_t FileByteSum16(const std::string& folder, std::string_view fileName);
// True when fileName is one plain path component and names a file in folder
// (a name read from a file or a peer never reaches outside its folder).
bool IsFileInFolder(const std::string& folder, std::string_view fileName);

}  // namespace orun
