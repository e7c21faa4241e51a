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
// A ring that holds more than kMostBacklogMs of whole datagrams (the workers
// fell behind) loses its oldest frames first, counted: a pass that encoded
// the whole backlog would only deliver it late, and on a server short of
// processor time it would make every following pass longer still.
//
// Threads: the object belongs to the client's session. The path test (a
// receive-buffering thread) or the session's connection thread calls
// Configure and Start while it is stopped; Stop may be called from those
// threads and returns only once no worker is inside Collect and no datagram
// of this client waits in a batch (a worker releases its hold after the
// batch has been sent), so the socket and the session may go after it.
// Collect: the send workers, one at a time (the hold keeps a second out);
// Prefetch: any send worker, without the hold (it only reads atomics).
//
// What stays fixed while the sender runs (the send ring, the codec, its
// frame size, the socket and the client's address: each changes only with
// the audio stopped and configured again) is copied here by Configure, so
// a tick reads this object and the send ring and visits neither the
// session nor the codec object until it encodes. The codec reads each
// frame where it lies in the send ring (only a frame that wraps round the
// ring's end is read out, into the worker's Scratch) and writes it straight
// into the datagram, built in the batch's slot, where the room left holds
// the codec's largest frame (else through the Scratch: the bytes are the
// same either way); no buffer of each client's own is touched, so a tick
// over a thousand clients keeps its buffers in cache.
#include <atomic>
#include <cstdint>

#include "common/base/PrefetchForWriting.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/AudioDatagram.h"
#include "common/net/CIpSocket2.h"
#include "server/audio/CWorkerGate.h"

namespace orun {

class CSessionAudio;
class CDatagramSendBatch;
class CPacketRingBuffer;

class CAudioSender {
 public:
  // Largest device frame (20 ms at 48 kHz is 1,920 bytes).
  static constexpr std::uint32_t kMaxFrameBytes = 4096;
  // The most audio one pass sends a client (at least two datagrams).
  static constexpr std::uint32_t kMostBacklogMs = 40;
  // A send worker's buffers for one frame on its way into a datagram,
  // shared by every sender the worker serves.
  struct Scratch {
    std::uint8_t frame[kMaxFrameBytes];
    std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
  };

  CAudioSender(CSessionAudio& audio, int clientIndex);
  ~CAudioSender();

  // While stopped, with the session's codec and learnt address in place: the
  // socket to send from, AUDIO_FRAMES_PER_PACKET and the label text.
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
  int Collect(CDatagramSendBatch& batch, Scratch& scratch);
  // Send worker, a little before Collect: starts loading what Collect reads,
  // this object first (PrefetchSelf), then, once it is in, the send ring
  // and the codec it points at (PrefetchTargets), so a walk over many
  // clients overlaps their cache misses instead of waiting on each in turn.
  void PrefetchSelf() const { PrefetchForWriting(this); }  // the hold and the packet id change first
  void PrefetchTargets() const;
  // Send worker, once what Collect added has been sent.
  void ReleaseHold() { m_gate.Release(); }

 private:
  bool AddDatagram(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch, Scratch& scratch);
  bool AddStopWhenDrained(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch);
  void DropBacklog(CPacketRingBuffer& ring);

  // Read by the holder every tick; written by Configure while stopped. The
  // three pointers are atomics only because Prefetch reads them without
  // the hold; relaxed is enough (the gate orders them for Collect).
  std::atomic<CPacketRingBuffer*> m_ring{nullptr};
  std::atomic<CAudioCodec*> m_codec{nullptr};
  std::atomic<const void*> m_codecState{nullptr};  // what m_codec encodes with; only prefetched
  std::uint32_t m_frameBytes = 0;   // the codec's device frame; 0: nothing can be sent
  std::uint32_t m_packetBytes = 0;  // m_framesPerPacket whole frames: the ring's minimum fill
  std::uint32_t m_mostBacklogBytes = 0;  // whole datagrams of kMostBacklogMs
  std::uint32_t m_largestEncodedBytes = 0;  // the codec's largest frame; 0: always through the Scratch
  int m_framesPerPacket = 2;
  int m_socketFd = -1;
  IpAddressRecord m_to;
  std::uint16_t m_packetId = 1;  // the holder's
  CWorkerGate m_gate;
  std::atomic<bool> m_streaming{false};  // written by the holder; read by anyone
  CSessionAudio& m_audio;
  const int m_client;
  char m_label[50] = {};
};

}  // namespace orun
