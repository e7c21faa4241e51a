/*
 * Runs one end of a reliable, sequenced link over UDP. Received messages change the state and the
 * lists in Receive_Message, while Process_Timers sends handshake replies, queued data, repeats,
 * acknowledgements and keep-alives, so replies leave on a timer pass. An outgoing buffer travels
 * from the free pool to the caller, the send queue, the list awaiting acknowledgement and back; an
 * incoming message goes through the reorder list and the ready list to the caller. The owner's
 * calls take the recursive task lock. Sequence numbers are 16 bits and wrap, so they are compared
 * by difference.
 */
#include "common/rudp/RudpLink.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>

#include "common/log/Trace.h"
#include "common/rudp/RudpExecutive.h"
#include "common/rudp/RudpTask.h"

namespace orun {
namespace {

// All of these are in 2 ms ticks: 125 is 250 ms, 500 is one second and 2500 is five.
constexpr std::uint32_t kStartDelay = 125;
constexpr std::uint32_t kHandshakeRetry = 500;
constexpr std::uint32_t kFailure = 2500;
constexpr std::uint32_t kFailureNoProgress = 1250;
constexpr std::uint32_t kFirstRetry = 250;
constexpr std::uint32_t kRetry = 125;
constexpr std::uint32_t kQuickRetry = 50;
constexpr std::uint32_t kYoung = 25;
constexpr std::uint32_t kAckDelay = 25;
constexpr std::uint32_t kRepeatAck = 50;
constexpr std::uint32_t kHoldOff = 5;
constexpr std::uint32_t kKeepAlive = 2625;

std::uint32_t Initial_Seqno() {
  std::uint16_t value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
    value = static_cast<std::uint16_t>(Get_Ticks() * 2654435761u >> 16);
  return value & 0x7FFFu;
}

}  // namespace

#define RUDP_ADDRESS(a)                                                                                   \
  static_cast<unsigned>(ntohl((a).ip_addr) >> 24), static_cast<unsigned>((ntohl((a).ip_addr) >> 16) & 255), \
      static_cast<unsigned>((ntohl((a).ip_addr) >> 8) & 255), static_cast<unsigned>(ntohl((a).ip_addr) & 255), \
      static_cast<unsigned>(ntohs((a).port))

void Link_Statistics::Reset_Since_Up() {
  for (Link_Counter* c : {&data_transmitted, &failed_to_transmit, &retransmitted, &data_received, &rereceived,
                          &out_of_order, &stale, &valid_data_dropped})
    c->since_up = 0;
  for (Latency_Record* r : {&tx_data_ack, &rx_data_hold, &rx_data_ack, &tx_window_none, &rx_window_none})
    r->Reset_Since_Up();
}

// The array holds 2 * n buffers and must outlive the link: the first n are for sending, the rest
// for receiving. Validate depends on that split, so a buffer must go back to the pool of its own
// side.
RUDP_Base::RUDP_Base(RUDP_Buffer* buffers, std::uint32_t n) : m_free_pool_size(n), m_buffers(buffers) {
  const std::uint32_t now = Get_Ticks();
  for (std::uint32_t i = 0; i < 2 * n; ++i) {
    buffers[i].stamp = now;
    (i < n ? m_tx_free_pool : m_rx_free_pool).Push_Back(&buffers[i]);
  }
  m_rx_window = n;
}

// Buffers out of the free pool count as in use, whether the caller, the queue or the
// unacknowledged list has them. With 8 buffers, 5 of them free and a peer window of 3, three are
// in use and the answer is no.
bool RUDP_Base::transmit_ready() const {
  return m_link_state == LINK_UP && !m_tx_free_pool.Empty() &&
         m_free_pool_size - m_tx_free_pool.Count() < m_tx_window;
}

bool RUDP_Base::Create_Link(netaddr address, std::uint32_t connect_service, std::uint32_t accept_service,
                            std::uint32_t proxy_count, const netaddr* proxy_netaddr) {
  CTaskLock lock;
  if (!RUDP_ASSERT(proxy_count <= 2)) return false;
  if (proxy_count > 0 && (proxy_netaddr == nullptr || address.ip_addr == 0 || address.port == 0)) return false;
  if (m_link_state != LINK_IDLE) return false;
  std::uint32_t srcid = 0;
  // Registration comes before any field changes, so a refusal leaves the link idle and untouched.
  if (!register_link(this, address, connect_service, accept_service, &srcid)) return false;
  m_srcid = srcid;
  m_accept_netaddr = m_connect_netaddr = address;
  m_proxy_count = 0;
  for (std::uint32_t i = 0; i < proxy_count; ++i)
    if (proxy_netaddr[i].ip_addr != 0 && proxy_netaddr[i].port != 0) m_proxy_netaddr[m_proxy_count++] = proxy_netaddr[i];
  m_connect_service = connect_service;
  m_accept_service = accept_service;
  m_destid = 0;
  m_may_reup = m_reup_pending = false;
  m_tx_seqno = m_tx_ack_seqno = 0;
  m_rx_seqno = m_rx_ack_seqno = 0;
  m_rx_window = window();
  m_statistics = Link_Statistics{};
  m_tx_retry_tout.Start(Get_Ticks(), kStartDelay);
  m_link_state = LINK_START;
  return true;
}

bool RUDP_Base::Destroy_Link() {
  CTaskLock lock;
  if (m_link_state == LINK_IDLE) return false;
  const bool was_up = m_link_state == LINK_UP;
  unregister_link(this);
  // Idle before the event, so a Receive or Get_Transmit_Buffer call made from inside it yields
  // null.
  m_link_state = LINK_IDLE;
  if (was_up) Link_Down_Event();
  m_connect_netaddr = m_accept_netaddr = netaddr{};
  m_proxy_count = 0;
  m_connect_service = m_accept_service = 0;
  const std::uint32_t now = Get_Ticks();
  Set_Tx_Window(1, now);
  m_tx_seqno = m_tx_ack_seqno = 0;
  // Only buffers in the lists can be reclaimed here. One that the caller still holds comes back
  // later through Transmit or Free_Receive_Buffer, which both take it when the link is not up.
  m_tx_list.Move_All_To(m_tx_free_pool);
  m_tx_ack_list.Move_All_To(m_tx_free_pool);
  m_rx_ack_list.Move_All_To(m_rx_free_pool);
  m_rx_list.Move_All_To(m_rx_free_pool);
  m_rx_seqno = m_rx_ack_seqno = 0;
  m_may_reup = m_reup_pending = m_rx_ack_pending = false;
  for (RudpTimer* t : {&m_tx_retry_tout, &m_tx_ack_tout, &m_rx_ack_tout, &m_nop_tout, &m_tx_window_none_tout,
                       &m_rx_window_none_tout})
    t->Stop();
  Recompute_Window(now);
  return true;
}

bool RUDP_Base::Is_Link_Up() const {
  CTaskLock lock;
  return m_link_state == LINK_UP;
}

RUDP_Buffer* RUDP_Base::Get_Transmit_Buffer() {
  CTaskLock lock;
  if (!transmit_ready()) return nullptr;
  RUDP_Buffer* buffer = m_tx_free_pool.Pop_Front();
  buffer->m_length = SIZE_HEADER;
  buffer->offset = 0;
  buffer->Set_Header(static_cast<std::uint8_t>(m_destid), static_cast<std::uint8_t>(m_srcid), FLAG_DATA, 0, 0, 0);
  return buffer;
}

// Takes the buffer over in each case: it is queued for the next timer pass, or returned to the
// pool when the link is not up or the payload is empty. The caller must not touch it again.
void RUDP_Base::Transmit(RUDP_Buffer* buffer) {
  if (buffer == nullptr) return;
  CTaskLock lock;
  if (m_link_state == LINK_UP && buffer->Get_Payload_Length() > 0) {
    m_tx_list.Push_Back(buffer);
    notify_io_layer(m_srcid);
  } else {
    m_tx_free_pool.Push_Back(buffer);
  }
}

RUDP_Buffer* RUDP_Base::Receive() {
  CTaskLock lock;
  if (m_link_state != LINK_UP || m_rx_list.Empty()) return nullptr;
  // The list is in sequence; numbers taken by NOP are skipped.
  RUDP_Buffer* buffer = m_rx_list.Pop_Front();
  m_rx_ack_seqno = buffer->Get_Seqno();
  buffer->offset = 0;
  return buffer;
}

void RUDP_Base::Free_Receive_Buffer(RUDP_Buffer* buffer) {
  if (buffer == nullptr) return;
  CTaskLock lock;
  m_rx_free_pool.Push_Back(buffer);
  if (m_link_state == LINK_UP) {
    // An acknowledgement carries the current window, so freeing a buffer schedules one to tell the
    // peer. One already due will do the job.
    if (!m_rx_ack_tout.active) {
      m_rx_ack_tout.Start(Get_Ticks(), kAckDelay);
      notify_io_layer(m_srcid);
    }
  } else {
    Recompute_Window(Get_Ticks());
  }
}

// Acts only on a change between zero and non-zero. Closing notes the time and starts the limit
// timer if a limit is set; opening records how long the window was shut. The unsigned subtraction
// holds across a tick wrap: 0x10 - 0xFFFFFFF0 is 32.
void RUDP_Base::Recompute_Window(std::uint32_t now) {
  const std::uint32_t w = window();
  if (m_rx_window != 0 && w == 0) {
    m_rx_window_none_since = now;
    if (m_rx_window_none_limit != kNoLimit) m_rx_window_none_tout.Start(now, m_rx_window_none_limit);
  } else if (m_rx_window == 0 && w != 0) {
    m_statistics.rx_window_none.Add(now - m_rx_window_none_since);
    m_rx_window_none_tout.Stop();
  }
  m_rx_window = w;
}

void RUDP_Base::Set_Tx_Window(std::uint32_t w, std::uint32_t now) {
  if (m_tx_window != 0 && w == 0) {
    m_tx_window_none_since = now;
    if (m_tx_window_none_limit != kNoLimit) m_tx_window_none_tout.Start(now, m_tx_window_none_limit);
  } else if (m_tx_window == 0 && w != 0) {
    m_statistics.tx_window_none.Add(now - m_tx_window_none_since);
    m_tx_window_none_tout.Stop();
  }
  m_tx_window = w;
}

// Sends a message that takes no new sequence number, so it is not kept for repeating. A START is
// addressed to the peer's service because the peer's link id is not known yet.
int RUDP_Base::Send_Header(std::uint8_t flags) {
  RUDP_Buffer message;
  const bool start = flags == FLAG_START;
  Recompute_Window(Get_Ticks());
  message.Set_Header(static_cast<std::uint8_t>(start ? m_connect_service : m_destid),
                     static_cast<std::uint8_t>(m_srcid), flags, m_tx_seqno, m_rx_seqno, m_rx_window);
  message.m_length = SIZE_HEADER;
  if (start) {
    for (std::uint32_t i = 0; i < m_proxy_count; ++i) {
      // Each proxy adds 6 bytes, 4 of address and 2 of port, so two proxies lengthen the START by
      // 12.
      std::uint8_t* entry = message.m_message + message.m_length;
      std::memcpy(entry, &m_proxy_netaddr[i].ip_addr, 4);
      std::memcpy(entry + 4, &m_proxy_netaddr[i].port, 2);
      message.m_length += 6;
    }
  }
  return Send_Buffer(&message);
}

int RUDP_Base::Send_Buffer(RUDP_Buffer* buffer) {
  if (!Is_Valid_Message(buffer->m_message, buffer->m_length) || m_connect_netaddr.port == 0) return 0;
  return rudp_net_transmit(buffer->m_message, buffer->m_length, m_connect_netaddr);
}

void RUDP_Base::Send_Kill() {
  if (m_link_state != LINK_UP) return;
  TracePrint("RUDP link %u: transmit to destination %u at address %u.%u.%u.%u:%u: KILL 0x%04x/ACK 0x%04x-%u",
             m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), m_tx_seqno, m_rx_seqno, window());
  Send_Header(FLAG_KILL);
}

void RUDP_Base::Restore_Address() {
  if (m_connect_netaddr == m_accept_netaddr) return;
  TracePrint("RUDP link %u: no longer accepting messages from address %u.%u.%u.%u:%u", m_srcid,
             RUDP_ADDRESS(m_connect_netaddr));
  m_connect_netaddr = m_accept_netaddr;
}

// Drops back to LINK_START rather than idle: lists and numbers are cleared and kStartDelay is
// started, so the link tries to connect again by itself. The state changes before the event, so
// calls made from the event find the link no longer up.
void RUDP_Base::Link_Down() {
  const std::uint32_t now = Get_Ticks();
  m_link_state = LINK_START;
  Link_Down_Event();
  Restore_Address();
  m_destid = 0;
  m_may_reup = m_reup_pending = m_rx_ack_pending = false;
  Set_Tx_Window(1, now);
  m_tx_seqno = m_tx_ack_seqno = 0;
  m_tx_list.Move_All_To(m_tx_free_pool);
  m_tx_ack_list.Move_All_To(m_tx_free_pool);
  m_rx_ack_list.Move_All_To(m_rx_free_pool);
  m_rx_list.Move_All_To(m_rx_free_pool);
  m_rx_seqno = m_rx_ack_seqno = 0;
  for (RudpTimer* t : {&m_tx_ack_tout, &m_rx_ack_tout, &m_nop_tout, &m_tx_window_none_tout, &m_rx_window_none_tout})
    t->Stop();
  m_tx_retry_tout.Start(now, kStartDelay);
  Recompute_Window(now);
}

void RUDP_Base::Link_Up(std::uint32_t now) {
  ++m_statistics.connects;
  ++m_statistics.resets;
  m_statistics.Reset_Since_Up();
  m_tx_retry_tout.Stop();
  m_tx_ack_tout.Stop();
  m_link_state = LINK_UP;
  Link_Up_Event();
  // The event handler can end the link, in which case no keep-alive timer may be left running.
  if (m_link_state == LINK_UP) m_nop_tout.Start(now, kKeepAlive);
}

void RUDP_Base::Start_Handshake(std::uint32_t now) {
  m_tx_seqno = Initial_Seqno();
  // One behind, so the START counts as unacknowledged: a first number of 0 gives 0xFFFF.
  m_tx_ack_seqno = static_cast<std::uint16_t>(m_tx_seqno - 1);
  // Without a peer port nothing is sent, yet the link still enters LINK_STARTED, where it can
  // accept a START from outside.
  if (m_connect_netaddr.port != 0) Send_Header(FLAG_START);
  m_tx_retry_tout.Start(now, kHandshakeRetry);
  m_tx_ack_tout.Start(now, kFailure);
  m_link_state = LINK_STARTED;
}

void RUDP_Base::Take_Peer_Start(const RUDP_Buffer* message) {
  m_destid = message->Get_Src();
  m_rx_seqno = m_rx_ack_seqno = message->Get_Seqno();
}

// Returns the very buffer it was given, so the caller keeps ownership whatever the state did with
// the contents.
RUDP_Buffer* RUDP_Base::Receive_Message(RUDP_Buffer* buffer) {
  const std::uint32_t now = Get_Ticks();
  const std::uint8_t flags = buffer->Get_Flags();
  const bool start_to_us = flags == FLAG_START && buffer->Get_Dest() == m_accept_service;
  const bool to_us = buffer->Get_Dest() == m_srcid;
  switch (m_link_state) {
    case LINK_START:
      if (start_to_us) {
        Take_Peer_Start(buffer);
        m_tx_seqno = Initial_Seqno();
        m_tx_ack_seqno = static_cast<std::uint16_t>(m_tx_seqno - 1);
        m_tx_retry_tout.Stop();
        m_link_state = LINK_START_ACK;
      }
      break;
    case LINK_STARTED:
      if (flags == (FLAG_START | FLAG_ACK) && to_us && buffer->Get_Ackno() == m_tx_seqno) {
        Take_Peer_Start(buffer);
        m_tx_ack_seqno = m_tx_seqno;
        Set_Tx_Window(buffer->Get_Window(), now);
        m_rx_ack_tout.Stop();
        m_link_state = LINK_START_UP;
      } else if (start_to_us) {
        Take_Peer_Start(buffer);
        // Both ends may have sent START. With a fixed peer, kHoldOff gives its START/ACK 10 ms to
        // arrive before Handshake_Timers answers the START instead; otherwise the START is
        // accepted at once.
        if (m_accept_netaddr.port != 0 && m_connect_netaddr == m_accept_netaddr) {
          TracePrint("RUDP link %u: received instead of START/ACK from destination %u at address "
                     "%u.%u.%u.%u:%u: START 0x%04x/- ****-%u",
                     m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), buffer->Get_Seqno(), m_tx_window);
          if (!m_rx_ack_tout.active) m_rx_ack_tout.Start(now, kHoldOff);
        } else {
          m_tx_retry_tout.Stop();
          m_tx_ack_tout.Stop();
          TracePrint("RUDP link %u: accepted from destination %u at address %u.%u.%u.%u:%u: START 0x%04x/- ****-%u",
                     m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), buffer->Get_Seqno(), m_tx_window);
          m_link_state = LINK_START_ACK;
        }
      }
      break;
    case LINK_START_ACK:
      if (start_to_us) {
        Take_Peer_Start(buffer);
        TracePrint("RUDP link %u: received again from destination %u at address %u.%u.%u.%u:%u: START 0x%04x/- ****-%u",
                   m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), buffer->Get_Seqno(), m_tx_window);
      }
      break;
    case LINK_START_ACKED:
      // Both numbers must match this handshake, so a late UP from an earlier attempt does not
      // bring the link up.
      if (flags == (FLAG_UP | FLAG_ACK) && to_us && buffer->Get_Src() == m_destid &&
          buffer->Get_Seqno() == m_rx_seqno && buffer->Get_Ackno() == m_tx_seqno) {
        m_tx_ack_seqno = m_tx_seqno;
        Set_Tx_Window(buffer->Get_Window(), now);
        Link_Up(now);
      }
      break;
    case LINK_START_UP:
      if (flags == (FLAG_START | FLAG_ACK) && to_us && buffer->Get_Src() == m_destid &&
          buffer->Get_Ackno() == m_tx_seqno) {
        m_rx_seqno = m_rx_ack_seqno = buffer->Get_Seqno();
        Set_Tx_Window(buffer->Get_Window(), now);
        TracePrint("RUDP link %u: received again from destination %u at address %u.%u.%u.%u:%u: START 0x%04x/ACK "
                   "0x%04x-%u",
                   m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), m_rx_seqno, m_tx_seqno, m_tx_window);
      }
      break;
    case LINK_UP:
      Receive_Up(buffer, now);
      break;
    default:
      break;
  }
  return buffer;
}

void RUDP_Base::Receive_Up(RUDP_Buffer* buffer, std::uint32_t now) {
  const std::uint8_t flags = buffer->Get_Flags();
  const std::uint16_t seqno = buffer->Get_Seqno();
  const std::uint16_t ackno = buffer->Get_Ackno();
  const std::uint8_t peer_window = buffer->Get_Window();
  if (flags == FLAG_START) {
    if (buffer->Get_Dest() == m_accept_service)
      TracePrint("RUDP link %u: received but ignored from destination %u at address %u.%u.%u.%u:%u: START "
                 "0x%04x/- ****-%u",
                 m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), seqno, peer_window);
    return;
  }
  if (buffer->Get_Src() != m_destid || buffer->Get_Dest() != m_srcid) return;
  if (flags == (FLAG_START | FLAG_ACK)) {
    // A repeated START/ACK suggests that our UP did not arrive. It is answered with another UP,
    // but only while no numbered message has passed in either direction, which the equal numbers
    // confirm.
    if (m_may_reup && ackno == m_tx_seqno && ackno == m_tx_ack_seqno && seqno == m_rx_seqno &&
        seqno == m_rx_ack_seqno) {
      Set_Tx_Window(peer_window, now);
      TracePrint("RUDP link %u: received re-transmission from destination %u at address %u.%u.%u.%u:%u: START "
                 "0x%04x/ACK 0x%04x-%u",
                 m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), seqno, ackno, peer_window);
      m_reup_pending = true;
    }
    return;
  }
  if (flags == (FLAG_UP | FLAG_ACK)) {
    TracePrint("RUDP link %u: received but ignored from destination %u at address %u.%u.%u.%u:%u: UP 0x%04x/ACK "
               "0x%04x-%u",
               m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), seqno, ackno, peer_window);
    return;
  }
  if (flags & FLAG_KILL) {
    // A KILL counts only if its numbers fit this connection. With 8 buffers and 100 as the last
    // number received, 100 to 108 pass, and an older one is ignored.
    const bool seq_ok = seqno_difference(seqno, m_rx_seqno) <= m_free_pool_size;
    const bool ack_ok = !(flags & FLAG_ACK) ||
                        seqno_difference(ackno, m_tx_ack_seqno) <= seqno_difference(m_tx_seqno, m_tx_ack_seqno);
    if (seq_ok && ack_ok) Link_Down();
    return;
  }
  // Taken before the message is handled so that the event fires only on the change from blocked to
  // ready.
  const bool ready_before = transmit_ready();
  if (flags & (FLAG_DATA | FLAG_NOP)) {
    Receive_Sequenced(buffer, now);
    m_may_reup = m_reup_pending = false;
  }
  if (flags & FLAG_ACK) {
    m_may_reup = false;
    Process_Ack(flags, ackno, peer_window, now);
  }
  if (!ready_before && transmit_ready()) Transmit_Ready_Event();
}

// Can bring an acknowledgement forward but not put it off, so repeated traffic cannot delay it
// without end.
void RUDP_Base::Schedule_Ack(std::uint32_t now, std::uint32_t ticks) {
  if (m_rx_ack_tout.active && m_rx_ack_tout.Remaining(now) <= ticks) return;
  m_rx_ack_tout.Start(now, ticks);
}

void RUDP_Base::Copy_Message(RUDP_Buffer* to, const RUDP_Buffer* from) {
  std::memcpy(to->m_message, from->m_message, from->m_length);
  to->m_length = from->m_length;
  to->offset = 0;
  to->stamp = from->stamp;
}

void RUDP_Base::Receive_Sequenced(RUDP_Buffer* buffer, std::uint32_t now) {
  const bool data = buffer->Get_Flags() & FLAG_DATA;
  const std::uint16_t seqno = buffer->Get_Seqno();
  if (data) m_statistics.data_received.Add();
  const std::uint32_t d = seqno_difference(seqno, m_rx_seqno);
  // The difference wraps, so older numbers look far ahead. With 100 received, number 98 gives
  // 65534 here and 2 the other way round: a repeat, acknowledged again as our last ACK may be
  // lost. Data beyond the window counts as stale and is dropped.
  if (d == 0 || d > window()) {
    if (seqno_difference(m_rx_seqno, seqno) < m_free_pool_size) {
      if (data) m_statistics.rereceived.Add();
      Schedule_Ack(now, kRepeatAck);
    } else if (data) {
      m_statistics.stale.Add();
    }
    return;
  }
  // A NOP next in line only uses up its number, so no buffer is needed. Held messages behind it
  // may now be deliverable.
  if (!data && d == 1) {
    m_rx_seqno = seqno;
    if (!m_rx_ack_tout.active) m_rx_ack_tout.Start(now, kAckDelay);
    Deliver(now);
    return;
  }
  buffer->stamp = now;
  // A kept message is copied into one of the link's own buffers: a buffer
  // never changes hands between links and the task, so neither can free or
  // outlive another's.
  if (RUDP_Buffer* held = m_rx_ack_list.Find_Seqno(seqno)) {
    Copy_Message(held, buffer);
    if (data) m_statistics.rereceived.Add();
    return;
  }
  RUDP_Buffer* keep = m_rx_free_pool.Pop_Front();
  // With no buffer free, all held messages are given up. They were not acknowledged, so the peer
  // still has them to repeat; only DATA that is next in line is then kept.
  if (keep == nullptr) {
    m_rx_ack_list.Move_All_To(m_rx_free_pool);
    if (!(data && d == 1)) {
      if (data) m_statistics.valid_data_dropped.Add();
      return;
    }
    keep = m_rx_free_pool.Pop_Front();
    if (!RUDP_ASSERT(keep != nullptr)) return;
  }
  // Counts each gap once: after 100, number 103 is counted, but 104 is not while 103 is held.
  if (d != 1 && data && m_rx_ack_list.Find_Seqno(static_cast<std::uint16_t>(seqno - 1)) == nullptr)
    m_statistics.out_of_order.Add();
  Copy_Message(keep, buffer);
  m_rx_ack_list.Push_Back(keep);
  if (d == 1) Deliver(now);
}

// Moves the unbroken run behind m_rx_seqno to the ready list. With 100 received and 101, 102 and
// 104 held, it delivers 101 and 102 and stops at the gap. Held NOPs only advance the number.
void RUDP_Base::Deliver(std::uint32_t now) {
  while (RUDP_Buffer* held = m_rx_ack_list.Remove_Seqno(seqno_next(m_rx_seqno))) {
    m_rx_seqno = held->Get_Seqno();
    if (!m_rx_ack_tout.active) m_rx_ack_tout.Start(now, kAckDelay);
    if (held->Get_Flags() & FLAG_NOP) {
      m_rx_free_pool.Push_Back(held);
      continue;
    }
    m_statistics.rx_data_hold.Add(now - held->stamp);
    if (!m_rx_ack_pending) {
      m_rx_ack_pending = true;
      m_rx_ack_pending_since = now;
    }
    m_rx_list.Push_Back(held);
    Receive_Ready_Event();
  }
}

void RUDP_Base::Retry_At_Least(std::uint32_t now, std::uint32_t ticks) {
  if (m_tx_retry_tout.Remaining(now) < ticks || !m_tx_retry_tout.active) m_tx_retry_tout.Start(now, ticks);
}

void RUDP_Base::Process_Ack(std::uint8_t flags, std::uint16_t ackno, std::uint8_t peer_window, std::uint32_t now) {
  const std::uint32_t outstanding = seqno_difference(m_tx_seqno, m_tx_ack_seqno);
  bool progress = false;
  // Acknowledgements are cumulative. With 10 acknowledged and 14 sent, 12 releases 11 and 12,
  // while an old 9 lies outside the 4 outstanding and releases nothing.
  if (seqno_difference(ackno, m_tx_ack_seqno) <= outstanding) {
    while (m_tx_ack_seqno != ackno) {
      const std::uint16_t n = seqno_next(m_tx_ack_seqno);
      if (RUDP_Buffer* acked = m_tx_ack_list.Remove_Seqno(n)) {
        if (acked->Get_Flags() & FLAG_DATA) m_statistics.tx_data_ack.Add(now - acked->stamp);
        m_tx_free_pool.Push_Back(acked);
      }
      m_tx_ack_seqno = n;
      progress = true;
    }
  }
  // Nothing is outstanding, so both timers must stop, or an idle link would be declared failed.
  if (m_tx_ack_seqno == m_tx_seqno) {
    m_tx_retry_tout.Stop();
    m_tx_ack_tout.Stop();
  } else {
    const RUDP_Buffer* oldest = m_tx_ack_list.Find_Seqno(seqno_next(m_tx_ack_seqno));
    // Age runs from the first sending, as repeats keep their stamp. Under 25 ticks, the missing
    // acknowledgement may still be on its way, so the retry is held back.
    const bool young = oldest != nullptr && now - oldest->stamp < kYoung;
    if (flags & FLAG_PEER_08) {
      Retry_At_Least(now, progress ? kFirstRetry : kQuickRetry);
      if (progress) m_tx_ack_tout.Start(now, kFailure);
    } else if (progress) {
      Retry_At_Least(now, young ? kFirstRetry : kQuickRetry);
      if (young) m_tx_ack_tout.Start(now, kFailure);
    } else if (young) {
      Retry_At_Least(now, kQuickRetry);
      if (m_tx_ack_tout.Remaining(now) < kFailureNoProgress) m_tx_ack_tout.Start(now, kFailureNoProgress);
    } else {
      // An old message with no progress is repeated within 50 ticks, sooner than planned if need
      // be, and 1250 ticks remain before the link fails.
      if (m_tx_retry_tout.Remaining(now) > kQuickRetry) m_tx_retry_tout.Start(now, kQuickRetry);
      m_tx_ack_tout.Start(now, kFailureNoProgress);
    }
  }
  Set_Tx_Window(peer_window, now);
}

// Any message with the current acknowledgement settles the delayed one, so a separate ACK is not
// sent after DATA.
void RUDP_Base::Ack_Sent(std::uint32_t now) {
  m_rx_ack_tout.Stop();
  if (m_rx_ack_pending) {
    m_statistics.rx_data_ack.Add(now - m_rx_ack_pending_since);
    m_rx_ack_pending = false;
  }
}

void RUDP_Base::Start_Sending_Timers(std::uint32_t now) {
  // A running retry timer means older messages are outstanding, and their failure deadline must
  // not be pushed back by new ones.
  if (m_tx_retry_tout.active) return;
  m_tx_retry_tout.Start(now, kFirstRetry);
  m_tx_ack_tout.Start(now, kFailure);
}

// Sends a numbered DATA or NOP (first or repeated) with the current
// acknowledgement and window; the byte count sent.
std::uint32_t RUDP_Base::Number_And_Send(RUDP_Buffer* buffer, std::uint8_t flags, std::uint32_t now) {
  Recompute_Window(now);
  buffer->Set_Flags(flags | FLAG_ACK);
  buffer->Set_Ackno(m_rx_seqno);
  buffer->Set_Window(m_rx_window);
  // A NOP comes from the pool without fresh ids, and a buffer taken before a reconnect carries the
  // old peer's, so both are written at each sending.
  buffer->m_message[0] = static_cast<std::uint8_t>(m_destid);
  buffer->m_message[1] = static_cast<std::uint8_t>(m_srcid);
  const int sent = Send_Buffer(buffer);
  Ack_Sent(now);
  m_may_reup = false;
  m_nop_tout.Start(now, kKeepAlive);
  if (flags & FLAG_DATA) {
    m_statistics.data_transmitted.Add();
    // A short or failed send is only counted; the buffer stays listed and the retry timer repeats
    // it.
    if (sent != static_cast<int>(buffer->m_length)) m_statistics.failed_to_transmit.Add();
  }
  return sent < 0 ? 0 : static_cast<std::uint32_t>(sent);
}

void RUDP_Base::Stamp_And_Send(RUDP_Buffer* buffer, std::uint32_t now, bool first) {
  if (first) {
    m_tx_seqno = seqno_next(m_tx_seqno);
    buffer->Set_Seqno(m_tx_seqno);
    buffer->stamp = now;
  }
  const std::uint8_t kind = buffer->Get_Flags() & (FLAG_DATA | FLAG_NOP);
  Number_And_Send(buffer, kind, now);
  if (!first && (kind & FLAG_DATA)) m_statistics.retransmitted.Add();
}

void RUDP_Base::Up_Timers(std::uint32_t now) {
  if (m_tx_ack_tout.Expired(now)) {
    TracePrint("RUDP link %u: timed out waiting to receive from destination %u at address %u.%u.%u.%u:%u: ACK "
               "0x%04x-0x%04x",
               m_srcid, m_destid, RUDP_ADDRESS(m_connect_netaddr), seqno_next(m_tx_ack_seqno), m_tx_seqno);
    Link_Down();
    return;
  }
  if (m_reup_pending) {
    m_reup_pending = false;
    Send_Header(FLAG_UP | FLAG_ACK);
    m_nop_tout.Start(now, kKeepAlive);
  }
  if (m_tx_retry_tout.Expired(now)) {
    m_tx_retry_tout.Stop();
    // Repeats all unacknowledged messages under their old numbers, each with the latest
    // acknowledgement. Later rounds follow after kRetry, half of kFirstRetry.
    for (RUDP_Buffer* b = m_tx_ack_list.Front(); b; b = b->next) Stamp_And_Send(b, now, false);
    m_tx_retry_tout.Start(now, kRetry);
  }
  while (!m_tx_list.Empty() && seqno_difference(m_tx_seqno, m_tx_ack_seqno) < m_tx_window) {
    RUDP_Buffer* b = m_tx_list.Pop_Front();
    Stamp_And_Send(b, now, true);
    m_tx_ack_list.Push_Back(b);
    Start_Sending_Timers(now);
  }
  // Comes after the sending steps, because any DATA sent above has already carried the
  // acknowledgement and stopped this timer.
  if (m_rx_ack_tout.Expired(now)) {
    Ack_Sent(now);
    Send_Header(FLAG_ACK);
    m_may_reup = false;
  }
  if (m_nop_tout.Expired(now)) {
    m_nop_tout.Stop();
    // The keep-alive is numbered and must be acknowledged like DATA, so a silent peer is noticed
    // through m_tx_ack_tout.
    RUDP_Buffer* nop = m_tx_free_pool.Pop_Front();
    if (nop == nullptr) {
      // The KILL has to go first, since Link_Down clears the peer's id and the state that
      // Send_Kill checks.
      Send_Kill();
      Link_Down();
      return;
    }
    nop->m_length = SIZE_HEADER;
    nop->offset = 0;
    nop->Set_Flags(FLAG_NOP);
    Stamp_And_Send(nop, now, true);
    m_tx_ack_list.Push_Back(nop);
    Start_Sending_Timers(now);
  }
  if (m_rx_window_none_tout.Expired(now)) {
    m_rx_window_none_tout.Stop();
    // The event decides: true ends the link, false leaves it up with this timer stopped.
    if (Receive_Window_None_Event()) {
      Send_Kill();
      Link_Down();
      return;
    }
  }
  if (m_tx_window_none_tout.Expired(now)) {
    m_tx_window_none_tout.Stop();
    if (Transmit_Window_None_Event()) {
      Send_Kill();
      Link_Down();
    }
  }
}

void RUDP_Base::Handshake_Timers(std::uint32_t now) {
  switch (m_link_state) {
    case LINK_START:
      if (m_tx_retry_tout.Expired(now)) Start_Handshake(now);
      break;
    case LINK_STARTED:
      if (m_rx_ack_tout.Expired(now)) {
        m_rx_ack_tout.Stop();
        Send_Header(FLAG_START | FLAG_ACK);
        m_tx_retry_tout.Start(now, kHandshakeRetry);
        m_tx_ack_tout.Start(now, kFailure);
        m_link_state = LINK_START_ACKED;
      } else if (m_tx_ack_tout.Expired(now)) {
        m_tx_ack_tout.Stop();
        m_tx_retry_tout.Start(now, kStartDelay);
        m_link_state = LINK_START;
      } else if (m_tx_retry_tout.Expired(now)) {
        if (m_connect_netaddr.port != 0) Send_Header(FLAG_START);
        m_tx_retry_tout.Start(now, kHandshakeRetry);
      }
      break;
    case LINK_START_ACK:
      Send_Header(FLAG_START | FLAG_ACK);
      m_tx_retry_tout.Start(now, kHandshakeRetry);
      m_tx_ack_tout.Start(now, kFailure);
      m_link_state = LINK_START_ACKED;
      break;
    case LINK_START_ACKED:
      if (m_tx_ack_tout.Expired(now)) {
        m_tx_ack_tout.Stop();
        m_tx_retry_tout.Start(now, kStartDelay);
        Set_Tx_Window(1, now);
        Restore_Address();
        m_link_state = LINK_START;
      } else if (m_tx_retry_tout.Expired(now)) {
        Send_Header(FLAG_START | FLAG_ACK);
        m_tx_retry_tout.Start(now, kHandshakeRetry);
      }
      break;
    case LINK_START_UP:
      Send_Header(FLAG_UP | FLAG_ACK);
      // Lets Receive_Up answer a repeated START/ACK should this UP be lost.
      m_may_reup = true;
      Link_Up(now);
      break;
    default:
      break;
  }
}

// Does the work that is due and returns the ticks until the next deadline, at most max_wait: with
// 40 and 90 left and a limit of 60, it returns 40.
std::uint32_t RUDP_Base::Process_Timers(std::uint32_t max_wait) {
  const std::uint32_t now = Get_Ticks();
  if (m_link_state == LINK_UP) Up_Timers(now);
  else if (m_link_state != LINK_IDLE) Handshake_Timers(now);
  std::uint32_t wait = max_wait;
  for (const RudpTimer* t : {&m_tx_retry_tout, &m_tx_ack_tout, &m_rx_ack_tout, &m_nop_tout, &m_tx_window_none_tout,
                             &m_rx_window_none_tout})
    wait = std::min(wait, t->Remaining(now));
  // A state that acts on the next pass must not wait.
  if (m_link_state == LINK_START_ACK || m_link_state == LINK_START_UP || m_reup_pending ||
      (m_link_state == LINK_UP && !m_tx_list.Empty() && seqno_difference(m_tx_seqno, m_tx_ack_seqno) < m_tx_window))
    wait = 0;
  return wait;
}

// owner_held is the number of buffers the caller has in hand. With n = 8, 14 buffers in lists and
// 2 held add up to 16. Each buffer may be in one list at most and on its own side.
bool RUDP_Base::Validate(std::uint32_t owner_held) const {
  CTaskLock lock;
  const std::uint32_t n = m_free_pool_size;
  std::uint32_t in_lists = 0;
  bool ok = true;
  for (std::uint32_t i = 0; i < 2 * n; ++i) {
    const RUDP_Buffer* b = &m_buffers[i];
    const int tx = m_tx_free_pool.Contains(b) + m_tx_list.Contains(b) + m_tx_ack_list.Contains(b);
    const int rx = m_rx_free_pool.Contains(b) + m_rx_ack_list.Contains(b) + m_rx_list.Contains(b);
    ok = ok && RUDP_ASSERT(tx + rx <= 1) && RUDP_ASSERT(i < n ? rx == 0 : tx == 0);
    in_lists += static_cast<std::uint32_t>(tx + rx);
  }
  const std::uint32_t counted = m_tx_free_pool.Count() + m_tx_list.Count() + m_tx_ack_list.Count() +
                                m_rx_free_pool.Count() + m_rx_ack_list.Count() + m_rx_list.Count();
  ok = ok && RUDP_ASSERT(counted == in_lists) && RUDP_ASSERT(in_lists + owner_held == 2 * n);
  return ok;
}

Link_Statistics RUDP_Base::Statistics_Copy() const {
  CTaskLock lock;
  return m_statistics;
}

}  // namespace orun
