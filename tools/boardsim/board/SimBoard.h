#pragma once
// The simulated voice board's state: devices, the event queue, the call log
// and the audio threads. One per process (the three library names are one
// library), guarded by one lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <memory>

#include "platform/BoardEntryPoints.h"

namespace orun::boardsim {

struct SimBoardSpec {
  int subDevices = 0;
  bool failsOpen = false;
  bool failsRead = false;
};

struct SimDevice {
  std::string name;
  bool isBoard = false;
  int boardIndex = 0;
  int hook = 0;
  long lastError = 0;
  std::string errorText;
  int callerIdParameter = 0;
  long cpTerm = 0;
  long connType = 0;
  long termMask = 0;
  bool dialAwaitingProgress = false;
  std::string failingCall;  // the next call of this entry point fails
  long failingError = 0;
  std::string callerNumber;
  long callerIdFailure = -1;  // -1: the number is given
  int hookDelayMs = 0;         // a hook change's event comes this much later
  std::string feedPath;
  std::string recordPath;
  EcStreamCallback streamCallback = nullptr;
  std::atomic<bool> playing{false};
  std::atomic<bool> streaming{false};
  std::thread playThread;
  std::thread feedThread;
};

struct SimEvent {
  long handle;
  long type;
  std::uint16_t data[2];
};

struct SimDelayedEvent {
  std::chrono::steady_clock::time_point due;
  SimEvent event;
};

class SimBoard {
 public:
  static SimBoard& Instance();

  std::mutex lock;
  std::condition_variable eventReady;
  std::vector<SimBoardSpec> boards;
  int digitalBoards = 0;
  // By channel name: set before or after the channel opens.
  std::map<std::string, int> audioJackParameters;
  std::map<int, std::unique_ptr<SimDevice>> devices;
  std::deque<SimEvent> events;
  std::deque<SimDelayedEvent> delayed;  // by due time
  SimEvent current{};
  bool waitFails = false;
  std::string libraryError;
  DX_UIO uio{};
  std::vector<std::string> calls;

  // Under lock.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Post(long handle, long type, std::uint16_t word = 0);
  void PostAfter(int delayMs, long handle, long type, std::uint16_t word = 0);
  // Moves the delayed events that are due to the queue; false when none is
  // left waiting, else the next one's due time in next.
  bool TakeDueEvents(std::chrono::steady_clock::time_point& next);
  SimDevice* Find(int handle);
  SimDevice* FindByName(const std::string& name);
  int Fail(int handle, long error, const char* text);
  // True (the device's error set) when the control socket asked this call to fail.
  bool TakeFailure(SimDevice* device, const char* call);
  std::string SubDeviceName(int board, int index) const;

  // Without lock: start or stop a device's audio threads.
  void StartPlay(int handle);
  void StopPlay(int handle);
  void StartFeed(int handle);
  void StopFeed(int handle);

 private:
  SimBoard();
};

// One control command; the reply's lines.
std::string RunControlCommand(const std::string& line);
// Listens on ControlSocketPath() for the rest of the process.
void StartControlServer();

}  // namespace orun::boardsim
