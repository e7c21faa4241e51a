#pragma once
// Text from a peer (a login name, say) made safe for a log line: control
// characters would let it forge a line of its own (CR LF and a false time
// stamp) and bidirectional controls reorder what the reader sees, so both
// are written as \xNN or \u{XXXX}; a backslash is doubled so an escape in
// the log always came from here. Invalid UTF-8 bytes become \xNN as well.
#include <string>
#include <string_view>

namespace orun {

std::string EscapeForLog(std::string_view utf8);

}  // namespace orun
