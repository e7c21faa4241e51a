/*
 * Plays one end of the failover link by turning calls into control frames and raw bytes back into
 * frames. Incoming data takes one path: Next cuts a frame from the socket and drops keep-alives,
 * WaitFor picks one id out of those frames, and the two status loops are built on WaitFor. Frames
 * passed over while waiting collect in m_skipped. Each wait turns its timeout into a steady-clock
 * end time, so that nested waits share one budget.
 */
#include "tests/support/FailoverPeer.h"

#include <chrono>

namespace orun::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kHeaderBytes = 16;  // marker, length, reserved, id, parameter
constexpr std::size_t kTrailerBytes = 4;
constexpr std::uint32_t kStartMarker = 0xFF00AA55u;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Part milliseconds are cut off, so 0 means less than 1 ms is left or the end has passed.
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Nothing is masked: major, minor and third must each stay below 16 or they spill into the field
// above. 9, 1, 2, 3 gives 0x91200300.
std::uint32_t PackedVersion(unsigned major, unsigned minor, unsigned third, unsigned fourth) {
  return major << 28 | minor << 24 | third << 20 | fourth << 8;
}

bool CFailoverPeer::Send(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload) {
  return m_raw.Send(Frame(id, parameter, payload));
}

std::optional<ReceivedFrame> CFailoverPeer::Next(int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const std::vector<std::uint8_t> header = m_raw.Receive(kHeaderBytes, MsLeft(end));
    if (header.size() != kHeaderBytes || Le32(header.data()) != kStartMarker) return std::nullopt;
    const std::uint32_t length = Le32(header.data() + 4);
    // The length counts the whole frame, so 20 is the least. A smaller value would make the
    // unsigned subtraction below wrap, or put the payload's end before its start.
    if (length < kHeaderBytes + kTrailerBytes) return std::nullopt;
    // A frame whose header came in time gets another second for its rest; giving up halfway would
    // leave the next read inside this frame.
    const std::vector<std::uint8_t> rest = m_raw.Receive(length - kHeaderBytes, MsLeft(end) + 1000);
    if (rest.size() != length - kHeaderBytes) return std::nullopt;
    ReceivedFrame frame;
    frame.id = static_cast<std::uint16_t>(header[12] | header[13] << 8);
    frame.parameter = static_cast<std::uint16_t>(header[14] | header[15] << 8);
    // A length of 28 leaves 12 bytes here: 8 of payload, then the trailer, which is dropped
    // unchecked.
    frame.payload.assign(rest.begin(), rest.end() - kTrailerBytes);
    if (frame.id != kKeepAliveId) return frame;
    if (MsLeft(end) == 0) return std::nullopt;
  }
}

// Looks only at frames still to come, not at those already skipped; a timeout of 0 reads nothing.
std::optional<ReceivedFrame> CFailoverPeer::WaitFor(std::uint16_t id, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (MsLeft(end) > 0) {
    std::optional<ReceivedFrame> frame = Next(MsLeft(end));
    if (!frame) return std::nullopt;
    if (frame->id == id) return frame;
    m_skipped.push_back(std::move(*frame));
  }
  return std::nullopt;
}

bool CFailoverPeer::SendIdentity(std::uint16_t id, std::uint32_t applicationId, std::uint32_t packedVersion) {
  return Send(id, 0, Le32s({applicationId, packedVersion}));
}

bool CFailoverPeer::SendCompatibility(std::uint32_t packedVersion, bool compatible, bool updateAvailable) {
  std::vector<std::uint8_t> payload = Le32s({kServerApplicationId, packedVersion});
  payload.push_back(compatible ? 1 : 0);
  payload.push_back(updateAvailable ? 1 : 0);
  payload.push_back(0);
  payload.push_back(0);
  return Send(2, 0, payload);
}

// The count is little-endian at bytes 2 and 3: 300 is stored as 0x2C, 0x01. Bytes not set here
// stay zero.
bool CFailoverPeer::SendStatus(std::uint16_t id, std::uint8_t state, std::uint16_t clients) {
  std::vector<std::uint8_t> payload(16, 0);
  payload[0] = state;
  payload[2] = static_cast<std::uint8_t>(clients);
  payload[3] = static_cast<std::uint8_t>(clients >> 8);
  return Send(id, 0, payload);
}

int CFailoverPeer::AnswerStatusFor(int ms, std::uint8_t state, std::uint16_t clients) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  int answered = 0;
  while (MsLeft(end) > 0) {
    std::optional<ReceivedFrame> request = WaitFor(7001, MsLeft(end));
    if (!request) break;
    if (SendStatus(7002, state, clients)) ++answered;
  }
  return answered;
}

std::vector<std::uint8_t> CFailoverPeer::PollStatusFor(int ms, std::uint8_t state, std::uint16_t clients,
                                                       int intervalMs) {
  std::vector<std::uint8_t> states;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (MsLeft(end) > 0) {
    if (!SendStatus(7001, state, clients)) break;
    if (std::optional<ReceivedFrame> answer = WaitFor(7002, intervalMs); answer && !answer->payload.empty())
      states.push_back(answer->payload[0]);
    // The pause starts after the answer: at 500 ms, an answer after 20 ms puts the next report at
    // about 520 ms. Frames read meanwhile, late 7002s too, go to m_skipped and not into the
    // result.
    const auto pause = Clock::now() + std::chrono::milliseconds(intervalMs);
    while (MsLeft(pause) > 0 && MsLeft(end) > 0) {
      std::optional<ReceivedFrame> other = Next(MsLeft(pause));
      if (other) m_skipped.push_back(std::move(*other));
    }
  }
  return states;
}

}  // namespace orun::test
