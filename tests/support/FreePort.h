#pragma once
// Ports for tests on 127.0.0.1.
#include <cstdint>
#include <string>

namespace orun::test {

// A port that was free for both TCP and UDP a moment ago. It is drawn from
// 20000-32767, below the kernel's ephemeral range, so an outgoing connection
// of another test cannot take it between the pick and the server's bind; one
// process never gets the same port twice. The port is reserved host-wide for
// as long as this process lives (a file naming it in /tmp/orun-test-ports,
// shared with the system tests' free_port), so tests run side by side never
// pick the same one, even while a server of one is down for a restart.
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();
// A UDP port p as above with p + offset free too, for programs that bind a
// second port beside the one they are given (RTCP at p + 1; SIPp's video
// at p + 2 beside its audio at p).
std::uint16_t FreeUdpPortAnd(int offset);

// True when a UDP socket of this host is bound to the port (a peer started
// in another process reads nothing sent to it before then).
bool UdpPortBound(std::uint16_t port);

// The [SYSTEM_SETTINGS] lines that keep a test's crossbar off the machine's
// well-known ports: no SIP (5060 when unset), RTSP and its HTTP tunnel on
// free ports (8554 and 8080 when unset). Each line ends with a newline.
std::string QuietCrossbarPortLines();

}  // namespace orun::test
