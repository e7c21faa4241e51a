#pragma once
// What a viewer's media streams for each codec name a source's queue holds:
// the caps of the appsrc that the queue's frames enter and the payloader
// after it. Codecs without a line give no medium.
#include <optional>
#include <string>

namespace orun {

struct RelayMediaLine {
  std::string caps;        // the appsrc's caps
  std::string payloader;   // everything after the appsrc, ending in the payloader
};

// payIndex: the stream's number in the media ("pay<N>").
std::optional<RelayMediaLine> RelayMediaLineFor(const std::string& codecName, const std::string& sprop, int payIndex);

}  // namespace orun
