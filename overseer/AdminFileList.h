#pragma once
// The file lists a console receives (graphics 6055, sounds 6058): a u16
// count, then that many names of 21 UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

// False, names empty, when the count is over 50 or the bytes do not hold
// every name it announces.
bool ReadAdminFileList(const std::uint8_t* payload, std::size_t bytes, std::vector<std::string>& names);

}  // namespace orun
