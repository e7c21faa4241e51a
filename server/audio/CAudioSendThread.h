#pragma once
// One client's audio send thread: encodes the mixer's blocks from the
// client's send ring into audio datagrams and sends them, from the audio
// port that received the client's path test, to the address it learnt.
// When the mixer stops feeding the client and the ring runs dry, one 2-byte
// audio stop tells the client the stream has ended.
//
// Threads: the object belongs to the client's session. The path test's
// receive-buffering thread calls Configure and Start while the thread is
// idle; the logout calls Stop. The socket belongs to the receive-buffering
// thread: this thread only sends through it (sendto touches no member that
// the receiving side writes), and the logout stops this thread before the
// receive-buffering threads stop at shut-down.
#include <cstdint>
#include <memory>

#include "common/net/AudioDatagram.h"
#include "common/base/CThread.h"

namespace orun {

class CSessionAudio;
class CIpSocket2;

class CAudioSendThread final : public CThread {
 public:
  static constexpr std::uint32_t kAddressWaitMs = 10;

  CAudioSendThread(CSessionAudio& audio, int clientIndex);

  // Before Start: the socket to send from, AUDIO_FRAMES_PER_PACKET and the label text.
  void Configure(CIpSocket2* socket, int framesPerPacket, const char* labelText);

  // One pass of the loop; true when a datagram was sent.
  bool SendPass();

 protected:
  void Thread() override;

 private:
  bool EncodeAndSend();
  void SendStopWhenDrained();
  bool SendAll(const std::uint8_t* data, std::uint32_t length);

  CSessionAudio& m_audio;
  const int m_client;
  char m_label[50] = {};
  CIpSocket2* m_socket = nullptr;
  int m_framesPerPacket = 2;
  std::uint16_t m_packetId = 1;
  bool m_stopSent = false;
  std::unique_ptr<CAudioDatagramWriter> m_writer;        // made once; reused for every datagram
  std::unique_ptr<std::uint8_t[]> m_frame;               // one device frame
  std::unique_ptr<std::uint8_t[]> m_encoded;             // one encoded frame
};

}  // namespace orun
