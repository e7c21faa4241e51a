#pragma once
// Two links in one task table joined by an in-memory wire, on the injected
// clock: the test decides which datagram arrives, when and in what order,
// and every step checks that each buffer is in exactly one place.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "common/rudp/RudpExecutive.h"
#include "common/rudp/RudpLink.h"
#include "common/rudp/RudpTask.h"
#include "platform/Clock.h"

namespace orun::test {

inline netaddr Address(const char* ip, std::uint16_t port) {
  netaddr a;
  inet_pton(AF_INET, ip, &a.ip_addr);
  a.port = htons(port);
  return a;
}

class CEventLink : public RUDP<3> {
 public:
  int ups = 0, downs = 0, ready = 0, tx_ready = 0;
  std::uint32_t held = 0;  // receive buffers the owner holds
  void Link_Up_Event() override { ++ups; }
  void Link_Down_Event() override { ++downs; }
  void Receive_Ready_Event() override { ++ready; }
  void Transmit_Ready_Event() override { ++tx_ready; }

  bool Send(const std::string& text) {
    RUDP_Buffer* b = Get_Transmit_Buffer();
    if (!b) return false;
    const std::uint32_t at = b->Append_Payload(static_cast<std::uint32_t>(text.size()));
    Put_Payload(b->m_message, b->m_length, at, text.data(), static_cast<std::uint32_t>(text.size()));
    Transmit(b);
    return true;
  }
  // Takes a message and keeps its buffer (window shrinks); Release frees them.
  std::string Take() {
    RUDP_Buffer* b = Receive();
    if (!b) return "";
    std::string text(b->Get_Payload_Length(), '\0');
    Get_Payload(b->m_message, b->m_length, 0, text.data(), b->Get_Payload_Length());
    m_kept.push_back(b);
    ++held;
    return text;
  }
  std::string Read() {
    std::string text = Take();
    Release();
    return text;
  }
  void Release() {
    for (RUDP_Buffer* b : m_kept) Free_Receive_Buffer(b);
    held = 0;
    m_kept.clear();
  }

 private:
  std::vector<RUDP_Buffer*> m_kept;
};

struct Datagram {
  std::vector<std::uint8_t> bytes;
  netaddr to;
  netaddr from;
  std::uint8_t Flags() const { return bytes[2]; }
  std::uint16_t Seqno() const { return static_cast<std::uint16_t>(bytes[3] << 8 | bytes[4]); }
  std::uint16_t Ackno() const { return static_cast<std::uint16_t>(bytes[5] << 8 | bytes[6]); }
  std::uint8_t Window() const { return bytes[7]; }
};

class RudpPair : public ::testing::Test {
 protected:
  const netaddr kA = Address("127.0.0.1", 5001);
  const netaddr kB = Address("127.0.0.2", 5002);
  CManualClock clock{1000000};
  CEventLink a, b;
  std::deque<Datagram> wire;           // sent, not yet delivered
  std::vector<Datagram> sent;          // everything sent, for the checks
  std::function<bool(const Datagram&)> drop;  // true = lost
  bool hold = false;                   // keep datagrams on the wire

  void SetUp() override {
    SetProcessClock(&clock);
    Set_Rudp_Transport([this](const std::uint8_t* data, std::uint32_t length, netaddr to) {
      Datagram d{{data, data + length}, to, to == kB ? kA : kB};
      sent.push_back(d);
      if (!drop || !drop(d)) wire.push_back(d);
      return static_cast<int>(length);
    });
  }
  void TearDown() override {
    a.Destroy_Link();
    b.Destroy_Link();
    Set_Rudp_Transport(nullptr);
    SetProcessClock(nullptr);
  }

  void Check() {
    ASSERT_TRUE(a.Validate(a.held));
    ASSERT_TRUE(b.Validate(b.held));
  }
  void Deliver(const Datagram& d) {
    RUDP_Buffer* buffer = &m_receive;
    std::memcpy(buffer->m_message, d.bytes.data(), d.bytes.size());
    buffer->m_length = static_cast<std::uint32_t>(d.bytes.size());
    EXPECT_EQ(Task_Deliver(buffer, d.from), buffer);
    Check();
  }
  // One task pass: link work, then everything on the wire (unless held).
  void Pass() {
    Task_Process_Links();
    Check();
    while (!hold && !wire.empty()) {
      Datagram d = wire.front();
      wire.pop_front();
      Deliver(d);
    }
  }
  void Advance(std::uint32_t ticks) {
    for (std::uint32_t i = 0; i < ticks; ++i) {
      clock.AdvanceMs(kRudpTickMs);
      Pass();
    }
  }
  bool AdvanceUntil(const std::function<bool()>& condition, std::uint32_t max_ticks) {
    for (std::uint32_t i = 0; i < max_ticks && !condition(); ++i) Advance(1);
    return condition();
  }
  void Connect() {
    // B accepts any port of A's address: the usual pairing of an active and
    // a passive side.
    netaddr any_port = kA;
    any_port.port = 0;
    ASSERT_TRUE(a.Create_Link(kB, 1, 2));
    ASSERT_TRUE(b.Create_Link(any_port, 2, 1));
    ASSERT_TRUE(AdvanceUntil([&] { return a.Is_Link_Up() && b.Is_Link_Up(); }, 3000));
  }
  std::size_t CountSent(std::uint8_t flags, const netaddr& to, std::size_t from_index = 0) const {
    std::size_t n = 0;
    for (std::size_t i = from_index; i < sent.size(); ++i) n += sent[i].Flags() == flags && sent[i].to == to;
    return n;
  }

 private:
  RUDP_Buffer m_receive;
};

}  // namespace orun::test
