// The entry points of the simulated board libraries. Every call is logged
// with its arguments and result for the control socket's dump.
#include <cstring>

#include "tools/boardsim/board/SimBoard.h"

using orun::boardsim::SimBoard;
using orun::boardsim::SimDevice;

namespace {

// Stands in for the voice board library: each entry point takes the board's lock, finds the device
// by handle, changes or reads its state and logs the call with its result. Asynchronous calls post
// events that sr_waitevt hands to the program, and the sr_getevt functions then describe the event
// taken last. Calls that start or stop audio do so outside the lock, because the thread methods
// take it themselves. Failures leave a code or text for ATDV_LASTERR and ATDV_ERRMSGP; this
// constant is the code for a bad handle or a missing pointer.
constexpr long kBadHandle = 2;

SimBoard& Sim() { return SimBoard::Instance(); }

// Handles from 1 up, the lowest free one first.
int NewHandle(SimBoard& sim) {
  // With 1, 2 and 3 open and 2 closed again, the next device gets 2.
  int handle = 1;
  while (sim.devices.count(handle)) ++handle;
  return handle;
}

int ValueOf(const void* value) {
  int v = 0;
  // Copied as an int whatever the parameter, so a non-null pointer must lead to at least that many
  // bytes. Null counts as 0.
  if (value) std::memcpy(&v, value, sizeof v);
  return v;
}

// An entry point that only checks its handle and logs.
int Plain(const char* name, int handle) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("%s(%d) = %d", name, handle, result);
  return result;
}

// An attribute of a channel, logged as read.
template <typename Field>
long Attribute(const char* name, int handle, Field field) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  // An unknown handle reads as -1 and, unlike Plain, leaves the error texts as they were.
  const long value = device ? field(*device) : -1;
  sim.Log("%s(%d) = %ld", name, handle, value);
  return value;
}

// Runs when the library is loaded, so commands can arrive before the program has opened a device.
__attribute__((constructor)) void StartControl() { orun::boardsim::StartControlServer(); }

}  // namespace

extern "C" {

int SRLGetSubDevicesOnVirtualBoard(int board, unsigned* count, void* buffer) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(board);
  int result = 0;
  // Three refusals share one error: no such handle, a handle of a channel instead of a board, and
  // no place for the count.
  if (!device || !device->isBoard || !count) {
    result = sim.Fail(board, kBadHandle, "Invalid device handle");
  } else if (sim.boards[static_cast<std::size_t>(device->boardIndex)].failsRead) {
    // The code is returned directly, because Fail would give -1; Fail is called only to record the
    // error.
    result = 4;
    sim.Fail(board, 4, "Sub-devices unreadable");
  } else {
    const auto have = static_cast<unsigned>(sim.boards[static_cast<std::size_t>(device->boardIndex)].subDevices);
    // Lets a caller ask for the size first. A null buffer, or a count of 2 for 4 sub-devices, gets
    // ESR_INSUFFICIENT_BUFFER and the count set to 4, and a second call with enough room gets the
    // names.
    if (!buffer || *count < have) {
      result = ESR_INSUFFICIENT_BUFFER;
    } else {
      for (unsigned j = 0; j < have; ++j) {
        // Names lie in slots of fixed size, so the buffer needs count x kSubDeviceNameBytes bytes.
        char* name = static_cast<char*>(buffer) + j * kSubDeviceNameBytes;
        std::memset(name, 0, kSubDeviceNameBytes);
        const std::string text = sim.SubDeviceName(device->boardIndex + 1, static_cast<int>(j));
        // One byte less than the slot, so the zero from memset stays as terminator.
        std::memcpy(name, text.c_str(), std::min<std::size_t>(text.size(), kSubDeviceNameBytes - 1));
      }
    }
    *count = have;
  }
  sim.Log("SRLGetSubDevicesOnVirtualBoard(%d, %u, %s) = %d", board, count ? *count : 0, buffer ? "buffer" : "null", result);
  return result;
}

int sr_getboardcnt(const char* boardClass, int* count) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const std::string name = boardClass ? boardClass : "";
  // Any other class, and a null name, counts 0 boards and still succeeds.
  int value = name == "Voice" ? static_cast<int>(sim.boards.size()) : name == "DTI" ? sim.digitalBoards : 0;
  if (count) *count = value;
  sim.Log("sr_getboardcnt(%s) = 0, count %d", name.c_str(), value);
  return 0;
}

int sr_waitevt(long timeout) {
  SimBoard& sim = Sim();
  // A unique_lock, because waiting has to release the lock while control commands and other calls
  // post events.
  std::unique_lock guard(sim.lock);
  for (;;) {
    std::chrono::steady_clock::time_point next;
    // Due events are moved over first on each turn, so a delayed event is found both on entry and
    // after a timed wake. The loop also covers wakes without cause.
    const bool waiting = sim.TakeDueEvents(next);
    // A requested failure goes before events still in the queue.
    if (sim.waitFails || !sim.events.empty()) break;
    // With a delayed event outstanding the sleep ends at its due time; otherwise only a
    // notification ends it. The timeout argument is logged and does not shorten the wait.
    if (waiting) sim.eventReady.wait_until(guard, next);
    else sim.eventReady.wait(guard);
  }
  if (sim.waitFails) {
    sim.Log("sr_waitevt(%ld) = -1", timeout);
    return -1;
  }
  // Kept after leaving the queue, since the program asks for its type, device and data in separate
  // calls.
  sim.current = sim.events.front();
  sim.events.pop_front();
  sim.Log("sr_waitevt(%ld) = 0, device %ld, type %ld, data %u", timeout, sim.current.handle, sim.current.type,
          sim.current.data[0]);
  return 0;
}

// The event data, device and type: of the event the one event thread took last.
void* sr_getevtdatap(void) { return Sim().current.data; }
// These read without the lock, so they belong to the thread that called sr_waitevt, before it
// waits again.
long sr_getevttype(void) { return Sim().current.type; }
long sr_getevtdev(void) { return Sim().current.handle; }

const char* ATDV_ERRMSGP(int handle) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  // Stable storage: the text lives as long as the device or the library.
  return device ? device->errorText.c_str() : sim.libraryError.c_str();
}

long ATDV_LASTERR(int handle) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  return device ? device->lastError : 0;
}

int dx_open(const char* name, int flags) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const std::string text = name ? name : "";
  int result = -1;
  // Built before the name is checked; if no handle is given, it is dropped on return.
  auto device = std::make_unique<SimDevice>();
  device->name = text;
  int board = 0;
  int channel = 0;
  // Two numbers mean a channel, one a board. "dxxxB1C9" on a board of 4 matches here and is
  // refused; it does not fall through and open board 1. A channel can be open once, while a board
  // may be opened again under another handle.
  if (std::sscanf(text.c_str(), "dxxxB%dC%d", &board, &channel) == 2) {
    if (board >= 1 && board <= static_cast<int>(sim.boards.size()) && channel >= 1 &&
        channel <= sim.boards[static_cast<std::size_t>(board - 1)].subDevices && !sim.FindByName(text)) {
      result = NewHandle(sim);
    }
  } else if (std::sscanf(text.c_str(), "dxxxB%d", &board) == 1 && board >= 1 &&
             board <= static_cast<int>(sim.boards.size()) && !sim.boards[static_cast<std::size_t>(board - 1)].failsOpen) {
    device->isBoard = true;
    // Names count boards from 1, the list from 0.
    device->boardIndex = board - 1;
    result = NewHandle(sim);
  }
  if (result != -1) sim.devices[result] = std::move(device);
  else sim.libraryError = "No such device";
  sim.Log("dx_open(%s, %d) = %d", text.c_str(), flags, result);
  return result;
}

int dx_close(int handle) {
  SimBoard& sim = Sim();
  // Both threads hold a plain pointer to the device, so they must have ended before it is erased.
  // They are stopped before the lock is taken because stopping takes it too.
  sim.StopPlay(handle);
  sim.StopFeed(handle);
  std::lock_guard guard(sim.lock);
  // erase returns the number removed, so an unknown or already closed handle gives -1.
  const int result = sim.devices.erase(handle) ? 0 : -1;
  sim.Log("dx_close(%d) = %d", handle, result);
  return result;
}

int dx_setuio(DX_UIO uio) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  // A play thread copies these functions when it starts, so a change applies to the next play and
  // not to a running one.
  sim.uio = uio;
  sim.Log("dx_setuio(%s, %s, %s) = 0", uio.u_read ? "read" : "null", uio.u_write ? "write" : "null",
          uio.u_seek ? "seek" : "null");
  return 0;
}

int dx_setchxfercnt(int handle, int code) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("dx_setchxfercnt(%d, %d) = %d", handle, code, result);
  return result;
}

int dx_getctinfo(int handle, CT_DEVINFO* info) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  // A null info pointer is reported as a bad handle too, and the structure is then left unwritten.
  int result = sim.Find(handle) && info ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  if (result == 0) {
    *info = CT_DEVINFO{};
    info->ct_nettype = 1;  // analog loop start
    info->ct_devmode = 2;
  }
  sim.Log("dx_getctinfo(%d) = %d", handle, result);
  return result;
}

int dx_setevtmsk(int handle, unsigned mask) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  // The mask is logged but filters nothing: a ring command posts its event whatever was set here.
  sim.Log("dx_setevtmsk(%d, 0x%x) = %d", handle, mask, result);
  return result;
}

int dx_setparm(int handle, unsigned long parameter, void* value) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  const int v = ValueOf(value);
  const int result = device ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  if (device && parameter == DXCH_CALLID) device->callerIdParameter = v;
  // Kept by channel name and not in the device, so the value outlives a close and the jack command
  // sees the same one.
  if (device && parameter == DXCH_AUDIO_JACK) sim.audioJackParameters[device->name] = v;
  sim.Log("dx_setparm(%d, 0x%lx, %d) = %d", handle, parameter, v, result);
  return result;
}

int dx_setsvmt(int handle, unsigned short tableType, void* table, unsigned short flags) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("dx_setsvmt(%d, %u, %s, %u) = %d", handle, tableType, table ? "table" : "null", flags, result);
  return result;
}

int dx_getparm(int handle, unsigned long parameter, void* value) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  // A parameter other than the two below reads as 0 and succeeds.
  int v = 0;
  if (device && parameter == DXCH_CALLID) v = device->callerIdParameter;
  // Indexing creates the entry with 0 when neither dx_setparm nor the jack command has set one.
  if (device && parameter == DXCH_AUDIO_JACK) v = sim.audioJackParameters[device->name];
  const int result = device && value ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  if (result == 0) std::memcpy(value, &v, sizeof v);
  sim.Log("dx_getparm(%d, 0x%lx) = %d, value %d", handle, parameter, result, v);
  return result;
}

int dx_clrdigbuf(int handle) { return Plain("dx_clrdigbuf", handle); }

// Checks and logs under the lock, then starts the audio after releasing it, since StartPlay locks
// again. A missing table is refused like a bad handle, but the log line is still written, which is
// why each pointer is tested there.
int dx_playiottdata(int handle, DX_IOTT* iott, DV_TPT* tpt, DX_XPB* format, unsigned short mode) {
  SimBoard& sim = Sim();
  int result;
  {
    std::lock_guard guard(sim.lock);
    result = sim.Find(handle) && iott && tpt && format ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
    sim.Log("dx_playiottdata(%d, {type %u, handle %d, offset %ld, length %ld}, {type %u, term %u, length %u, flags %u, "
            "data %u}, {format %u, data %u, rate 0x%lx, bits %u}, 0x%x) = %d",
            handle, iott ? iott->io_type : 0, iott ? iott->io_fhandle : 0, iott ? iott->io_offset : 0,
            iott ? iott->io_length : 0, tpt ? tpt->tp_type : 0, tpt ? tpt->tp_termno : 0, tpt ? tpt->tp_length : 0,
            tpt ? tpt->tp_flags : 0, tpt ? tpt->tp_data : 0, format ? format->wFileFormat : 0,
            format ? format->wDataFormat : 0, format ? format->nSamplesPerSec : 0, format ? format->wBitsPerSample : 0,
            mode, result);
  }
  // The play belongs to the device numbered io_fhandle, and that number is passed to u_read.
  // dx_stopch stops by its own handle, so both must be the same for a stop to reach the play. iott
  // cannot be null here because result is 0.
  if (result == 0) sim.StartPlay(iott->io_fhandle);
  return result;
}

int dx_stopch(int handle, unsigned short mode) {
  SimBoard& sim = Sim();
  // Joins the play thread, so the call waits for a u_read in progress and must not be made from
  // inside one.
  sim.StopPlay(handle);
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("dx_stopch(%d, 0x%x) = %d", handle, mode, result);
  return result;
}

int dx_sethook(int handle, int state, unsigned short mode) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  const int result = device ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  // Checked before anything changes: a failed call leaves the hook as it was and posts no event. A
  // null device is accepted and never fails this way.
  if (sim.TakeFailure(device, "dx_sethook")) {
    sim.Log("dx_sethook(%d, %d, 0x%x) = -1", handle, state, mode);
    return -1;
  }
  if (device) {
    device->hook = state ? 1 : 0;
    // Only an asynchronous call gets an event. ATDX_HOOKST shows the new state at once, while the
    // event may come later: after "hookdelay CHANNEL 500" it follows half a second behind, with
    // the new state as its data.
    if (mode & EV_ASYNC) sim.PostAfter(device->hookDelayMs, handle, TDX_SETHOOK, static_cast<std::uint16_t>(device->hook));
  }
  sim.Log("dx_sethook(%d, %d, 0x%x) = %d", handle, state, mode, result);
  return result;
}

void dx_clrcap(DX_CAP* cap) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  if (cap) std::memset(cap, 0, sizeof *cap);
  sim.Log("dx_clrcap()");
}

// Like dx_chgdur and dx_chgrepcnt below, it belongs to no device: the values are logged for a test
// to check, and the result is 0.
int dx_chgfreq(int tone, int frequency1, int deviation1, int frequency2, int deviation2) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  sim.Log("dx_chgfreq(%d, %d, %d, %d, %d) = 0", tone, frequency1, deviation1, frequency2, deviation2);
  return 0;
}

int dx_chgdur(int tone, int onTime, int onDeviation, int offTime, int offDeviation) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  sim.Log("dx_chgdur(%d, %d, %d, %d, %d) = 0", tone, onTime, onDeviation, offTime, offDeviation);
  return 0;
}

int dx_chgrepcnt(int tone, int repetitions) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  sim.Log("dx_chgrepcnt(%d, %d) = 0", tone, repetitions);
  return 0;
}

int dx_deltones(int handle) { return Plain("dx_deltones", handle); }
int dx_initcallp(int handle) { return Plain("dx_initcallp", handle); }

int dx_dial(int handle, const char* digits, DX_CAP* cap, unsigned short mode) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  const int result = device && digits ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  std::string values;
  if (cap) {
    // Five 16-bit values are picked from the block for the log by byte offset, copied so that
    // alignment does not matter.
    for (int offset : {96, 98, 100, 108, 42}) {
      std::uint16_t v;
      std::memcpy(&v, cap->bytes + offset, sizeof v);
      values += " " + std::to_string(v);
    }
  }
  if (device) {
    // With call-progress analysis the result waits for the control socket.
    if (mode & DX_CALLP) device->dialAwaitingProgress = true;
    else if (mode & EV_ASYNC) sim.Post(handle, TDX_DIAL);
  }
  sim.Log("dx_dial(%d, %s, cap%s, 0x%x) = %d", handle, digits ? digits : "", cap ? values.c_str() : " null", mode, result);
  return result;
}

int dx_fileopen(const char* path, int flags) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  // No file is ever opened; the call is logged and refused.
  sim.Log("dx_fileopen(%s, %d) = -1", path ? path : "", flags);
  return -1;
}

int dx_fileclose(int handle) { return Plain("dx_fileclose", handle); }

int dx_setdigtyp(int handle, unsigned short types) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("dx_setdigtyp(%d, %u) = %d", handle, types, result);
  return result;
}

int dx_gtcallid(int handle, unsigned char* buffer) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  int result = -1;
  if (!device || !buffer) {
    sim.Fail(handle, kBadHandle, "Invalid device handle");
  } else if (device->callerIdFailure >= 0) {
    // The code from ringfail becomes the last error: after "ringfail CHANNEL 128" this returns -1
    // and ATDV_LASTERR gives 128. A later ring command sets it back to -1.
    sim.Fail(handle, device->callerIdFailure, "Caller ID not available");
  } else {
    // The board's own field: at most 80 bytes, terminated.
    const std::size_t n = std::min<std::size_t>(device->callerNumber.size(), 80);
    // The buffer needs 81 bytes for the longest number and its null. No number at all gives an
    // empty string and still succeeds.
    std::memcpy(buffer, device->callerNumber.data(), n);
    buffer[n] = 0;
    result = 0;
  }
  sim.Log("dx_gtcallid(%d) = %d", handle, result);
  return result;
}

int dx_getfeaturelist(int handle, FEATURE_TABLE* table) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) && table ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  // Zeroed, so the program sees a board that reports no features.
  if (result == 0) *table = FEATURE_TABLE{};
  sim.Log("dx_getfeaturelist(%d) = %d", handle, result);
  return result;
}

long ATDX_HOOKST(int handle) { return Attribute("ATDX_HOOKST", handle, [](SimDevice& d) { return long{d.hook}; }); }
long ATDX_CPTERM(int handle) { return Attribute("ATDX_CPTERM", handle, [](SimDevice& d) { return d.cpTerm; }); }
long ATDX_CONNTYPE(int handle) { return Attribute("ATDX_CONNTYPE", handle, [](SimDevice& d) { return d.connType; }); }
// 2 while a play is running and 1 otherwise, whatever a feed is doing.
long ATDX_STATE(int handle) { return Attribute("ATDX_STATE", handle, [](SimDevice& d) { return d.playing ? 2L : 1L; }); }
long ATDX_TERMMSK(int handle) { return Attribute("ATDX_TERMMSK", handle, [](SimDevice& d) { return d.termMask; }); }

int ec_setparm(int handle, unsigned long parameter, void* value) {
  SimBoard& sim = Sim();
  std::lock_guard guard(sim.lock);
  SimDevice* device = sim.Find(handle);
  // The handle is checked first, then a failure asked for by failcall, which this call uses up.
  // The value itself is only logged.
  const int result = !device ? sim.Fail(handle, kBadHandle, "Invalid device handle")
                     : sim.TakeFailure(device, "ec_setparm") ? -1 : 0;
  sim.Log("ec_setparm(%d, 0x%lx, %d) = %d", handle, parameter, ValueOf(value), result);
  return result;
}

int ec_stream(int handle, DV_TPT* tpt, DX_XPB* format, EcStreamCallback callback, unsigned short mode) {
  SimBoard& sim = Sim();
  int result;
  {
    std::lock_guard guard(sim.lock);
    SimDevice* device = sim.Find(handle);
    result = device && tpt && format && callback ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
    if (result == 0) {
      device->streamCallback = callback;
      // Set before StartFeed, which does nothing for a device that is not streaming; the callback
      // is stored first because the feed thread is given a copy of it.
      device->streaming = true;
    }
    sim.Log("ec_stream(%d, {type %u, term %u, length %u, flags %u, data %u}, {format %u, data %u, rate 0x%lx, bits %u}, "
            "callback, 0x%x) = %d",
            handle, tpt ? tpt->tp_type : 0, tpt ? tpt->tp_termno : 0, tpt ? tpt->tp_length : 0, tpt ? tpt->tp_flags : 0,
            tpt ? tpt->tp_data : 0, format ? format->wFileFormat : 0, format ? format->wDataFormat : 0,
            format ? format->nSamplesPerSec : 0, format ? format->wBitsPerSample : 0, mode, result);
  }
  // Does nothing yet if no file has been named: the feed command then starts the audio later. A
  // stream without a feed is valid and simply stays silent.
  if (result == 0) sim.StartFeed(handle);
  return result;
}

int ec_stopch(int handle, int channelSelect, unsigned short mode) {
  SimBoard& sim = Sim();
  // Ends streaming and joins the feed thread before taking the lock, so the program's callback is
  // no longer running when the stop is logged. The callback must therefore not call this for its
  // own channel.
  sim.StopFeed(handle);
  std::lock_guard guard(sim.lock);
  const int result = sim.Find(handle) ? 0 : sim.Fail(handle, kBadHandle, "Invalid device handle");
  sim.Log("ec_stopch(%d, %d, 0x%x) = %d", handle, channelSelect, mode, result);
  return result;
}

#ifndef ORUN_BOARDSIM_LACKS_ATEC_TERMMSK
// Defining the macro builds the library without this symbol, so a program can be run against a
// board library that lacks it.
long ATEC_TERMMSK(int handle) { return Attribute("ATEC_TERMMSK", handle, [](SimDevice& d) { return d.termMask; }); }
#endif

}  // extern "C"
