#pragma once
// One voice channel of a telephone board: hook, ringing, caller
// identification, dialing with call-progress analysis and audio streaming
// between the line and the device's two rings.
//
// Threads: the device session calls the operations from its connection
// thread, the board's event thread calls HandleEvent; a channel's library
// calls are serialised by one lock. Line state and flags are atomics. The
// user I/O read and the stream callback run on the library's threads and
// touch only the rings.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/BoardEntryPoints.h"
#include "portlink/ITelephoneLine.h"

namespace orun {

class CPacketRingBuffer;

enum LineState : std::int32_t { kLineIdle = 0, kLineRinging = 1, kLineOffHook = 2, kLineConnected = 3, kLineOnHook = 4 };

class CTelephoneChannel final : public ITelephoneLine {
 public:
  static constexpr int kNameChars = 50;
  static constexpr int kCallerIdBytes = 52;
  static constexpr int kDialChars = 128;

  // Filled by the board at start-up.
  void Assign(const char* subDeviceName);
  bool IsInUse() const { return m_inUse; }
  const char* GetDeviceName() const { return m_deviceName; }
  // Before Open: the device's receive (playback) and transmit (capture) rings.
  void SetRings(CPacketRingBuffer* playback, CPacketRingBuffer* capture) {
    m_playbackRing = playback;
    m_captureRing = capture;
  }

  void SetRingCount(int count) { m_ringCount = count < 2 ? 2 : count; }
  void SetAutomaticAnswer(bool on) { m_automaticAnswer = on; }
  int Open();
  void Close();
  bool Answer() override;
  void HangUp() override;
  void Dial(const char* digits) override;  // UTF-8
  // One exchange: a change is reported once and never lost.
  bool GetLineStateChange(std::int32_t& previous, std::int32_t& current) override;
  std::int32_t GetLineState() const { return m_lineState.load(); }
  bool HasCallerId() const override { return m_callerIdPresent.load(); }
  void CopyCallerId(char* buffer, std::size_t size) const override;
  bool IsAnsweredByItself() const override { return m_answeredByItself.load(); }
  bool IsAutomaticAnswer() const { return m_automaticAnswer.load(); }
  int GetHandle() const { return m_handle.load(); }

  // From the event thread.
  void HandleEvent(long type, const void* data);
  // From the library's threads: only the rings.
  int ReadPlayback(char* buffer, unsigned length);
  int WriteCapture(const char* buffer, unsigned length);

 private:
  struct ChannelInfo {
    int ringSeen = 0;
    int callerIdState = -1;
    int audioJackState = -1;
    bool timeslotAssociated = false;
  };

  bool OffHook();
  bool OnHook();
  void StartStreamingToBoard();
  void StopStreamingToBoard();
  void StartStreamingFromBoard();
  void StopStreamingFromBoard();
  void DialNow(bool callProgress);
  void HandleCallStatus(std::uint16_t code);
  void HandleRinging();
  void HandleHookChange(std::uint16_t state);
  void HandleCallProgress();
  void ReportFailure(const char* step);
  void TraceTermination(const char* text, long mask);
  void SetLineState(std::int32_t state) { m_lineState.store(state); }

  std::mutex m_lock;  // the channel's library calls and its non-atomic fields
  std::atomic<std::int32_t> m_previousLineState{0};
  std::atomic<std::int32_t> m_lineState{0};
  char m_deviceName[kNameChars + 1] = {};
  mutable std::mutex m_callerIdLock;
  char m_callerId[kCallerIdBytes] = {};
  std::atomic<bool> m_offHook{false};
  std::atomic<bool> m_answeredByItself{false};
  std::atomic<bool> m_callerIdPresent{false};
  bool m_inUse = false;
  bool m_dialPending = false;
  char m_dialString[kDialChars + 1] = {};
  DX_IOTT m_playbackEntry = {};
  CPacketRingBuffer* m_playbackRing = nullptr;
  CPacketRingBuffer* m_captureRing = nullptr;
  std::atomic<int> m_handle{-1};
  bool m_streamingToBoard = false;
  std::atomic<bool> m_automaticAnswer{false};
  int m_ringCount = 2;
  ChannelInfo m_info;
};

}  // namespace orun
