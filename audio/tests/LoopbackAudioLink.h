#pragma once
// Two UDP sockets on 127.0.0.1, the way a client's audio socket and Crossbar
// face each other: Sender() is connected to Receiver()'s port.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/net/CIpSocket2.h"

namespace orun::test {

inline constexpr std::uint32_t kLoopbackHost = 0x7F000001;

class CLoopbackAudioLink {
 public:
  CLoopbackAudioLink() {
    EXPECT_EQ(m_receiver.OpenUdp(kLoopbackHost, 0, 0, 0), 0);
    EXPECT_EQ(m_sender.OpenUdp(kLoopbackHost, 0, kLoopbackHost, m_receiver.GetLocalPort()), 0);
  }
  CIpSocket2& Sender() { return m_sender; }
  CIpSocket2& Receiver() { return m_receiver; }

 private:
  CIpSocket2 m_receiver;
  CIpSocket2 m_sender;
};

}  // namespace orun::test
