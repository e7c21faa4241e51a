/*
 * Keeps the latest error text for another thread, prints status counters directly and queues
 * requests on the session's queue.
 */
#include "tools/station/CStationSession.h"

#include "common/net/MessageSend.h"
#include "tools/station/StationOutput.h"

namespace orun {

void CStationSession::SetErrorText(const std::string& text) {
  std::lock_guard lock(m_mutex);
  m_errorText = text;
}

std::string CStationSession::ErrorText() const {
  std::lock_guard lock(m_mutex);
  // The copy is made under the lock, so a later SetErrorText cannot alter it.
  return m_errorText;
}

void CStationSession::SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) {
  m_output.Line("status response: %u received, %u lost", packetsReceived, packetsLost);
}

bool CStationSession::Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return QueueChecked(m_queue, id, parameter, payload, length);
}

}  // namespace orun
