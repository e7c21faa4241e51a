/*
 * Reads a port by C's number rules, with refused text becoming 0.
 */
#include "client/PortText.h"

#include "client/NumberText.h"

namespace orun {

std::uint32_t ParsePortText(std::string_view text) { return ParseCNumber16(text).value_or(0); }

}  // namespace orun
