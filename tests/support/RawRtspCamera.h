#pragma once
// A camera made of a raw TCP peer on loopback, for pulls that meet a camera
// doing what no well-behaved one does: it takes the pull's connection and
// answers OPTIONS, then leaves the DESCRIBE to the test, and can answer it
// with a header line that never ends.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/RawTcpPeer.h"
#include "tests/support/WaitFor.h"

namespace orun::test {

// The bound of a pull's end that such a camera holds: the connection is cut
// 400 ms into the end, the rest is rtspsrc reading what its buffer held and
// ending, some 2 s on a machine loaded at twice its cores (an end the cut
// did not free would last until the test's release).
inline constexpr int kHeldPullEndBoundMs = 5000;

class CRawRtspCamera {
 public:
  ~CRawRtspCamera() { Close(); }

  // The listening port (0 on failure).
  std::uint16_t Listen() { return m_peer.Listen(); }
  // Takes the pull's connection and answers its OPTIONS; the DESCRIBE
  // request, unanswered, and its CSeq (empty when none came).
  std::string AnswerUntilDescribe(std::string* cseq) {
    if (!m_peer.AcceptOne(kDefaultWaitMs)) return "";
    std::string request;
    std::string describe;
    WaitFor([&] {
      const auto bytes = m_peer.ReceiveFor(50);
      request.append(bytes.begin(), bytes.end());
      const std::size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      const std::string one = request.substr(0, end + 4);
      request.erase(0, end + 4);
      const std::size_t cseqAt = one.find("CSeq: ");
      *cseq = one.substr(cseqAt + 6, one.find("\r\n", cseqAt) - cseqAt - 6);
      if (one.rfind("OPTIONS ", 0) == 0) {
        Send("RTSP/1.0 200 OK\r\nCSeq: " + *cseq + "\r\nPublic: DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n");
        return false;
      }
      describe = one;
      return true;
    });
    return describe;
  }
  void Send(const std::string& text) { m_peer.Send(text.data(), text.size()); }
  // Answers the DESCRIBE of cseq with a header line whose bytes keep coming
  // until Close or the pull's close. True once the pull is surely reading
  // it: more was sent than the connection's buffers hold unread.
  bool SendEndlessHeaderLine(const std::string& cseq) {
    const int sendBufferBytes = 4096;
    setsockopt(m_peer.Descriptor(), SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
    m_sending = true;
    m_flood = std::thread([this, cseq] {
      Send("RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\nX-Note: ");
      const std::string chunk(4096, 'a');
      while (m_sending && m_peer.Send(chunk.data(), chunk.size())) m_sentBytes += chunk.size();
    });
    // The pull's receive buffer starts at 128 KB and grows only as it reads.
    return WaitFor([&] { return m_sentBytes >= kReadProofBytes; });
  }
  std::size_t SentBytes() const { return m_sentBytes; }
  void Close() {
    m_sending = false;
    if (m_flood.joinable()) {
      shutdown(m_peer.Descriptor(), SHUT_RDWR);  // a send that waits on a pull that does not read returns
      m_flood.join();
    }
    m_peer.Close();
  }

 private:
  static constexpr std::size_t kReadProofBytes = 512 * 1024;
  CRawTcpPeer m_peer;
  std::thread m_flood;
  std::atomic<bool> m_sending{false};
  std::atomic<std::size_t> m_sentBytes{0};
};

// How long end takes, up to limitMs; then release runs (whether end came or
// not, so a hung end can finish) and the end is awaited.
inline long MillisecondsToEnd(const std::function<void()>& end, int limitMs, const std::function<void()>& release) {
  std::atomic<bool> ended{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread ending([&] {
    end();
    ended = true;
  });
  WaitFor([&] { return ended.load(); }, limitMs);
  const long tookMs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  release();
  ending.join();
  return tookMs;
}

}  // namespace orun::test
