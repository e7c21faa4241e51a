#pragma once
// Quality-of-service marking of a socket's traffic: the DSCP of its traffic
// type written to the IP header through IP_TOS. Audio datagrams travel as
// Voice (DSCP 0x38), control links as AudioVideo (DSCP 0x28). Marking needs
// no library and no privilege here, so it is always available; a socket the
// system refuses to mark still works, unmarked (traced).
//
// Threads: one object belongs to the socket that derives from it.
#include <cstdint>

namespace orun {

enum class QosTrafficType : std::uint8_t { BestEffort = 0, AudioVideo = 3, Voice = 4 };

// The DSCP of a traffic type (0 for best effort).
std::uint8_t QosDscp(QosTrafficType type);

class CQwave {
 public:
  CQwave() { LoadQwave(); }
  ~CQwave() = default;

  // Whether marking is available (always: kept for callers that ask).
  static bool LoadQwave() { return true; }
  // Marks the socket's traffic; destinationAddress (network order) only
  // names the flow in the trace. False when the mark cannot be set.
  bool AddSocketToFlow(int socket, std::uint32_t destinationAddress, QosTrafficType type);
  // Forgets the flow; the socket is about to close, its mark goes with it.
  void RemoveFlow();
  bool HasFlow() const { return m_flowType != QosTrafficType::BestEffort; }
  QosTrafficType GetFlowType() const { return m_flowType; }

 protected:
  void CopyQosFrom(const CQwave& other) { m_flowType = other.m_flowType; }

 private:
  QosTrafficType m_flowType = QosTrafficType::BestEffort;
};

}  // namespace orun
