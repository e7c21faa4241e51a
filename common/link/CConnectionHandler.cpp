/*
 * Keeps the link state that the connection thread shares with threads wanting to end the link.
 * OnConnected and OnDisconnected change m_connected last, once queue and close flag are settled.
 * RequestClose leaves a flag and a wake signal, and Disconnect then waits on m_connected.
 */
#include "common/link/CConnectionHandler.h"

#include <cstdio>

#include "common/net/IpAddressText.h"

namespace orun {

namespace {
constexpr std::size_t kPeerTextChars = 20;
}  // namespace

std::string FormatPeerText(std::uint32_t addressHost, std::uint16_t port) {
  std::string text = Ipv4Text(addressHost) + ":" + std::to_string(port);
  if (text.size() > kPeerTextChars) text.resize(kPeerTextChars);
  return text;
}

CConnectionHandler::CConnectionHandler() : m_activeQueue(&m_ownQueue) {}

CConnectionHandler::~CConnectionHandler() = default;

void CConnectionHandler::OnConnected() {
  m_peerText = FormatPeerText(m_peerAddress, m_peerPort);
  m_activeQueue->Enable();
  m_closeRequested.store(false, std::memory_order_release);
  m_wake.Clear();
  m_connected.store(true, std::memory_order_release);
}

void CConnectionHandler::OnDisconnected() {
  m_closeRequested.store(false, std::memory_order_release);
  m_activeQueue->DisableAndFlush();
  if (m_activeQueue != &m_ownQueue) {
    m_activeQueue = &m_ownQueue;
    m_ownQueue.DisableAndFlush();
  }
  m_connected.store(false, std::memory_order_release);
  m_connected.notify_all();
}

void CConnectionHandler::RequestClose() {
  m_protocolState.store(-1, std::memory_order_release);
  // Set before the signal, so that a thread woken by it finds the flag and ConsumeWake keeps the
  // signal.
  m_closeRequested.store(true, std::memory_order_release);
  m_wake.Signal();
}

void CConnectionHandler::ConsumeWake() {
  if (!IsCloseRequested()) m_wake.Clear();
}

bool CConnectionHandler::Disconnect() {
  if (!IsConnected()) return false;
  RequestClose();
  // OnDisconnected notifies; no time limit, as the link ends within one pass.
  m_connected.wait(true, std::memory_order_acquire);
  return IsConnected();
}

void CConnectionHandler::SetOutgoingQueue(CMessageFifo* queue) {
  CMessageFifo* next = queue != nullptr ? queue : &m_ownQueue;
  // Installing the active queue again must not flush the messages waiting in it.
  if (next == m_activeQueue) return;
  m_activeQueue->DisableAndFlush();
  m_activeQueue = next;
  m_activeQueue->Enable();
}

void CConnectionHandler::SetPeerAddress(std::uint32_t addressHost, std::uint16_t port) {
  m_peerAddress = addressHost;
  m_peerPort = port;
}

void CConnectionHandler::SetLocalAddress(std::uint32_t addressHost, std::uint16_t port) {
  m_localAddress = addressHost;
  m_localPort = port;
}

}  // namespace orun
