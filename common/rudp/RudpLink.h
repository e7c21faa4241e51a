#pragma once
// One reliable-UDP conversation with one peer: three-way handshake, 16-bit
// sequence numbers, acknowledgement, retransmission, held out-of-sequence
// arrivals, a receive window and sequenced keep-alives. Owners derive from
// RUDP<N> and receive the events below.
//
// Threads: every operation takes the task lock (recursive), so owners may
// call them from their event handlers on the task thread or from their own
// threads. Receive_Message and Process_Timers run on the task thread.
#include <cstdint>

#include "common/rudp/LatencyRecord.h"
#include "common/rudp/RudpProtocol.h"

namespace orun {

enum : std::uint32_t {
  LINK_IDLE = 0,
  LINK_START = 1,
  LINK_STARTED = 2,
  LINK_START_UP = 3,
  LINK_START_ACK = 4,
  LINK_START_ACKED = 5,
  LINK_UP = 6,
};

struct RudpTimer {
  std::uint32_t start = 0;
  bool active = false;
  std::uint32_t duration = 0;

  void Start(std::uint32_t now, std::uint32_t ticks) {
    start = now;
    duration = ticks;
    active = true;
  }
  void Stop() { active = false; }
  bool Expired(std::uint32_t now) const { return active && now - start >= duration; }
  std::uint32_t Remaining(std::uint32_t now) const {
    if (!active) return UINT32_MAX;
    return now - start >= duration ? 0 : duration - (now - start);
  }
};

struct Link_Counter {
  std::uint32_t since_up = 0;
  std::uint32_t total = 0;
  void Add() {
    ++since_up;
    ++total;
  }
};

struct Link_Statistics {
  std::uint32_t connects = 0;
  std::uint32_t resets = 0;
  Link_Counter data_transmitted, failed_to_transmit, retransmitted, data_received, rereceived, out_of_order, stale,
      valid_data_dropped;
  Latency_Record tx_data_ack, rx_data_hold, rx_data_ack, tx_window_none, rx_window_none;
  void Reset_Since_Up();
};

class RUDP_Base {
 public:
  static constexpr std::uint32_t kNoLimit = UINT32_MAX;

  // A link still registered is destroyed, so the task never keeps a
  // pointer to a gone object.
  virtual ~RUDP_Base() { Destroy_Link(); }
  RUDP_Base(const RUDP_Base&) = delete;
  RUDP_Base& operator=(const RUDP_Base&) = delete;

  bool Create_Link(netaddr address, std::uint32_t connect_service, std::uint32_t accept_service,
                   std::uint32_t proxy_count = 0, const netaddr* proxy_netaddr = nullptr);
  bool Destroy_Link();
  bool Is_Link_Up() const;
  RUDP_Buffer* Get_Transmit_Buffer();
  void Transmit(RUDP_Buffer* buffer);
  RUDP_Buffer* Receive();
  void Free_Receive_Buffer(RUDP_Buffer* buffer);

  // Task entry points, under the task lock on the task thread. The buffer
  // returned is always the one given: a kept message is copied.
  RUDP_Buffer* Receive_Message(RUDP_Buffer* buffer);
  std::uint32_t Process_Timers(std::uint32_t max_wait);

  // Every buffer in exactly one place; false (reported) otherwise.
  bool Validate(std::uint32_t owner_held = 0) const;
  std::uint32_t window() const { return m_rx_free_pool.Count() + m_rx_ack_list.Count(); }
  bool transmit_ready() const;
  Link_Statistics Statistics_Copy() const;
  // Sends KILL when up (unregister_link does before a destroy).
  void Send_Kill();

  // Events, under the task lock.
  virtual void Link_Down_Event() {}
  virtual void Link_Up_Event() {}
  virtual void Receive_Ready_Event() {}
  virtual bool Receive_Window_None_Event() { return false; }
  virtual void Transmit_Ready_Event() {}
  virtual bool Transmit_Window_None_Event() { return false; }
  virtual void ProcessState() {}
  virtual void ProcessStateless() {}

  // The link record, read by the task's routing and by tests.
  std::uint32_t m_free_pool_size;
  std::uint32_t m_link_state = LINK_IDLE;
  netaddr m_connect_netaddr;
  netaddr m_accept_netaddr;
  std::uint32_t m_proxy_count = 0;
  netaddr m_proxy_netaddr[2];
  std::uint32_t m_connect_service = 0;
  std::uint32_t m_accept_service = 0;
  std::uint32_t m_srcid = 0;
  std::uint32_t m_destid = 0;
  bool m_may_reup = false;
  bool m_reup_pending = false;
  RudpBufferList m_tx_free_pool;
  RudpBufferList m_rx_free_pool;
  std::uint32_t m_tx_window = 1;
  std::uint32_t m_tx_window_none_limit = kNoLimit;
  RudpTimer m_tx_window_none_tout;
  std::uint32_t m_tx_window_none_since = 0;
  std::uint32_t m_tx_seqno = 0;
  RudpBufferList m_tx_list;
  std::uint32_t m_tx_ack_seqno = 0;
  RudpBufferList m_tx_ack_list;
  RudpTimer m_tx_retry_tout;
  RudpTimer m_tx_ack_tout;
  RudpBufferList m_rx_ack_list;
  std::uint32_t m_rx_seqno = 0;
  RudpTimer m_rx_ack_tout;
  bool m_rx_ack_pending = false;
  std::uint32_t m_rx_ack_pending_since = 0;
  RudpBufferList m_rx_list;
  std::uint32_t m_rx_ack_seqno = 0;
  std::uint32_t m_rx_window = 0;
  std::uint32_t m_rx_window_none_limit = kNoLimit;
  RudpTimer m_rx_window_none_tout;
  std::uint32_t m_rx_window_none_since = 0;
  RudpTimer m_nop_tout;
  Link_Statistics m_statistics;

 protected:
  RUDP_Base(RUDP_Buffer* buffers, std::uint32_t n);

 private:
  int Send_Header(std::uint8_t flags);
  int Send_Buffer(RUDP_Buffer* buffer);
  void Link_Down();
  void Link_Up(std::uint32_t now);
  void Recompute_Window(std::uint32_t now);
  void Set_Tx_Window(std::uint32_t window, std::uint32_t now);
  void Start_Handshake(std::uint32_t now);
  void Take_Peer_Start(const RUDP_Buffer* message);
  void Restore_Address();
  void Receive_Up(RUDP_Buffer* buffer, std::uint32_t now);
  static void Copy_Message(RUDP_Buffer* to, const RUDP_Buffer* from);
  void Receive_Sequenced(RUDP_Buffer* buffer, std::uint32_t now);
  void Process_Ack(std::uint8_t flags, std::uint16_t ackno, std::uint8_t peer_window, std::uint32_t now);
  void Deliver(std::uint32_t now);
  void Schedule_Ack(std::uint32_t now, std::uint32_t ticks);
  void Stamp_And_Send(RUDP_Buffer* buffer, std::uint32_t now, bool first);
  void Retry_At_Least(std::uint32_t now, std::uint32_t ticks);
  void Up_Timers(std::uint32_t now);
  void Handshake_Timers(std::uint32_t now);
  void Ack_Sent(std::uint32_t now);
  void Start_Sending_Timers(std::uint32_t now);
  std::uint32_t Number_And_Send(RUDP_Buffer* buffer, std::uint8_t flags, std::uint32_t now);

  RUDP_Buffer* m_buffers;
};

// The buffers are a base of their own so that they exist before RUDP_Base
// puts them into its pools.
template <std::uint32_t N>
struct RudpBufferStorage {
  RUDP_Buffer m_storage[2 * N];
};

// A link with N transmit and N receive buffers of its own.
template <std::uint32_t N>
class RUDP : private RudpBufferStorage<N>, public RUDP_Base {
 public:
  RUDP() : RUDP_Base(RudpBufferStorage<N>::m_storage, N) {}
};

}  // namespace orun
