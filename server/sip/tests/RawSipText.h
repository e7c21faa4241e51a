#pragma once
// Raw SIP datagrams for tests that play a device or a caller by hand.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/UdpTestPeer.h"

namespace orun::test {

inline std::string Text(const std::vector<std::uint8_t>& datagram) {
  return std::string(datagram.begin(), datagram.end());
}

inline std::vector<std::uint8_t> Datagram(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A REGISTER of user with count contacts (ports from firstPort), unsigned.
inline std::vector<std::uint8_t> ContactsRegister(const std::string& user, int count, int firstPort) {
  std::string text = "REGISTER sip:127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKc" + user +
                     std::to_string(firstPort) + "\r\nFrom: <sip:" + user + "@127.0.0.1>;tag=1\r\nTo: <sip:" + user +
                     "@127.0.0.1>\r\nCall-ID: contacts-" + user + "\r\nCSeq: " + std::to_string(firstPort) +
                     " REGISTER\r\nExpires: 600\r\n";
  for (int i = 0; i < count; ++i) text += "Contact: <sip:" + user + "@127.0.0.1:" + std::to_string(firstPort + i) + ">\r\n";
  text += "Content-Length: 0\r\n\r\n";
  return Datagram(text);
}

// The lines of text that start with name (a header's lines, in order).
inline std::string HeaderLines(const std::string& text, const std::string& name) {
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    if (text.compare(at, name.size() + 1, name + ":") == 0) lines += text.substr(at, end + 2 - at);
    at = end + 2;
  }
  return lines;
}

// The next datagram that starts with start, within 5 s.
inline std::string ReceiveStarting(CUdpTestPeer& peer, const std::string& start) {
  for (std::string text = Text(peer.Receive(5000)); !text.empty(); text = Text(peer.Receive(5000))) {
    if (text.rfind(start, 0) == 0) return text;
  }
  return {};
}

}  // namespace orun::test
