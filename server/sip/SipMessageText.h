#pragma once
// Text helpers of the SIP loop over libre's parsed messages: copies of
// header fields, bounded, and the forwarded forms of requests and responses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pl;
struct sip_msg;
struct mbuf;

namespace orun {

// Longest header value or URI copied from the wire.
inline constexpr std::size_t kMaxSipFieldBytes = 512;

// The text, or empty when it is longer than maxBytes.
std::string BoundedText(const pl& text, std::size_t maxBytes = kMaxSipFieldBytes);

// A whole decimal number that fits 32 bits; false for anything else
// (empty, signs, other characters, too large).
bool ParseSipNumber(const pl& text, std::uint32_t& value);

// A URI's user part from UTF-8 text: every byte outside the unreserved and
// user-unreserved characters escaped as %HH.
std::string EscapedSipUser(const std::string& user);

// A forwarded request's headers and body (what follows the request line and
// our Via): recordRoute first when given, every header of msg in order
// except its first Route when popRoute and the Proxy-Authorization headers
// of ourRealms (credentials meant for us), Max-Forwards one less (70 when
// absent), then the body.
int WriteForwardedRequest(mbuf* mb, const sip_msg* msg, const std::string& recordRoute, bool popRoute,
                          unsigned maxForwards, const std::vector<std::string>& ourRealms);
// A response as it goes upstream: msg without its first Via.
int WriteResponseUpstream(mbuf* mb, const sip_msg* msg);

}  // namespace orun
