#pragma once
// One line of text for a frame the display received, for the simulator's
// output. The three tally messages are read field by field; one whose size
// or count does not match its form is named malformed, never read past its
// end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orun {

std::string TallyFrameText(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t size);

}  // namespace orun
