#pragma once
// The stream names the RTSP server serves: "_client.<requester>_?_client.<source>_"
// (a panel asking for a source) and "client_<source>" (no requester). The
// words and numbers are read with the widths of their fields (word 10,
// number 5 digits, remainder 200); the requester must be 0-999 and the
// source 0-199.
#include <string>
#include <string_view>

namespace orun {

struct RtspStreamName {
  enum class Kind {
    Source,   // a name of one of the two forms: a session may be made for it
    Other,    // neither form: only an existing session of that name is served
    Invalid,  // one of the forms, malformed or out of range: traced, no session
  };
  Kind kind = Kind::Other;
  int requester = -1;  // -1: none
  int source = -1;
};

RtspStreamName ParseRtspStreamName(std::string_view name);
// A source name in its plain spelling (numbers without leading zeros), the
// one every spelling of it reads as; parsed is of kind Source.
std::string PlainRtspStreamName(const RtspStreamName& parsed);

}  // namespace orun
