#pragma once
// Whole messages as a scripted peer sees them: hex text both ways and a
// bounded wait for the next message that starts with given bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rudppeer/CRudpPeer.h"

namespace orun::rudppeer {

using Bytes = std::vector<std::uint8_t>;

// Every DATA payload the peer received, in order.
std::vector<Bytes> ReceivedMessages(const CRudpPeer& peer);
// The first message from index `from` on whose bytes start with prefix,
// waiting up to timeoutMs; its index in *at.
std::optional<Bytes> WaitForMessage(const CRudpPeer& peer, const Bytes& prefix, std::size_t from, int timeoutMs,
                                    std::size_t* at);

// Hex text ("1A 01 06" or "1a0106") to bytes; nullopt on a bad digit.
std::optional<Bytes> ParseHex(std::string_view text);
std::string ToHex(const Bytes& bytes);

}  // namespace orun::rudppeer
