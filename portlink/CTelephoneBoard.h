#pragma once
// The process's one telephone board object: loads the board libraries,
// finds the voice channels, hands the user I/O functions to the voice
// library and runs the event thread. Set up once, never shut down.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "portlink/CTelephoneChannel.h"

namespace orun {

// Asks the user a Yes/No question on the user-interface thread.
class ITimeslotQuestion {
 public:
  virtual ~ITimeslotQuestion() = default;
  virtual bool Ask(const char* text, const char* title) = 0;
};

class CTelephoneBoard {
 public:
  static constexpr int kChannelRecords = 10;
  static constexpr int kHandleSlots = 11;  // handles 0 to 10

  static CTelephoneBoard& Instance();

  // -1 libraries missing, 1 a board could not be read, 0 otherwise.
  int Initialize();
  bool IsPresent() const { return m_voiceBoardCount > 0 && m_channelCount > 0; }
  int GetChannelCount() const { return m_channelCount; }
  const char* GetChannelName(int n) const;
  // The channels' names from 0 while they exist; none without boards.
  std::vector<std::string> ChannelNames() const;
  CTelephoneChannel* FindChannel(const char* connectorName);
  CTelephoneChannel* GetChannel(int n) { return n >= 0 && n < m_channelCount ? &m_channels[n] : nullptr; }
  int GetDigitalBoardCount() const { return m_digitalBoardCount; }

  void SetTimeslotQuestion(ITimeslotQuestion* question) { m_timeslotQuestion = question; }
  bool AskTimeslot(const char* text, const char* title);

  // The channel that owns a handle, or null (traced) for one outside the table.
  CTelephoneChannel* OwnerOf(int handle, const char* caller);
  void EnterHandle(int handle, CTelephoneChannel* channel);

  static int StreamCallback(int handle, char* buffer, unsigned length);

 private:
  static int ReadUserIo(int handle, char* buffer, unsigned length);
  static int WriteUserIo(int handle, char* buffer, unsigned length);
  static long SeekUserIo(int handle, long offset, int whence);
  bool ReadBoard(int board);
  void StartEvents();
  void RunEvents();

  CTelephoneChannel m_channels[kChannelRecords];
  int m_voiceBoardCount = 0;
  int m_digitalBoardCount = 0;
  int m_channelCount = 0;
  bool m_eventsStarted = false;
  std::atomic<ITimeslotQuestion*> m_timeslotQuestion{nullptr};
  std::atomic<CTelephoneChannel*> m_owners[kHandleSlots] = {};
};

}  // namespace orun
