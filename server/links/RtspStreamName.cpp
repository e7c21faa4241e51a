/*
 * Parses a stream name strictly from left to right and can write the result back in one canonical
 * spelling. The prefix decides whether a name belongs to a known form at all, and from then on a
 * failed check makes it invalid and not merely other. Source and requester are filled in after all
 * checks have passed.
 */
#include "server/links/RtspStreamName.h"

namespace orun {
namespace {

constexpr std::size_t kWordChars = 10;
constexpr std::size_t kNumberDigits = 5;
constexpr std::size_t kRemainderChars = 200;
constexpr int kMaxRequester = 999;
constexpr int kMaxSource = 199;

// A plain decimal of 1-5 digits.
bool ReadNumber(std::string_view text, int& value) {
  // Five digits at most keep the value within 99999, so it cannot overflow. Leading zeros are
  // accepted: "007" reads as 7.
  if (text.empty() || text.size() > kNumberDigits) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "_client.<n>_" followed by what is left; false when it does not read so.
bool ReadClientField(std::string_view text, int& value, std::string_view& rest) {
  constexpr std::string_view kWord = "_client";
  if (text.substr(0, kWord.size()) != kWord || text.size() <= kWord.size() || text[kWord.size()] != '.') return false;
  text.remove_prefix(kWord.size() + 1);
  // The number ends at the first underscore, and everything after it goes to rest for the caller
  // to judge.
  const std::size_t end = text.find('_');
  if (end == std::string_view::npos || !ReadNumber(text.substr(0, end), value)) return false;
  rest = text.substr(end + 1);
  return true;
}

}  // namespace

RtspStreamName ParseRtspStreamName(std::string_view name) {
  RtspStreamName result;
  const bool pair = name.substr(0, 7) == "_client";
  const bool single = name.substr(0, 7) == "client_";
  // A slash makes the name Other even when its prefix matches.
  if ((!pair && !single) || name.find('/') != std::string_view::npos) return result;
  // Set before the checks, so that each early return below reports Invalid.
  result.kind = RtspStreamName::Kind::Invalid;
  static_assert(kWordChars >= 7);
  if (single) {
    int source = 0;
    if (!ReadNumber(name.substr(7), source) || source > kMaxSource) return result;
    result.source = source;
  } else {
    int requester = 0;
    int source = 0;
    std::string_view rest;
    std::string_view tail;
    // Example: "_client.12_?_client.007_" gives requester 12 and rest "?_client.007_". After the
    // '?' the second read gives source 7 and an empty tail, and characters left in the tail would
    // refuse the name.
    if (!ReadClientField(name, requester, rest) || requester > kMaxRequester) return result;
    if (rest.size() < 2 || rest[0] != '?' || rest.size() - 1 > kRemainderChars) return result;
    if (!ReadClientField(rest.substr(1), source, tail) || !tail.empty() || source > kMaxSource) return result;
    result.requester = requester;
    result.source = source;
  }
  result.kind = RtspStreamName::Kind::Source;
  return result;
}

// A negative requester selects the short form. The example above comes back as
// "_client.12_?_client.7_".
std::string PlainRtspStreamName(const RtspStreamName& parsed) {
  const std::string source = std::to_string(parsed.source);
  if (parsed.requester < 0) return "client_" + source;
  return "_client." + std::to_string(parsed.requester) + "_?_client." + source + "_";
}

}  // namespace orun
