#pragma once
// What a viewer's media streams for the format a source's queue holds: the
// caps of the appsrc that the queue's frames enter and the payloader after
// it. Codecs without a line, and formats that cannot be described as the
// source gave them, give no medium.
#include <optional>
#include <string>

#include "server/links/StreamFormat.h"

namespace orun {

struct RelayMediaLine {
  std::string caps;        // the appsrc's caps
  std::string payloader;   // everything after the appsrc, ending in the payloader
};

// payIndex: the stream's number in the media ("pay<N>").
std::optional<RelayMediaLine> RelayMediaLineFor(const StreamFormat& format, int payIndex);

}  // namespace orun
