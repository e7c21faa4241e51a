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
// A ring found holding more than kMostBacklogMs of whole datagrams at two
// passes in a row (the workers cannot keep up) loses its oldest frames
// first, counted: a pass that encoded the whole backlog would only deliver
// it late, and on a server short of processor time it would make every
// following pass longer still. A backlog found once (a tick merely late)
// is sent whole: its frames come late rather than not at all.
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
//
// Listeners given one shared mix (CSendGroups) are served by one worker in
// turn, the first of them first, with the group's frames kept as they are
// encoded (CSharedFrames). A listener takes kept bytes for a frame only
// where its own frame is the same input byte for byte (the same blocks, cut
// at the same block) and its stream stays in step with the encoder that
// made them: the frame follows the last one it took from that encoder,
// since the same reset. Everything else it encodes itself. Its own encoder
// has not seen the frames it took, so the first frame it encodes itself
// afterwards (it left the group: its sources changed, a prompt plays) is
// coded by its encoder reset; and a listener that joins a group, or goes
// over to another encoder of it, continues the stream of that encoder. A
// decoder takes either change as it takes an encoder's reset (a frame of
// settling, nothing lost). Codecs whose encoding costs about a comparison
// (PCM, G.711) and enciphered streams have no setup key and never share.
#include <atomic>
#include <cstdint>

#include "common/base/PrefetchForWriting.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/AudioDatagram.h"
#include "common/net/CIpSocket2.h"
#include "server/channel/CWorkerGate.h"

namespace orun {

class CSessionAudio;
class CDatagramSendBatch;
class CPacketRingBuffer;
class CSharedFrames;

class CAudioSender {
 public:
  // Largest device frame (20 ms at 48 kHz is 1,920 bytes).
  static constexpr std::uint32_t kMaxFrameBytes = 4096;
  // The most audio a pass sends a client found behind at the pass before
  // too (at least two datagrams).
  static constexpr std::uint32_t kMostBacklogMs = 40;
  // A send worker's buffers for one frame on its way into a datagram,
  // shared by every sender the worker serves.
  struct Scratch {
    std::uint8_t frame[kMaxFrameBytes];
    std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
    std::uint32_t encodedFrames = 0;  // coded by the senders' own encoders
    std::uint32_t sharedFrames = 0;   // taken from a group's encoder instead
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
  // group: the frames of this sender's mix group kept so far this pass;
  // it takes what it may and adds what it encodes.
  int Collect(CDatagramSendBatch& batch, Scratch& scratch, CSharedFrames* group = nullptr);
  // Send worker, holding: CAudioCodec::EncoderSetupKey of the codec configured.
  std::uint64_t SetupKey() const { return m_setupKey; }
  int Client() const { return m_client; }
  // Send worker, a little before Collect: starts loading what Collect reads,
  // this object first (PrefetchSelf), then, once it is in, the send ring
  // and the codec it points at (PrefetchTargets), so a walk over many
  // clients overlaps their cache misses instead of waiting on each in turn.
  void PrefetchSelf() const { PrefetchForWriting(this); }  // the hold and the packet id change first
  void PrefetchTargets() const;
  // Send worker, once what Collect added has been sent.
  void ReleaseHold() { m_gate.Release(); }

 private:
  bool AddDatagram(CPacketRingBuffer& ring, CAudioCodec& codec, CDatagramSendBatch& batch, Scratch& scratch, CSharedFrames* group);
  // One frame's bytes: kept ones of the group where this sender may take
  // them, else its own encoder's. Returns the bytes, their length in encoded.
  // Codes frame into space (room bytes, in the datagram) when given, else
  // into the Scratch, or takes a group's kept bytes; returns where they lie.
  const std::uint8_t* EncodeFrame(CAudioCodec& codec, const void* frame, Scratch& scratch, CSharedFrames* group,
                                  std::uint8_t* space, std::uint32_t room, std::size_t& encoded);
  // The kept frame this sender's frame may take; -1: none.
  int SharedFrameFor(const CSharedFrames& group, const void* frame) const;
  void ResetEncoder(CAudioCodec& codec);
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
  // The holder's: what the encoder coded, and what this stream took from a
  // group's encoder (-1: nothing since the last reset).
  std::uint64_t m_setupKey = 0;  // CAudioCodec::EncoderSetupKey, by Configure
  std::uint32_t m_encoderResets = 0;
  std::uint32_t m_encoderFrames = 0;  // coded since the last reset
  bool m_encoderBehind = false;       // frames were taken that the encoder never saw
  int m_sharedEncoder = -1;
  bool m_behind = false;  // the holder's: the last pass found more than kMostBacklogMs
  std::uint32_t m_sharedReset = 0;
  std::uint32_t m_sharedNumber = 0;
  CWorkerGate m_gate;
  std::atomic<bool> m_streaming{false};  // written by the holder; read by anyone
  CSessionAudio& m_audio;
  const int m_client;
  char m_label[50] = {};
};

}  // namespace orun
