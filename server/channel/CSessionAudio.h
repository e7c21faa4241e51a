#pragma once
// The audio side of one client session:
//
//   client --UDP--> receive worker --decode--> receive ring --> mixer
//   mixer --> send ring --> sender (a send worker) --encode--> UDP --> client
//
// It owns the two rings (made once at start-up when the configuration has
// a label for the client), the codec channel (one object encodes and
// decodes), the audio address learnt from the path test and the decode
// buffer, the client's receive processor (drained by its interface's
// receive workers) and its sender (driven by the send workers after each
// mix cycle), which the path test starts and the logout stops. The path test also gives the socket it came through: the session
// keeps it with the learnt address, so a restart of the audio (a changed
// codec, rate, frames, jitter or encryption) sends through it again.
//
// Threads: the connection thread prepares, resets and replaces the codec;
// a receive-buffering thread starts the audio on a path test, at any moment
// of the connection, also while the client logs out. m_controlMutex
// serialises these control steps (start, restart, stop, forgetting the
// path, preparing, resetting, making and deleting the codec): the audio
// threads, the learnt path, the codec and m_codecReady change only under it.
// A path test starts the audio only while the codec is ready (from the
// login's CreateCodec to the logout's reset), and the codec is replaced or
// deleted only with the audio stopped, so the audio threads read it without
// a lock. The receive processor decodes into the receive ring, the mixer reads
// it; the mixer writes the send ring, a send worker reads it. Address,
// port, the path's socket, flags and counters are atomics; the per-datagram
// path reads them and never takes the mutex. The socket belongs to its
// receive-buffering thread, which forgets every path through it before it
// closes it (ForgetPath).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/base/PrefetchForWriting.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/CPacketRingBuffer.h"

namespace orun {

struct AudioSubPacket;
class CAudioReceiveProcessor;
class CAudioSender;
class CIpSocket2;
class CMixerClients;
struct AudioReceiveSettings;

// How the codec channel is set up for a client.
struct SessionCodecSetup {
  int codec = 0;
  std::uint32_t clientRateHz = 8000;
  std::uint32_t systemRateHz = 48000;
  std::int8_t quality = 0;
  std::int8_t complexity = 0;
  std::uint8_t encryption = 0;
  bool sip = false;            // a SIP client: decode-side processing, gain control, VAD
  bool agc = false;
  int agcThreshold = 0;
  bool voiceActivityDetection = false;
};

class CSessionAudio {
 public:
  static constexpr std::uint32_t kReceiveRingBlocks = 1400;
  static constexpr std::uint32_t kSendRingBlocks = 500;
  static constexpr std::uint32_t kDecodeBufferBytes = 4096;
  static constexpr std::uint32_t kPreparedState = 3;  // state word until the receive ring plays

  explicit CSessionAudio(int clientIndex);
  ~CSessionAudio();
  CSessionAudio(const CSessionAudio&) = delete;
  CSessionAudio& operator=(const CSessionAudio&) = delete;

  // Blocks of one millisecond of 16-bit mono audio at the system rate
  // (8,000..48,000 Hz); false (traced) for another rate. Rings made before
  // are replaced.
  bool AllocateBuffers(std::uint32_t systemRateHz, const std::string& labelText);
  // Before AllocateBuffers: the bit every receive ring made afterwards sets
  // when its output starts (the session table's playing talkers).
  void SetPlayingMark(std::atomic<std::uint64_t>* word, std::uint64_t bit) {
    m_playingWord = word;
    m_playingBit = bit;
  }
  // Before AllocateBuffers: the mixer's table, where the rings made and
  // freed from then on are entered and removed.
  void SetMixerClients(CMixerClients* clients) { m_mixerClients = clients; }
  void FreeBuffers();
  bool BuffersAllocated() const { return m_receiveRing != nullptr; }
  CPacketRingBuffer* ReceiveRing() { return m_receiveRing.get(); }
  // The line of the receive processor's pointer and (for writing) the
  // counters its drain adds to, for a receive worker a few clients ahead
  // of its drain; it changes nothing.
  void PrefetchReceiver() const {
    __builtin_prefetch(&m_receiver);
    PrefetchForWriting(&m_drain);
  }
  // The lines the intake reads to queue a datagram (the learnt address, the
  // processor and the path's socket), for an intake a few datagrams ahead;
  // it changes nothing.
  void PrefetchPath() const {
    __builtin_prefetch(&m_address);
    __builtin_prefetch(&m_receiver);
    __builtin_prefetch(&m_socket);
  }
  CPacketRingBuffer* SendRing() { return m_sendRing.get(); }

  // Replaces the codec channel (the audio is stopped first: its threads use
  // it); false (traced, no codec) when it cannot be made. Either way the
  // session is ready for path tests afterwards.
  bool CreateCodec(const SessionCodecSetup& setup);
  // Stops the audio and deletes the codec; path tests wait for the next CreateCodec.
  void DeleteCodec();
  // The audio threads, and the connection thread while no audio runs.
  CAudioCodec* Codec() { return m_codec.get(); }

  // The path test: records the client's address (host order) and the socket
  // the test came through, and starts the audio; the sender sends through
  // that socket. False (nothing changed) when the session's codec is not
  // ready: before the login made it, after the logout reset it.
  [[nodiscard]] bool StartThreads(std::uint32_t address, std::uint16_t port, CIpSocket2& socket,
                                  const AudioReceiveSettings& settings, int framesPerPacket, const char* labelText);
  // Starts the audio again on the path learnt last (address, port and
  // socket); false when no path test has been seen since the last login.
  // The sequencer's frame duration is the codec's.
  bool RestartThreads(const AudioReceiveSettings& settings, int framesPerPacket, const char* labelText);
  // Stops the receive processor and the sender and waits until no worker
  // holds either; the learnt path stays.
  void StopThreads();
  // When the learnt path came through this socket (it is closing): stops
  // the audio and forgets the path, and returns true.
  bool ForgetPathThrough(const CIpSocket2& socket);
  CAudioReceiveProcessor& Receiver() { return *m_receiver; }
  CAudioSender& Sender() { return *m_sender; }
  bool ThreadsRunning() const { return m_threadsRunning.load(std::memory_order_acquire); }
  std::uint32_t Address() const { return m_address.load(std::memory_order_acquire); }
  std::uint16_t Port() const { return m_port.load(std::memory_order_acquire); }
  // Whether the learnt path came through this socket: with several
  // interfaces, only that socket's receive thread may queue the client's
  // audio (the receive queue has one producer). Read after Port().
  bool IsPathThrough(const CIpSocket2& socket) const { return m_socket.load(std::memory_order_relaxed) == &socket; }

  // A session prepared for a connection: state word 3, counters 0. While
  // the threads run (a device's "call start" within a connection) the codec
  // and the learnt address stay theirs; otherwise both go.
  void PrepareForConnection();
  // End of a connection: threads stopped, rings reset with output stopped, codec deleted.
  void ResetAfterLogout();

  // Receive processor. Only while the receive flag is set: decodes the frame
  // (nullptr: a lost frame, decoded without output) into the receive ring.
  // The decoder's voice-activity result: 1 voice, 0 none (also when nothing was decoded).
  int DecodeFrame(const std::uint8_t* data, std::size_t length);
  void DecodeSubPacket(const AudioSubPacket* subPacket);
  void SetReceiveEnabled(bool on) { m_receive.store(on ? 1 : 0, std::memory_order_release); }
  bool IsReceiveEnabled() const { return m_receive.load(std::memory_order_acquire) != 0; }

  std::uint32_t StateWord() const { return m_drain.state.load(std::memory_order_acquire); }
  void SetStateWord(std::uint32_t state) { m_drain.state.store(state, std::memory_order_release); }
  std::uint32_t DecodedBytes() const { return m_drain.decodedBytes.load(std::memory_order_relaxed); }
  std::atomic<std::uint32_t>& PacketsReceived() { return m_drain.packetsReceived; }
  std::atomic<std::uint32_t>& PacketsLost() { return m_drain.packetsLost; }

 private:
  const int m_client;
  // Rings out of the table go here; freed once no reader can hold them.
  void Release(std::unique_ptr<CPacketRingBuffer> receive, std::unique_ptr<CPacketRingBuffer> send);

  std::unique_ptr<CPacketRingBuffer> m_receiveRing;
  std::unique_ptr<CPacketRingBuffer> m_sendRing;
  std::unique_ptr<CPacketRingBuffer> m_keptReceiveRing;  // a reader held on past the wait
  std::unique_ptr<CPacketRingBuffer> m_keptSendRing;
  std::atomic<std::uint64_t>* m_playingWord = nullptr;
  std::uint64_t m_playingBit = 0;
  CMixerClients* m_mixerClients = nullptr;
  std::unique_ptr<CAudioCodec> m_codec;
  std::atomic<std::uint32_t> m_address{0};
  std::atomic<std::uint16_t> m_port{0};
  std::atomic<bool> m_threadsRunning{false};
  std::atomic<std::uint8_t> m_receive{0};
  std::unique_ptr<std::uint8_t[]> m_decodeBuffer;
  // Read per datagram by the intake (the processor and the path's socket)
  // and per tick by the send workers (the sender).
  std::unique_ptr<CAudioReceiveProcessor> m_receiver;
  std::unique_ptr<CAudioSender> m_sender;
  // The path test's; changed under m_controlMutex while the audio is stopped, before the port is published.
  std::atomic<CIpSocket2*> m_socket{nullptr};
  std::mutex m_controlMutex;       // the control steps; never taken per datagram
  bool m_codecReady = false;       // under m_controlMutex: CreateCodec ran since the last delete or reset
  // Written per datagram by the receive drain, on a line of their own: on
  // the line of the pointers above, each write took the line from the
  // intake's core and the send workers' (which read it for every datagram
  // and every tick) and their next read took it back.
  struct alignas(64) DrainCounters {
    std::atomic<std::uint32_t> state{kPreparedState};
    std::atomic<std::uint32_t> decodedBytes{0};
    std::atomic<std::uint32_t> packetsReceived{0};
    std::atomic<std::uint32_t> packetsLost{0};
  };
  DrainCounters m_drain;

  bool RestartThreadsLocked(const AudioReceiveSettings& settings, int framesPerPacket, const char* labelText);
  void StopThreadsLocked();
  void ForgetPathLocked();
};

}  // namespace orun
