#pragma once
// One received message as one line of the administration client:
//   "ID NAME param P bytes N" and, where the catalogue knows the layout, what
//   it holds: the login answers, a label's selector name (or "deleted", or
//   "list start"), a credentials record's name and whether it has a password,
//   a credentials list's entry count; "malformed: ..." when the payload does
//   not fit the message.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orun {

std::string DescribeAdminMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                 std::size_t bytes);

}  // namespace orun
