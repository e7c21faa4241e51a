/*
 * Writes a traffic type's DSCP into a socket's IP_TOS option and remembers the type once the
 * system has accepted it.
 */
#include "common/net/CQwave.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include "common/net/IpAddressText.h"
#include "common/log/Trace.h"

namespace orun {

std::uint8_t QosDscp(QosTrafficType type) {
  switch (type) {
    case QosTrafficType::Voice: return 0x38;
    case QosTrafficType::AudioVideo: return 0x28;
    case QosTrafficType::BestEffort: break;
  }
  return 0;
}

// Voice gives 0x38 << 2 = 0xE0, which leaves the two low (ECN) bits zero. On failure the
// previously remembered type stays.
bool CQwave::AddSocketToFlow(int socket, std::uint32_t destinationAddress, QosTrafficType type) {
  // The DSCP occupies the upper six bits of the former TOS byte.
  const int tos = QosDscp(type) << 2;
  if (setsockopt(socket, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0) {
    // Saved first: the calls that build the trace line may overwrite errno.
    const int error = errno;
    TracePrint("***ERROR*** Unable to mark traffic to %s with DSCP 0x%02x: %s",
               Ipv4ToText(destinationAddress).c_str(), QosDscp(type), std::strerror(error));
    return false;
  }
  m_flowType = type;
  return true;
}

void CQwave::RemoveFlow() { m_flowType = QosTrafficType::BestEffort; }

}  // namespace orun
