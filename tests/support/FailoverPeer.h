#pragma once
// A simulated failover partner for black-box tests of the failover link: a
// CRawTcpPeer that reads and writes whole control frames and speaks the
// link's first messages and status reports, with no logic of the server's
// own. It can be either end: Connect to a secondary's failover port, or
// Listen/AcceptOne for a primary under test.
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/RawTcpPeer.h"

namespace orun::test {

struct ReceivedFrame {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

inline constexpr std::uint32_t kServerApplicationId = 0xE992A923u;
inline constexpr std::uint16_t kKeepAliveId = 0xFFFF;
// The states a status report carries.
inline constexpr std::uint8_t kUnconfigured = 1, kStandby = 2, kActive = 3;

class CFailoverPeer {
 public:
  CRawTcpPeer& Raw() { return m_raw; }

  bool Send(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload = {});
  // The next frame other than a keep-alive within timeoutMs.
  std::optional<ReceivedFrame> Next(int timeoutMs);
  // The next frame with this id within timeoutMs; others are kept in Skipped().
  std::optional<ReceivedFrame> WaitFor(std::uint16_t id, int timeoutMs);
  const std::vector<ReceivedFrame>& Skipped() const { return m_skipped; }

  // 0 / 1: {application id, packed version}.
  bool SendIdentity(std::uint16_t id, std::uint32_t applicationId, std::uint32_t packedVersion);
  // 2 in its 12-byte form.
  bool SendCompatibility(std::uint32_t packedVersion, bool compatible, bool updateAvailable);
  // 7001 / 7002: state and client count.
  bool SendStatus(std::uint16_t id, std::uint8_t state, std::uint16_t clients);
  // Answers every 7001 that arrives within ms with a 7002 of state and
  // clients; returns how many it answered.
  int AnswerStatusFor(int ms, std::uint8_t state, std::uint16_t clients);
  // Sends a 7001 every interval for ms (keeping the link alive) and returns the 7002s' states.
  std::vector<std::uint8_t> PollStatusFor(int ms, std::uint8_t state, std::uint16_t clients, int intervalMs = 500);

 private:
  CRawTcpPeer m_raw;
  std::vector<ReceivedFrame> m_skipped;
};

// A packed version in the new form: major.minor.third-fourth.
std::uint32_t PackedVersion(unsigned major, unsigned minor, unsigned third, unsigned fourth);

}  // namespace orun::test
