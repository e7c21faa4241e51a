#pragma once
// The test station's UDP audio: one socket towards Crossbar's audio port.
// It proves the path (the 2-byte test, retried until answered with the
// socket's own port), speaks samples as paced audio datagrams ending with an
// audio stop, sends a 1-byte keep-alive whenever it has sent nothing for a
// second, and records every frame it hears.
//
// Threads: the owner (the station's main thread) calls everything. A
// receive thread blocks in poll on the socket and a wake descriptor, decodes
// what arrives and prints a line when a stream ends; a transmit thread sends
// what Speak hands it and the keep-alives. m_mutex guards the job hand-over
// and the recording; the codec channel is replaced only by ChangeStream,
// under m_codecMutex, which the receive thread holds while it decodes (the
// transmit thread uses the channel only inside a job, and Speak waits for
// its job to end).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/net/CIpSocket.h"
#include "platform/CWakeFd.h"
#include "tools/station/StationOutput.h"
#include "tools/station/StationStream.h"
#include "tools/station/WavFile.h"

namespace orun {

class CStationAudio {
 public:
  static constexpr int kKeepAliveMs = 1000;

  // socket: the panel session's audio socket (or a test's); outlives this.
  CStationAudio(CStationOutput& output, CIpSocket2& socket) : m_output(output), m_socket(socket) {}
  ~CStationAudio() { Stop(); }
  CStationAudio(const CStationAudio&) = delete;
  CStationAudio& operator=(const CStationAudio&) = delete;

  // Opens the socket on localAddress and aims it at Crossbar (host order).
  [[nodiscard]] bool Open(std::uint32_t localAddressHost, std::uint32_t serverAddressHost, std::uint16_t serverPort,
                          std::uint16_t clientIndex);
  // The socket a login part opened, connected to Crossbar's audio port and
  // proved the path through; the station speaks and listens on it (the
  // address and port, host order, are what answers must come from).
  CIpSocket2& Socket() { return m_socket; }
  void UsePath(std::uint32_t serverAddressHost, std::uint16_t serverPort, std::uint16_t clientIndex);
  // Sends the path test up to tries times, waiting intervalMs for each
  // answer. The try that was answered (1..tries), 0 when none was.
  int ProvePath(int tries, int intervalMs);
  // Makes the codec channel and starts both threads; false with error set.
  [[nodiscard]] bool Start(const StationStream& stream, const char*& error);
  // A new codec channel for both directions, packet ids from 1 again;
  // between Speak calls only.
  [[nodiscard]] bool ChangeStream(const StationStream& stream, const char*& error);
  // Speaks the samples (the last frame padded with silence) in real time,
  // then sends an audio stop. Returns the frames sent.
  int Speak(const std::vector<std::int16_t>& samples);
  // Stops both threads; the transmit thread's last word is an audio stop.
  void Stop();

  WavSound Recording() const;
  std::uint64_t FramesHeard() const { return m_framesHeard.load(std::memory_order_acquire); }
  std::uint64_t StopsHeard() const { return m_stopsHeard.load(std::memory_order_acquire); }
  std::uint64_t DatagramsDropped() const { return m_dropped.load(std::memory_order_acquire); }
  std::uint16_t LocalPort() const { return m_socket.GetLocalPort(); }
  const StationStream& Stream() const { return m_stream; }

 private:
  void ReceiveThread();
  void TransmitThread();
  void Received(std::uint8_t* datagram, int length);
  void Heard(std::uint8_t* datagram, int length);
  void SendJob(const std::vector<std::int16_t>& samples);
  void SendRaw(const void* bytes, int length);
  void SendStop();

  CStationOutput& m_output;
  CIpSocket2& m_socket;
  IpAddressRecord m_server;
  std::uint16_t m_clientIndex = 0;
  bool m_connected = false;  // set before the threads start
  StationStream m_stream;
  CWakeFd m_wake;
  std::thread m_receiver;
  std::thread m_transmitter;
  std::atomic<bool> m_stopping{false};

  std::atomic<bool> m_pathProven{false};
  std::atomic<std::uint16_t> m_pathAnswer{0};

  std::mutex m_codecMutex;
  std::unique_ptr<CAudioCodec> m_codec;  // guarded by m_codecMutex (see the head comment)
  std::vector<std::int16_t> m_decoded;   // receive thread only

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  const std::vector<std::int16_t>* m_job = nullptr;  // guarded by m_mutex
  int m_jobFrames = -1;                              // guarded by m_mutex; -1 while the job runs
  std::vector<std::int16_t> m_recording;             // guarded by m_mutex
  std::uint64_t m_streamFrames = 0;                  // receive thread only

  std::chrono::steady_clock::time_point m_lastSent;  // transmit thread only
  std::uint16_t m_packetId = 1;    // transmit thread in a job; ChangeStream between jobs, under m_mutex
  std::atomic<std::uint64_t> m_framesHeard{0};
  std::atomic<std::uint64_t> m_stopsHeard{0};
  std::atomic<std::uint64_t> m_dropped{0};
};

}  // namespace orun
