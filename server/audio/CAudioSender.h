#pragma once
// One client's sending side: encodes the mixer's blocks from the client's
// send ring into audio datagrams, addressed to the address its path test
// came from, through the socket that test arrived on. When the mixer stops
// feeding the client and the ring runs dry, one 2-byte audio stop tells the
// client the stream has ended.
//
// It has no thread of its own: right after each mix cycle a send worker
// (CAudioSendWorkers) calls Collect, which puts every whole datagram the
// ring holds into the worker's batch; the batch goes out with sendmmsg.
//
// Threads: the object belongs to the client's session. The path test (a
// receive-buffering thread) or the session's connection thread calls
// Configure and Start while it is stopped; Stop may be called from those
// threads and returns only once no worker is inside Collect and no datagram
// of this client waits in a batch (a worker releases its hold after the
// batch has been sent), so the socket and the session may go after it.
// Collect: the send workers, one at a time (the hold keeps a second out).
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/net/AudioDatagram.h"
#include "server/audio/CWorkerGate.h"

namespace orun {

class CSessionAudio;
class CIpSocket2;
class CDatagramSendBatch;

class CAudioSender {
 public:
  CAudioSender(CSessionAudio& audio, int clientIndex);
  ~CAudioSender();

  // While stopped: the socket to send from, AUDIO_FRAMES_PER_PACKET and the label text.
  void Configure(CIpSocket2& socket, int framesPerPacket, const char* labelText);
  void Start();
  void Stop();
  bool IsRunning() const { return m_gate.IsOpen(); }
  // Audio went out and no stop has followed yet: the worker must look again next cycle.
  bool IsStreaming() const { return m_streaming.load(std::memory_order_acquire); }

  // Send worker: takes the hold; false (nothing to do) when stopped or held.
  [[nodiscard]] bool TryHold() { return m_gate.TryHold(); }
  // Send worker, holding: every whole datagram the send ring holds, and the
  // stop when it has run dry, into batch. Returns the datagrams added.
  int Collect(CDatagramSendBatch& batch);
  // Send worker, once what Collect added has been sent.
  void ReleaseHold() { m_gate.Release(); }

 private:
  bool AddDatagram(CDatagramSendBatch& batch);
  bool AddStopWhenDrained(CDatagramSendBatch& batch);

  CSessionAudio& m_audio;
  const int m_client;
  char m_label[50] = {};
  CIpSocket2* m_socket = nullptr;
  int m_framesPerPacket = 2;
  std::uint16_t m_packetId = 1;
  CWorkerGate m_gate;
  std::atomic<bool> m_streaming{false};  // written by the holder; read by anyone
  std::unique_ptr<CAudioDatagramWriter> m_writer;  // made once; reused for every datagram
  std::unique_ptr<std::uint8_t[]> m_frame;         // one device frame
  std::unique_ptr<std::uint8_t[]> m_encoded;       // one encoded frame
};

}  // namespace orun
