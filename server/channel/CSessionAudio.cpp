/*
 * Builds, replaces and tears down one session's audio path, and decodes incoming frames into its
 * receive ring. The control steps follow one pattern: take m_controlMutex, stop the sender and the
 * receiver, change the codec or the path, then start again where that is wanted. Functions ending
 * in Locked expect the caller to hold the mutex, which is not recursive. DecodeFrame takes no lock
 * and relies on that stop before every change of codec.
 */
#include "server/channel/CSessionAudio.h"

#include <cstdio>

#include "common/net/AudioDatagram.h"
#include "common/log/Trace.h"
#include "server/channel/CAudioReceiveProcessor.h"
#include "server/channel/CAudioSender.h"
#include "server/channel/CMixerClients.h"

namespace orun {
namespace {

constexpr std::uint32_t kMinSystemRateHz = 8000;
constexpr std::uint32_t kMaxSystemRateHz = 48000;
constexpr std::uint32_t kBlocksPerSecond = 500;  // 2-byte samples: rate / 500 bytes = 1 ms

std::string RingName(const std::string& labelText, const char* kind) {
  char name[60];
  // A long label is cut so that the name fits 59 characters and its terminator.
  std::snprintf(name, sizeof name, "[%s]: %s Audio ", labelText.c_str(), kind);
  return name;
}

}  // namespace

// The receiver and the sender get *this before the members declared after them, the mutex and the
// drain counters among them, are constructed; their constructors must not use those through it.
CSessionAudio::CSessionAudio(int clientIndex)
    : m_client(clientIndex),
      m_decodeBuffer(std::make_unique<std::uint8_t[]>(kDecodeBufferBytes)),
      m_receiver(std::make_unique<CAudioReceiveProcessor>(*this, clientIndex)),
      m_sender(std::make_unique<CAudioSender>(*this, clientIndex)) {}

CSessionAudio::~CSessionAudio() {
  // Stopped first, so that no worker still uses a ring when it is freed.
  StopThreads();
  FreeBuffers();
}

bool CSessionAudio::AllocateBuffers(std::uint32_t systemRateHz, const std::string& labelText) {
  if (systemRateHz < kMinSystemRateHz || systemRateHz > kMaxSystemRateHz) {
    TraceError(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
               "[%s]: No audio buffers for a system sample rate of %u Hz", labelText.c_str(), systemRateHz);
    return false;
  }
  // At 48,000 Hz a block is 96 bytes, or 48 samples, and the 1,400 receive blocks hold 1.4
  // seconds; at 8,000 Hz a block is 16 bytes.
  const auto blockBytes = static_cast<std::uint16_t>(systemRateHz / kBlocksPerSecond);
  auto receiveRing = std::make_unique<CPacketRingBuffer>(kReceiveRingBlocks, blockBytes, RingName(labelText, "Rx").c_str());
  auto sendRing = std::make_unique<CPacketRingBuffer>(kSendRingBlocks, blockBytes, RingName(labelText, "Tx").c_str());
  // Full rings are counted (the activity report sums them), never traced
  // from the mixer's cycle or a receive worker.
  receiveRing->SetFullTraced(false);
  sendRing->SetFullTraced(false);
  // Everything about the new rings is set before SetRings, since the mixer may use them from that
  // call on.
  receiveRing->EnableStopOnUnderrun();
  receiveRing->SetStartMark(m_playingWord, m_playingBit);
  receiveRing->StopOutput();
  sendRing->StopOutput();
  // The mixer's table names the new rings before the old ones go.
  if (m_mixerClients) m_mixerClients->SetRings(m_client, receiveRing.get(), sendRing.get());
  // After the swaps the locals hold the old rings; on the first call both are null and Release
  // returns at once.
  std::swap(m_receiveRing, receiveRing);
  std::swap(m_sendRing, sendRing);
  Release(std::move(receiveRing), std::move(sendRing));
  return true;
}

void CSessionAudio::FreeBuffers() {
  if (m_mixerClients) m_mixerClients->ForgetRings(m_client, m_receiveRing.get(), m_sendRing.get());
  Release(std::move(m_receiveRing), std::move(m_sendRing));
}

void CSessionAudio::Release(std::unique_ptr<CPacketRingBuffer> receive, std::unique_ptr<CPacketRingBuffer> send) {
  if (!receive && !send) return;
  // A mixer cycle or a walk over all clients may have taken them from the
  // table just before: they go once those readers are done.
  if (!m_mixerClients || m_mixerClients->AwaitReaders()) return;
  TraceError(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
             "[%d]: ***ERROR*** Audio buffers kept: the mixer still held them", m_client);
  m_keptReceiveRing = std::move(receive);  // those kept before have been out of the table since
  m_keptSendRing = std::move(send);
}

// The new codec is built completely before the mutex is taken, so running audio is interrupted
// only for the exchange. Once a step has failed, ok keeps the later ones from running.
bool CSessionAudio::CreateCodec(const SessionCodecSetup& setup) {
  auto codec = std::make_unique<CAudioCodec>(setup.codec);
  bool ok = codec->IsUsable() && codec->SetCodecAudioFormat(1, 2, setup.clientRateHz) &&
            codec->SetNativeAudioFormat(1, 2, setup.systemRateHz);
  if (ok) {
    codec->SetQuality(setup.quality);
    codec->SetComplexity(setup.complexity);
    codec->SetEncodesMixes(true);  // the session's encoder codes its listener's mix
    ok = codec->SetEncryption(setup.encryption, nullptr, 0);
  }
  if (ok && setup.sip) {
    codec->SetDecodeSideProcessing(true);
    if (setup.agc) {
      // With a threshold of 20, a codec with 5 ms frames is given 15 and any other is given 20.
      const int fiveMsFrames = codec->GetFrameDuration() == 5 ? 5 : 0;
      codec->EnableAutomaticGainControl(true, setup.agcThreshold - fiveMsFrames);
    }
    codec->EnableVoiceActivityDetection(setup.voiceActivityDetection);
  }
  ok = ok && codec->InitializeEncoder() && codec->InitializeDecoder();
  if (!ok) {
    TraceError(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
               "[%d]: Unable to create audio codec %d (%u Hz)", m_client, setup.codec, setup.clientRateHz);
    codec.reset();
  }
  const std::lock_guard lock(m_controlMutex);
  StopThreadsLocked();
  m_codec = std::move(codec);
  // Set after a failure too: a path test may then start the audio without a codec, which is why
  // RestartThreadsLocked and DecodeFrame test m_codec for null.
  m_codecReady = true;
  return ok;
}

void CSessionAudio::DeleteCodec() {
  const std::lock_guard lock(m_controlMutex);
  StopThreadsLocked();
  m_codec.reset();
  m_codecReady = false;
}

bool CSessionAudio::StartThreads(std::uint32_t address, std::uint16_t port, CIpSocket2& socket,
                                 const AudioReceiveSettings& settings, int framesPerPacket, const char* labelText) {
  const std::lock_guard lock(m_controlMutex);
  if (!m_codecReady) return false;
  // The port is stored last, with release order: a reader that sees the new port through Port()
  // also sees the socket and address stored before it.
  m_socket.store(&socket, std::memory_order_relaxed);
  m_address.store(address, std::memory_order_relaxed);
  m_port.store(port, std::memory_order_release);
  (void)RestartThreadsLocked(settings, framesPerPacket, labelText);
  return true;
}

bool CSessionAudio::RestartThreads(const AudioReceiveSettings& settings, int framesPerPacket, const char* labelText) {
  const std::lock_guard lock(m_controlMutex);
  return RestartThreadsLocked(settings, framesPerPacket, labelText);
}

bool CSessionAudio::RestartThreadsLocked(const AudioReceiveSettings& settings, int framesPerPacket,
                                         const char* labelText) {
  CIpSocket2* const socket = m_socket.load(std::memory_order_relaxed);
  // Tested before the stop, so a call without a learnt path leaves everything as it was.
  if (!socket || Port() == 0) return false;
  StopThreadsLocked();
  AudioReceiveSettings withCodec = settings;
  // Without a codec the caller's frame duration stays.
  if (m_codec) withCodec.sequencer.frameMs = m_codec->GetFrameDuration();
  m_receiver->Configure(withCodec, labelText);
  m_sender->Configure(*socket, framesPerPacket, labelText);
  // Raised before either side starts and lowered only after both have stopped, so false means that
  // neither is running.
  m_threadsRunning.store(true, std::memory_order_release);
  m_sender->Start();
  m_receiver->Start();
  return true;
}

void CSessionAudio::StopThreads() {
  const std::lock_guard lock(m_controlMutex);
  StopThreadsLocked();
}

// Also called when nothing runs, for example by the first CreateCodec, so both Stop calls must
// accept an idle object.
void CSessionAudio::StopThreadsLocked() {
  m_sender->Stop();
  m_receiver->Stop();
  m_threadsRunning.store(false, std::memory_order_release);
}

bool CSessionAudio::ForgetPathThrough(const CIpSocket2& socket) {
  const std::lock_guard lock(m_controlMutex);
  // A path learnt since through another socket is left alone, together with its audio.
  if (m_socket.load(std::memory_order_relaxed) != &socket) return false;
  StopThreadsLocked();
  ForgetPathLocked();
  return true;
}

void CSessionAudio::ForgetPathLocked() {
  // A reader may still see the old port with the socket already null; IsPathThrough then answers
  // false.
  m_socket.store(nullptr, std::memory_order_relaxed);
  m_address.store(0, std::memory_order_relaxed);
  m_port.store(0, std::memory_order_release);
}

void CSessionAudio::PrepareForConnection() {
  {
    const std::lock_guard lock(m_controlMutex);
    if (ThreadsRunning()) {
      TraceInfo(TraceCode(kTraceClientState, static_cast<std::uint32_t>(m_client)),
                "[%d]: Audio threads running: codec and audio address kept", m_client);
    } else {
      m_codec.reset();
      m_codecReady = false;
      ForgetPathLocked();
    }
  }
  // These are atomics and are reset without the mutex, even while the audio runs; a drain at work
  // may add to the counters again at once.
  m_drain.state.store(kPreparedState, std::memory_order_release);
  m_drain.decodedBytes.store(0, std::memory_order_relaxed);
  m_drain.packetsReceived.store(0, std::memory_order_relaxed);
  m_drain.packetsLost.store(0, std::memory_order_relaxed);
}

// The rings stay allocated for the next connection. The learnt path stays as well, until
// PrepareForConnection drops it, but StartThreads refuses until a codec has been created.
void CSessionAudio::ResetAfterLogout() {
  const std::lock_guard lock(m_controlMutex);
  StopThreadsLocked();
  if (m_receiveRing) {
    m_receiveRing->Reset();
    m_receiveRing->EnableStopOnUnderrun();
    m_receiveRing->StopOutput();
  }
  if (m_sendRing) {
    m_sendRing->Reset();
    m_sendRing->StopOutput();
  }
  m_codec.reset();
  m_codecReady = false;
}

int CSessionAudio::DecodeFrame(const std::uint8_t* data, std::size_t length) {
  if (!IsReceiveEnabled() || !m_codec) return 0;
  std::size_t samples = 0;
  // Decoded straight into the receive ring where two device frames' room
  // (what a decode may write) lies there in one piece; else into the decode
  // buffer and written, which drops and counts as always.
  const std::uint32_t room = 2 * m_codec->GetNativeFrameBytes();
  void* space = data && m_receiveRing && room ? m_receiveRing->WriteSpace(room) : nullptr;
  // Decoded samples are 16-bit values, so a misaligned place in the ring is given up for the
  // decode buffer.
  if (space && reinterpret_cast<std::uintptr_t>(space) % alignof(std::int16_t) != 0) space = nullptr;
  const int voice = space ? m_codec->Decode(data, length, space, room, samples)
                          : m_codec->Decode(data, data ? length : 0, m_decodeBuffer.get(), kDecodeBufferBytes, samples);
  // What the decoder produced for a lost frame stays in the decode buffer and is neither queued
  // nor counted.
  if (!data || !m_receiveRing) return voice;
  const std::uint32_t capacity = space ? room : kDecodeBufferBytes;
  // 480 samples make 960 bytes. The limit keeps the commit or copy within the space that Decode
  // was given, whatever count it reports.
  std::size_t bytes = samples * 2;
  if (bytes > capacity) bytes = capacity;
  if (bytes == 0) return voice;
  if (space) m_receiveRing->CommitWrite(static_cast<std::uint32_t>(bytes));
  else m_receiveRing->Write(m_decodeBuffer.get(), static_cast<std::uint32_t>(bytes));
  m_drain.decodedBytes.fetch_add(static_cast<std::uint32_t>(bytes), std::memory_order_relaxed);
  return voice;
}

// The voice result is dropped here; a caller that needs it has to use DecodeFrame.
void CSessionAudio::DecodeSubPacket(const AudioSubPacket* subPacket) {
  if (!subPacket) DecodeFrame(nullptr, 0);
  else DecodeFrame(subPacket->frame, subPacket->frameBytes);
}

}  // namespace orun
