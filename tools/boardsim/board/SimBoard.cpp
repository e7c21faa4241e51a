/*
 * Keeps the simulated board's state and runs its audio threads. Entry points and control commands
 * change that state under one lock and queue events, which sr_waitevt takes out again. A play
 * thread pulls audio through the program's read function, and a feed thread pushes a file into its
 * stream callback. The thread methods take the lock themselves, so a caller must not hold it,
 * while the other methods rely on the caller holding it.
 */
#include "tools/boardsim/board/SimBoard.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <chrono>
#include <iterator>

namespace orun::boardsim {

namespace {
constexpr unsigned kChunkBytes = 160;  // 20 ms of 8 kHz 8-bit audio
constexpr auto kChunkTime = std::chrono::milliseconds(20);

// "4,2" boards of 4 and 2 sub-devices; "open" or "read" a board that fails there.
std::vector<SimBoardSpec> BoardsFromEnvironment() {
  const char* text = std::getenv("ORUN_BOARDSIM_BOARDS");
  std::string list = text ? text : "4";
  std::vector<SimBoardSpec> boards;
  std::size_t start = 0;
  // An unset variable gives one board of 4, a variable set to nothing gives no boards. "4,open,2"
  // gives three, the second with no sub-devices and failing to open.
  while (start <= list.size() && !list.empty()) {
    const std::size_t end = list.find(',', start);
    const std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    SimBoardSpec spec;
    if (item == "open") spec.failsOpen = true;
    else if (item == "read") spec.failsRead = true;
    else spec.subDevices = std::atoi(item.c_str());
    boards.push_back(spec);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return boards;
}
}  // namespace

SimBoard& SimBoard::Instance() {
  // Never destroyed: a program's event thread may still wait in sr_waitevt
  // when it exits, and destroying a condition variable with a waiter blocks
  // the exit for ever.
  static SimBoard* const board = new SimBoard;
  return *board;
}

SimBoard::SimBoard() : boards(BoardsFromEnvironment()) {
  if (const char* dti = std::getenv("ORUN_BOARDSIM_DTI")) digitalBoards = std::atoi(dti);
}

void SimBoard::Log(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 511 characters and a null.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  calls.emplace_back(line);
}

void SimBoard::Post(long handle, long type, std::uint16_t word) {
  events.push_back(SimEvent{handle, type, {word, 0}});
  eventReady.notify_all();
}

void SimBoard::PostAfter(int delayMs, long handle, long type, std::uint16_t word) {
  if (delayMs <= 0) return Post(handle, type, word);
  const SimDelayedEvent entry{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
                              SimEvent{handle, type, {word, 0}}};
  // Searching from the back keeps the queue sorted, and equal due times stay in order of arrival:
  // with 10 and 30 waiting, 20 goes between them and a second 30 goes last.
  auto at = delayed.end();
  while (at != delayed.begin() && std::prev(at)->due > entry.due) --at;
  delayed.insert(at, entry);
  // A waiter may be sleeping until a later due time, so it has to wake and work out its deadline
  // again.
  eventReady.notify_all();
}

bool SimBoard::TakeDueEvents(std::chrono::steady_clock::time_point& next) {
  const auto now = std::chrono::steady_clock::now();
  while (!delayed.empty() && delayed.front().due <= now) {
    events.push_back(delayed.front().event);
    delayed.pop_front();
  }
  if (delayed.empty()) return false;
  next = delayed.front().due;
  return true;
}

SimDevice* SimBoard::Find(int handle) {
  auto it = devices.find(handle);
  return it == devices.end() ? nullptr : it->second.get();
}

SimDevice* SimBoard::FindByName(const std::string& name) {
  for (auto& [handle, device] : devices) {
    // Boards are passed over, so only channels can be found by name.
    if (!device->isBoard && device->name == name) return device.get();
  }
  return nullptr;
}

// An error without a device goes to the library's own text, which ATDV_ERRMSGP returns for an
// unknown handle. The fixed -1 lets callers use the call as their result.
int SimBoard::Fail(int handle, long error, const char* text) {
  if (SimDevice* device = Find(handle)) {
    device->lastError = error;
    device->errorText = text;
  } else {
    libraryError = text;
  }
  return -1;
}

bool SimBoard::TakeFailure(SimDevice* device, const char* call) {
  if (!device || device->failingCall != call) return false;
  // Cleared on use, so one failcall command fails one call.
  device->failingCall.clear();
  device->lastError = device->failingError;
  device->errorText = "Simulated failure";
  errno = EIO;
  return true;
}

std::string SimBoard::SubDeviceName(int board, int index) const {
  // Indexes count from 0 and names from 1: board 1, index 0 is dxxxB1C1.
  return "dxxxB" + std::to_string(board) + "C" + std::to_string(index + 1);
}

void SimBoard::StartPlay(int handle) {
  std::lock_guard guard(lock);
  SimDevice* device = Find(handle);
  if (!device || device->playing) return;
  // Set before the thread exists, or its loop could find false and end at once.
  device->playing = true;
  const int ioHandle = handle;
  device->playThread = std::thread([this, device, ioHandle] {
    std::string path;
    DX_UIO functions;
    {
      // Path and functions are copied under the lock, then u_read runs without it, so the program
      // may call entry points from inside.
      std::lock_guard inner(lock);
      path = device->recordPath;
      functions = uio;
    }
    std::ofstream out;
    if (!path.empty()) out.open(path, std::ios::binary | std::ios::app);
    char chunk[kChunkBytes];
    auto next = std::chrono::steady_clock::now();
    while (device->playing) {
      if (!functions.u_read) break;
      const int got = functions.u_read(ioHandle, chunk, kChunkBytes);
      if (got > 0 && out) out.write(chunk, got).flush();
      // Advancing a fixed deadline keeps the average rate at 20 ms a chunk, however long a read or
      // write takes.
      next += kChunkTime;
      std::this_thread::sleep_until(next);
    }
  });
}

void SimBoard::StopPlay(int handle) {
  std::thread thread;
  {
    std::lock_guard guard(lock);
    SimDevice* device = Find(handle);
    if (!device) return;
    device->playing = false;
    // Moved out under the lock but joined after it: a play thread that is just starting needs the
    // lock, and joining while holding it would deadlock.
    thread = std::move(device->playThread);
  }
  if (thread.joinable()) thread.join();
}

void SimBoard::StartFeed(int handle) {
  std::lock_guard guard(lock);
  SimDevice* device = Find(handle);
  // A feed needs both an open stream and a file, so ec_stream and the feed command both call this
  // and the later one starts it. A thread that reached the end of its file still counts as
  // joinable until StopFeed.
  if (!device || !device->streaming || device->feedPath.empty() || device->feedThread.joinable()) return;
  const std::string path = device->feedPath;
  const EcStreamCallback callback = device->streamCallback;
  device->feedThread = std::thread([device, handle, path, callback] {
    std::ifstream in(path, std::ios::binary);
    char chunk[kChunkBytes];
    auto next = std::chrono::steady_clock::now();
    // In real time: one chunk per chunk time, on absolute deadlines.
    while (device->streaming && in) {
      // The last read may be short: 400 bytes arrive as 160, 160 and 80.
      in.read(chunk, kChunkBytes);
      const auto got = static_cast<unsigned>(in.gcount());
      if (got == 0) break;
      next += kChunkTime;
      std::this_thread::sleep_until(next);
      if (callback) callback(handle, chunk, got);
    }
  });
}

void SimBoard::StopFeed(int handle) {
  std::thread thread;
  {
    std::lock_guard guard(lock);
    SimDevice* device = Find(handle);
    if (!device) return;
    device->streaming = false;
    thread = std::move(device->feedThread);
  }
  // Waits for a callback in progress, so the callback itself must not lead here.
  if (thread.joinable()) thread.join();
}

}  // namespace orun::boardsim
