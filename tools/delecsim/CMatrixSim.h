#pragma once
// A Delec Oratis matrix as its panel channels see it: one TCP listener per
// channel on 127.0.0.1 at base port + channel, one connection per channel.
// Every frame received is decoded (start, length, sequence, LRC, escaping)
// and recorded with its arrival time; frames are sent with the matrix's own
// sequence numbers, or as raw bytes for malformed input. It answers nothing
// by itself: tests and scripts say what the matrix sends.
//
// Threads: one receive thread of its own; every public method may be called
// from any other thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orun::delecsim {

struct ReceivedFrame {
  std::uint64_t atMs = 0;  // steady clock
  int channel = 0;
  std::uint8_t sequence = 0;
  bool lrcOk = false;
  std::uint8_t id = 0;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> wire;  // as it arrived, start byte included
};

class CMatrixSim {
 public:
  CMatrixSim() = default;
  ~CMatrixSim();
  CMatrixSim(const CMatrixSim&) = delete;
  CMatrixSim& operator=(const CMatrixSim&) = delete;

  // Listens on base port + 0..channels-1; base 0 finds a free run of ports.
  bool Open(std::uint16_t basePort, int channels);
  void Close();
  std::uint16_t BasePort() const { return m_basePort; }

  bool IsConnected(int channel) const;
  int AcceptedCount(int channel) const;
  std::vector<ReceivedFrame> Frames() const;
  std::size_t FrameCount() const;
  // The index of the first frame of the channel with the id at or after
  // `from` (any id when id < 0), waiting up to timeoutMs; -1 when none came.
  int WaitForFrame(int channel, int id, std::size_t from, int timeoutMs) const;
  bool WaitConnected(int channel, bool connected, int timeoutMs) const;
  // Counts every frame and connection change; WaitChange returns the count
  // once it differs from `seen` (or when timeoutMs passed).
  std::uint64_t WaitChange(std::uint64_t seen, int timeoutMs) const;

  // A frame with the next sequence number of the channel (1..200, then 0).
  bool Send(int channel, std::uint8_t id, const std::vector<std::uint8_t>& payload);
  // A frame with the given sequence; lrcXor spoils the LRC when not 0.
  bool SendWithSequence(int channel, std::uint8_t sequence, std::uint8_t id, const std::vector<std::uint8_t>& payload,
                        std::uint8_t lrcXor = 0);
  bool SendRaw(int channel, const std::vector<std::uint8_t>& bytes);
  // Closes the channel's connection (the listener stays).
  void Drop(int channel);
  // Closes the channel's listener too: its connections are refused from now on.
  void Refuse(int channel);

  static std::vector<std::uint8_t> Encode(std::uint8_t sequence, std::uint8_t id,
                                          const std::vector<std::uint8_t>& payload, std::uint8_t lrcXor = 0);

 private:
  struct Channel {
    int listener = -1;
    int connection = -1;
    int accepted = 0;
    bool refused = false;  // the receive thread closes the listener (a socket closed under its poll would live on)
    std::uint8_t sequence = 0;
    std::vector<std::uint8_t> pending;  // bytes of a frame not complete yet
  };
  void Run();
  void Accept(int channel);
  void Read(int channel);
  void Parse(int channel);
  void CloseConnection(Channel& channel);
  void Changed();  // under m_mutex

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Channel> m_channels;  // guarded by m_mutex
  std::vector<ReceivedFrame> m_frames;
  std::uint64_t m_generation = 0;  // guarded by m_mutex
  std::uint16_t m_basePort = 0;
  int m_wakePipe[2] = {-1, -1};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace orun::delecsim
