/*
 * Finds the channels of the Dialogic voice boards and routes the library's audio callbacks and
 * events to them. Initialize loads the library, reads each board's channel names into the records,
 * installs the audio callbacks and starts one event thread. The callbacks and events carry only a
 * device handle, so a table from handle to channel, filled through EnterHandle, leads each of them
 * to its owner.
 */
#include "portlink/CTelephoneBoard.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/log/Trace.h"
#include "portlink/BoardLibraries.h"

namespace orun {

CTelephoneBoard& CTelephoneBoard::Instance() {
  static CTelephoneBoard board;
  return board;
}

// Returns -1 when the library cannot be loaded, 1 when a board could not be read and 0 otherwise.
// After a 1, the later boards are not tried.
int CTelephoneBoard::Initialize() {
  if (!LoadBoardLibraries()) return -1;
  const BoardEntries& board = Board();
  // Reset so that another call fills the channel records from the first one again.
  m_channelCount = 0;
  m_voiceBoardCount = 0;
  m_digitalBoardCount = 0;
  board.sr_getboardcnt("Voice", &m_voiceBoardCount);
  board.sr_getboardcnt("DTI", &m_digitalBoardCount);
  int result = 0;
  // Boards are numbered from 1, so the first is opened as dxxxB1.
  for (int b = 1; b <= m_voiceBoardCount; ++b) {
    if (!ReadBoard(b)) {
      result = 1;
      break;
    }
  }
  // Also after a board that could not be read: the channels found before it
  // are offered, so they get their audio and events.
  DX_UIO uio{&ReadUserIo, &WriteUserIo, &SeekUserIo};
  if (board.dx_setuio(uio) == -1) TracePrint("Error during dx_setuio() configuration");
  StartEvents();
  return result;
}

bool CTelephoneBoard::ReadBoard(int b) {
  const BoardEntries& board = Board();
  char name[32];
  std::snprintf(name, sizeof name, "dxxxB%d", b);
  const int handle = board.dx_open(name, 0);
  if (handle == -1) {
    TracePrint("ERROR: Dialogic initialization unable to open board '%s'", name);
    return false;
  }
  unsigned count = 0;
  std::vector<char> names;
  // The first call has no buffer and only learns the count. With 4 channels the loop then makes
  // room for 4 names and asks again, and it repeats if the count has grown in between.
  int answer = board.SRLGetSubDevicesOnVirtualBoard(handle, &count, nullptr);
  while (answer == ESR_INSUFFICIENT_BUFFER) {
    names.assign(static_cast<std::size_t>(count) * kSubDeviceNameBytes, 0);
    answer = board.SRLGetSubDevicesOnVirtualBoard(handle, &count, names.data());
  }
  if (answer != 0) {
    TracePrint("ERROR: Dialogic initialization unable to get Sub Devices on board '%s'", name);
    board.dx_close(handle);
    return false;
  }
  // The second condition keeps the reading inside the buffer; if the first call already succeeded,
  // names is empty and the loop does not run.
  for (unsigned j = 0; j < count && j * kSubDeviceNameBytes < names.size(); ++j) {
    // Later boards' channels follow the earlier ones'; the records end at 10.
    if (m_channelCount >= kChannelRecords) {
      TracePrint("Dialogic sub-device %.16s of board '%s' left out: all %d channel records in use",
                 names.data() + j * kSubDeviceNameBytes, name, kChannelRecords);
      // Goes on instead of stopping, so each channel left out gets its own trace line.
      continue;
    }
    // A name may fill its whole field without a terminator; the extra zero byte ends it.
    char subDevice[kSubDeviceNameBytes + 1] = {};
    std::memcpy(subDevice, names.data() + j * kSubDeviceNameBytes, kSubDeviceNameBytes);
    m_channels[m_channelCount++].Assign(subDevice);
  }
  board.dx_close(handle);
  return true;
}

const char* CTelephoneBoard::GetChannelName(int n) const {
  if (n < 0 || n >= kChannelRecords || !m_channels[n].IsInUse()) return nullptr;
  return m_channels[n].GetDeviceName();
}

std::vector<std::string> CTelephoneBoard::ChannelNames() const {
  std::vector<std::string> names;
  if (!IsPresent()) return names;
  // The records are filled from 0 without gaps, so the first null, from an unused record or from
  // the end of the table, ends the list.
  for (int n = 0; const char* name = GetChannelName(n); ++n) names.emplace_back(name);
  return names;
}

CTelephoneChannel* CTelephoneBoard::FindChannel(const char* connectorName) {
  if (!connectorName) return nullptr;
  for (CTelephoneChannel& channel : m_channels) {
    if (channel.IsInUse() && std::strcmp(channel.GetDeviceName(), connectorName) == 0) return &channel;
  }
  return nullptr;
}

bool CTelephoneBoard::AskTimeslot(const char* text, const char* title) {
  // Loaded once, so the null test and the call use the same object. With no question set the
  // answer is false.
  ITimeslotQuestion* question = m_timeslotQuestion.load();
  return question && question->Ask(text, title);
}

// The handle itself is the index into the table. Storing null takes the owner away, and OwnerOf
// then treats the handle as not owned.
void CTelephoneBoard::EnterHandle(int handle, CTelephoneChannel* channel) {
  if (handle < 0 || handle >= kHandleSlots) {
    TracePrint("Dialogic handle %d outside the channel table: its events and audio are ignored", handle);
    return;
  }
  m_owners[handle].store(channel);
}

// The caller text only names the source in the trace. Null is an ordinary result that each user of
// this method has to test.
CTelephoneChannel* CTelephoneBoard::OwnerOf(int handle, const char* caller) {
  CTelephoneChannel* channel = handle >= 0 && handle < kHandleSlots ? m_owners[handle].load() : nullptr;
  if (!channel) TracePrint("Dialogic %s for handle %d that no open channel owns: ignored", caller, handle);
  return channel;
}

// The library calls a plain function without an object, so the channel is found through the single
// instance. -1 reports a failed read when nobody owns the handle.
int CTelephoneBoard::ReadUserIo(int handle, char* buffer, unsigned length) {
  CTelephoneChannel* channel = Instance().OwnerOf(handle, "read");
  return channel ? channel->ReadPlayback(buffer, length) : -1;
}

// Reports all bytes as written although none are kept.
int CTelephoneBoard::WriteUserIo(int, char*, unsigned length) { return static_cast<int>(length); }

long CTelephoneBoard::SeekUserIo(int, long offset, int) { return offset; }

int CTelephoneBoard::StreamCallback(int handle, char* buffer, unsigned length) {
  CTelephoneChannel* channel = Instance().OwnerOf(handle, "stream");
  // Without an owner the data is dropped but reported as taken in full, unlike the read above,
  // which fails.
  return channel ? channel->WriteCapture(buffer, length) : static_cast<int>(length);
}

void CTelephoneBoard::StartEvents() {
  // A second Initialize must not start another thread, since two would compete for the same
  // events.
  if (m_eventsStarted) return;
  m_eventsStarted = true;
  // Process-wide: runs until the wait fails.
  std::thread([this] { RunEvents(); }).detach();
}

void CTelephoneBoard::RunEvents() {
  const BoardEntries& board = Board();
  // -1 waits without a time limit. The three calls below describe the event just received, so its
  // channel handles it on this thread before the next wait; a slow handler delays the events of
  // all channels.
  while (board.sr_waitevt(-1) != -1) {
    const long handle = board.sr_getevtdev();
    const long type = board.sr_getevttype();
    const void* data = board.sr_getevtdatap();
    if (CTelephoneChannel* channel = OwnerOf(static_cast<int>(handle), "event")) channel->HandleEvent(type, data);
  }
  TracePrint("sr_waitevt: %s", board.ATDV_ERRMSGP(SRL_DEVICE));
}

}  // namespace orun
