/*
 * Sends and receives messages over one RUDP link, driven by the events of RUDP_Base. Push queues a
 * message and signals the task; ProcessStateless later moves one queued message into a transmit
 * buffer, while Receive_Ready_Event hands received payloads to Dispatch. Link_Up_Event enables the
 * queue and Link_Down_Event disables and empties it, each before calling its hook.
 */
#include "server/links/CDualLinkHandler.h"

#include "common/log/Trace.h"
#include "common/rudp/RudpExecutive.h"

namespace orun {

void CDualLinkHandler::Link_Down_Event() {
  RUDP_Base::Link_Down_Event();
  // A message is still held here when the link goes down from within Dispatch; the null pointer
  // then tells Receive_Ready_Event to stop.
  if (m_pReceivedMessage != nullptr) {
    Free_Receive_Buffer(m_pReceivedMessage);
    m_pReceivedMessage = nullptr;
  }
  TraceInfo(m_traceCode, "[Link #%u]: Link Down Event", m_linkNumber);
  m_outgoing.DisableAndFlush();
  OnLinkDown();
}

void CDualLinkHandler::Link_Up_Event() {
  RUDP_Base::Link_Up_Event();
  TraceInfo(m_traceCode, "[Link #%u]: Link Up Event", m_linkNumber);
  m_outgoing.Enable();
  OnLinkUp();
}

void CDualLinkHandler::Receive_Ready_Event() {
  RUDP_Base::Receive_Ready_Event();
  while ((m_pReceivedMessage = Receive()) != nullptr) {
    // Restarted for each message, so time spent on earlier ones does not count.
    m_processingTimeout.Start(m_processingDelayMs);
    Dispatch(m_pReceivedMessage->m_message + OFST_PAYLOAD, m_pReceivedMessage->Get_Payload_Length());
    // A handler may have ended the link, which released the message.
    if (m_pReceivedMessage == nullptr) return;
    Free_Receive_Buffer(m_pReceivedMessage);
  }
}

bool CDualLinkHandler::Receive_Window_None_Event() {
  RUDP_Base::Receive_Window_None_Event();
  TraceInfo(m_traceCode, "[Link #%u]: Receive Timeout Event", m_linkNumber);
  return false;
}

void CDualLinkHandler::Transmit_Ready_Event() {
  RUDP_Base::Transmit_Ready_Event();
  TraceInfo(m_traceCode, "[Link #%u]: Transmit Ready Event", m_linkNumber);
}

bool CDualLinkHandler::Transmit_Window_None_Event() {
  RUDP_Base::Transmit_Window_None_Event();
  TraceInfo(m_traceCode, "[Link #%u]: transmit timeout", m_linkNumber);
  return false;
}

// One message per pass. A full transmit window is flow control: the message
// waits for the acknowledgement that frees a buffer.
void CDualLinkHandler::ProcessStateless() {
  if (!m_outgoing.HasMessages()) return;
  if (m_link_state != LINK_UP) {
    OnMessagePendingWhileDown();
    return;
  }
  if (!transmit_ready()) return;
  RUDP_Buffer* buffer = Get_Transmit_Buffer();
  if (buffer == nullptr) {
    TraceError(m_traceCode, "[Link #%u]: ****ERROR****: Unable to Allocate Transmit Buffer", m_linkNumber);
    return;
  }
  // The entry leaves the queue only after its bytes are copied, so the returns above keep the
  // message for a later pass. The reference must not be used after DropFront.
  const MessageFifoEntry& entry = *m_outgoing.Front();
  const std::uint8_t id = static_cast<std::uint8_t>(entry.idWord);
  // The id goes first as one byte: a 20-byte body makes a 21-byte payload.
  Put_Payload(buffer->m_message, buffer->m_length, buffer->Append_Payload(1), &id, 1);
  if (entry.length > 0)
    Put_Payload(buffer->m_message, buffer->m_length, buffer->Append_Payload(entry.length), entry.payload, entry.length);
  m_outgoing.DropFront();
  Transmit(buffer);
}

bool CDualLinkHandler::Push(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) {
  if (!m_outgoing.PushCombined(id, body, size)) return false;
  Signal_Event();  // the task's next pass sends it
  return true;
}

}  // namespace orun
