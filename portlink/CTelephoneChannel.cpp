/*
 * Runs one voice channel by requesting hook changes, dialing and streaming asynchronously and
 * letting the board's events, fed into HandleEvent, move the line state on. An outgoing call goes
 * from Dial through OffHook to the TDX_SETHOOK event, then DialNow, and TDX_CALLP reports the
 * result. An incoming call starts with a ring event, which stores the caller's number and either
 * answers or shows ringing; the hook event then starts both audio directions. Operations and
 * events take m_lock, which is not recursive, so the private helpers expect it held and must not
 * call the locking methods. ReadPlayback and WriteCapture take no channel lock.
 */
#include "portlink/CTelephoneChannel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/log/Trace.h"
#include "common/net/CPacketRingBuffer.h"
#include "portlink/BoardLibraries.h"
#include "portlink/CTelephoneBoard.h"

namespace orun {

namespace {

// The field order matters, because kTones fills it by position and DialNow spreads each row over
// three calls. The row for 253 becomes dx_chgfreq(253, 500, 200, 0, 0), dx_chgdur(253, 55, 40, 55,
// 40) and dx_chgrepcnt(253, 4).
struct CallProgressTone {
  int id, frequency1, deviation1, frequency2, deviation2, onTime, onDeviation, offTime, offDeviation, repetitions;
};
constexpr CallProgressTone kTones[] = {
    {250, 400, 125, 400, 125, 0, 0, 0, 0, 0},      {251, 402, 125, 402, 125, 0, 0, 0, 0, 0},
    {252, 401, 125, 401, 125, 0, 0, 0, 0, 0},      {253, 500, 200, 0, 0, 55, 40, 55, 40, 4},
    {255, 500, 200, 500, 200, 55, 40, 55, 40, 4},  {254, 450, 150, 0, 0, 130, 105, 580, 415, 0},
    {256, 450, 150, 450, 150, 130, 105, 580, 415, 0}, {258, 2150, 150, 0, 0, 25, -25, 0, 0, 0},
    {259, 1100, 50, 0, 0, 25, -25, 0, 0, 0},
};
// Call-progress values and the byte offsets of their 16-bit fields.
constexpr struct { int offset; std::uint16_t value; } kCallProgressValues[] = {
    {96, 100}, {98, 300}, {100, 10}, {108, 3000}, {42, 4}};

constexpr std::uint8_t kLineSilenceFill = 0x7F;
constexpr unsigned kEventMask = 0x81051;
constexpr unsigned short kVolumeTable = 2;
constexpr unsigned short kVolumeFlags = 32;
// A channel of this network type is opened without the setup in Open, so its callerIdState stays
// -1 and HandleRinging reads no caller ID for it.
constexpr std::uint8_t kNetworkTypeSkipSetup = 5;

// The same for both directions.
DV_TPT StreamTermination() { return DV_TPT{1, 4, 1, 11, 0, nullptr}; }
DX_XPB StreamFormat() { return DX_XPB{1, 8, 0x40, 8}; }

// Compares the whole mask, not single bits: 32 gives "MAXTIME.", while 33 gives "Unknown.".
const char* TerminationText(long mask) {
  switch (mask) {
    case 0: return "Normal Termination";
    case 1: return "MAXDTMF.";
    case 2: return "MAXSIL.";
    case 4: return "MAXNOSIL.";
    case 8: return "LCOFF.";
    case 32: return "MAXTIME.";
    case 256: return "USER STOP.";
    case 512: return "END OF DATA.";
    case 0x8000: return "BARGEIN.";
    case 0x80000: return "ERROR.";
    default: return "Unknown.";
  }
}

const char* ConnectionText(long type) {
  switch (type) {
    case 1: return "Connection due to cadence break.";
    case 2: return "Connection due to loop current drop.";
    case 3: return "Connection due to Positive Voice Detection.";
    case 4: return "Connection due to Positive Answering Machine Detection";
    default: return nullptr;
  }
}

// Null tells HandleCallProgress to trace the bare code instead. CR_CNCT is handled there before
// this is asked.
const char* CallProgressText(long result) {
  switch (result) {
    case CR_BUSY: return "LineBusy.";
    case CR_NOANS: return "No answer.";
    case CR_NORB: return "No ringback detected.";
    case CR_CEPT: return "Operator Intercept.";
    case CR_STOPD: return "User abort.";
    case CR_NODIALTONE: return "No dialtone detected.";
    case CR_FAXTONE: return "FAX tone detected.";
    case CR_ERROR: return "Error condition.";
    default: return nullptr;
  }
}

// Copies the bytes, so the event data needs no particular alignment. Null data yields 0, which
// HandleHookChange takes as on-hook.
std::uint16_t FirstWord(const void* data) {
  std::uint16_t word = 0;
  if (data) std::memcpy(&word, data, sizeof word);
  return word;
}

}  // namespace

// The precision stops the read after kSubDeviceNameBytes, so the source needs no terminator within
// that length; snprintf cuts the result to kNameChars and terminates it.
void CTelephoneChannel::Assign(const char* subDeviceName) {
  std::snprintf(m_deviceName, sizeof m_deviceName, "%.*s", static_cast<int>(kSubDeviceNameBytes), subDeviceName);
  m_inUse = true;
}

// Call this straight after the failing call, because it reads the handle's last error. For
// EDX_SYSTEM the cause is in errno, so the number is traced in place of the library's text.
void CTelephoneChannel::ReportFailure(const char* step) {
  const int handle = m_handle.load();
  if (Board().ATDV_LASTERR(handle) == EDX_SYSTEM) {
    TracePrint("ERROR: %s ... Code %d", m_deviceName, errno);
  } else {
    const char* text = Board().ATDV_ERRMSGP(handle);
    TracePrint("ERROR: %s %s %s", m_deviceName, step, text ? text : "");
  }
}

// Returns 0, or -1 when dx_open or dx_getctinfo fails; other setup failures are only traced and
// the channel still opens. The lock is held throughout, so an event for the new handle waits in
// HandleEvent until the setup is done. The ring count is read here, so it must be set beforehand.
int CTelephoneChannel::Open() {
  std::lock_guard lock(m_lock);
  const BoardEntries& board = Board();
  const int handle = board.dx_open(m_deviceName, 0);
  if (handle == -1) {
    TracePrint("dx_open failed");
    return -1;
  }
  m_handle = handle;
  m_info = ChannelInfo{};
  // A fresh device is on-hook: the hook event of the last close may have
  // come after its handle left the table.
  m_offHook = false;
  m_answeredByItself = false;
  m_callerIdPresent = false;
  m_dialPending = false;
  // If this stayed true from an earlier session, StartStreamingToBoard would return at once and
  // the new handle would get no playback.
  m_streamingToBoard = false;
  CTelephoneBoard::Instance().EnterHandle(handle, this);
  if (board.dx_setchxfercnt(handle, 5) == -1) ReportFailure("Setting bulk queue buffer size");
  CT_DEVINFO info = {};
  if (board.dx_getctinfo(handle, &info) == -1) {
    TracePrint("dx_getctinfo failed");
    // Nothing else may reach a handle the device session never closes.
    CTelephoneBoard::Instance().EnterHandle(handle, nullptr);
    board.dx_close(handle);
    // With -1 here, later calls of Dial, HangUp and Close return without touching the library.
    m_handle = -1;
    return -1;
  }
  if (info.ct_nettype != kNetworkTypeSkipSetup) {
    if (CTelephoneBoard::Instance().GetDigitalBoardCount() > 0 && info.ct_devmode <= 2) {
      // The answer decides who controls the hook: once a timeslot is associated, OffHook, OnHook
      // and DialNow issue no dx_sethook, and the event mask and ring count below are not set. The
      // question is asked with m_lock held.
      m_info.timeslotAssociated = CTelephoneBoard::Instance().AskTimeslot(
          "This channel appears to have a digital network frontend\n"
          "Do you wish to associate a network timeslot with the voice channel?",
          "A digital network board has been detected");
    }
    TracePrint("%s Device Opened", m_deviceName);
    if (!m_info.timeslotAssociated) {
      if (board.dx_setevtmsk(handle, kEventMask) == -1) ReportFailure("Set Event Mask");
      int rings = m_ringCount;
      if (board.dx_setparm(handle, DXCH_RINGCNT, &rings) == -1) ReportFailure("Set Ring Count");
    }
    if (board.dx_setsvmt(handle, kVolumeTable, nullptr, kVolumeFlags) == -1) ReportFailure("Set Volume Table");
    int value = 0;
    // callerIdState ends as -1 when the parameter cannot be read, 0 when turning it on fails, and
    // 1 when it is on. Only 1 makes HandleRinging fetch a number.
    if (board.dx_getparm(handle, DXCH_CALLID, &value) == -1) {
      m_info.callerIdState = -1;
    } else if (value == 0) {
      int on = 1;
      m_info.callerIdState = board.dx_setparm(handle, DXCH_CALLID, &on) == -1 ? 0 : 1;
    } else {
      m_info.callerIdState = 1;
    }
    value = 0;
    // Only 1 blocks hook changes in OffHook and OnHook; a jack state that cannot be read (-1) does
    // not.
    m_info.audioJackState = board.dx_getparm(handle, DXCH_AUDIO_JACK, &value) == -1 ? -1 : (value ? 1 : 0);
  }
  m_info.ringSeen = 0;
  return 0;
}

void CTelephoneChannel::Close() {
  // Runs before the lock below is taken, because HangUp locks m_lock itself.
  HangUp();
  std::lock_guard lock(m_lock);
  // The exchange makes a second Close do nothing. The handle leaves the board's table before
  // dx_close, so a closed handle is never looked up as this channel.
  const int handle = m_handle.exchange(-1);
  if (handle == -1) return;
  CTelephoneBoard::Instance().EnterHandle(handle, nullptr);
  Board().dx_close(handle);
}

// True means the request was accepted or the line was already off-hook. m_offHook itself changes
// later, with the TDX_SETHOOK event.
bool CTelephoneChannel::Answer() {
  std::lock_guard lock(m_lock);
  if (m_offHook) return true;
  return OffHook();
}

void CTelephoneChannel::HangUp() {
  std::lock_guard lock(m_lock);
  if (!m_offHook || m_handle == -1) return;
  StopStreamingToBoard();
  OnHook();
}

bool CTelephoneChannel::OffHook() {
  if (m_info.audioJackState == 1) {
    TracePrint("Audio Input Jack must be disabled before changing the channel hook state.");
    return false;
  }
  TracePrint("%s: Initiating off-hook ...", m_deviceName);
  // Success here only starts the hook change; HandleHookChange finishes the work when the event
  // arrives.
  if (!m_info.timeslotAssociated && Board().dx_sethook(m_handle, 1, EV_ASYNC) == -1) {
    ReportFailure("Requesting Offhook...");
    return false;
  }
  return true;
}

bool CTelephoneChannel::OnHook() {
  if (m_info.audioJackState == 1) {
    TracePrint("ERROR: SetHook ... Audio Input Jack must be disabled before changing the channel hook state.");
    return false;
  }
  TracePrint("%s: Initiating on-hook ...", m_deviceName);
  if (m_info.timeslotAssociated) return true;
  if (Board().dx_sethook(m_handle, 0, EV_ASYNC) == -1) {
    ReportFailure("Requesting Onhook ...");
    return false;
  }
  m_callerIdPresent = false;
  return true;
}

// The flag allows one playback at a time, since the hook, dial and call-progress events can each
// ask for it.
void CTelephoneChannel::StartStreamingToBoard() {
  if (m_streamingToBoard) {
    TracePrint("%s: Multiple calls to start streaming to board...", m_deviceName);
    return;
  }
  m_streamingToBoard = true;
  TracePrint("%s: Start streaming to board...", m_deviceName);
  // The entry is a member because the asynchronous play still uses it after this function returns.
  // It carries the channel's own handle, by which the board's read function can find the channel.
  m_playbackEntry = DX_IOTT{static_cast<unsigned short>(kIoTypeUserIo), m_handle, 0, -1, nullptr};
  DV_TPT termination = StreamTermination();
  DX_XPB format = StreamFormat();
  if (Board().dx_playiottdata(m_handle, &m_playbackEntry, &termination, &format, EV_ASYNC) < 0)
    ReportFailure("dx_playiottdata()");
  if (m_playbackRing) m_playbackRing->EnableInput();
}

// When nothing is streaming this only traces, so callers need not check first. After a loop
// current loss, for example, it runs once at that event and again at the on-hook event.
void CTelephoneChannel::StopStreamingToBoard() {
  if (!m_streamingToBoard) {
    TracePrint("%s: Multiple call to stop streaming to board...", m_deviceName);
    return;
  }
  if (m_playbackRing) m_playbackRing->DisableInput();
  m_streamingToBoard = false;
  TracePrint("%s: Stop streaming to board...", m_deviceName);
  Board().dx_stopch(m_handle, 0);
}

// Captured audio arrives at the board's StreamCallback. If one of the parameters cannot be set, no
// stream is started and the failure is only traced, so the call carries on without capture.
void CTelephoneChannel::StartStreamingFromBoard() {
  const BoardEntries& board = Board();
  const int handle = m_handle;
  board.dx_clrdigbuf(handle);
  TracePrint("%s: Start streaming from board...", m_deviceName);
  struct Parameter { unsigned long id; int value; const char* failure; };
  const Parameter parameters[] = {
      {DXCH_BARGEIN, 0, "ERROR: ec_setparm(DXCH_BARGEIN): \"%s\" (0x%02lx)"},
      {ECCH_NLP, 1, "ERROR: ec_setparm(ECCH_NLP): \"%s\" (0x%02lx)"},
      {ECCH_XFERBUFFERSIZE, 1024, "ERROR: ec_setparm(ECCH_XFERBUFFERSIZE): \"%s\" (0x%02lx)"},
  };
  for (const Parameter& parameter : parameters) {
    int value = parameter.value;
    if (board.ec_setparm(handle, parameter.id, &value) == -1) {
      TracePrint(parameter.failure, board.ATDV_ERRMSGP(handle), board.ATDV_LASTERR(handle));
      return;
    }
  }
  DV_TPT termination = StreamTermination();
  DX_XPB format = StreamFormat();
  if (board.ec_stream(handle, &termination, &format, &CTelephoneBoard::StreamCallback, EV_STREAM) == -1)
    TracePrint("ERROR: ec_stream(): \"%s\" (0x%02lx)", board.ATDV_ERRMSGP(handle), board.ATDV_LASTERR(handle));
}

void CTelephoneChannel::StopStreamingFromBoard() {
  TracePrint("%s: Stop streaming from board...", m_deviceName);
  if (Board().ec_stopch(m_handle, 3, EV_ASYNC) == -1) std::printf("Error stopping channels.\n");
}

// Off-hook, the digits go out at once; on-hook, they are kept until the hook event calls DialNow.
void CTelephoneChannel::Dial(const char* digits) {
  std::lock_guard lock(m_lock);
  if (m_handle == -1) return;
  // The board dials ASCII: bytes of other characters are left out.
  int n = 0;
  for (; digits && *digits && n < kDialChars; ++digits) {
    // The limit counts kept characters only. Both bytes of a two-byte UTF-8 character are 0x80 or
    // above, so "12é3" becomes "123".
    if (static_cast<unsigned char>(*digits) < 0x80) m_dialString[n++] = *digits;
  }
  m_dialString[n] = 0;
  if (m_offHook) {
    // Playback makes way for the dialing; TDX_DIAL, or a TDX_CALLP that reports a connection,
    // starts it again. Digits sent during a connected call need no call-progress analysis, so it
    // is used only in the other states.
    StopStreamingToBoard();
    DialNow(m_lineState != kLineConnected);
  } else {
    m_dialPending = true;
    // A refused request must withdraw the pending dial, or the next off-hook, perhaps an answered
    // call, would dial this old number.
    if (!OffHook()) m_dialPending = false;
  }
}

void CTelephoneChannel::DialNow(bool callProgress) {
  const BoardEntries& board = Board();
  const int handle = m_handle;
  // Mode 0 instead of EV_ASYNC waits for the hook change, so the line is off-hook before dialing
  // starts.
  if (!m_info.timeslotAssociated && board.ATDX_HOOKST(handle) == 0 && board.dx_sethook(handle, 1, 0) == -1) {
    TracePrint("Tried to go offhook for dial...");
    ReportFailure("Dialing");
    return;
  }
  int result;
  if (!callProgress) {
    TracePrint("Dialing %s...", m_dialString);
    result = board.dx_dial(handle, m_dialString, nullptr, EV_ASYNC);
  } else {
    DX_CAP cap;
    // Must come before the loop below, which overrides single fields of the cleared block. The
    // pair {96, 100} writes the value 100 into bytes 96 and 97.
    board.dx_clrcap(&cap);
    TracePrint("%s calling %s with PerfectCall", m_deviceName, m_dialString);
    for (const auto& field : kCallProgressValues) std::memcpy(cap.bytes + field.offset, &field.value, 2);
    for (const CallProgressTone& tone : kTones) {
      board.dx_chgfreq(tone.id, tone.frequency1, tone.deviation1, tone.frequency2, tone.deviation2);
      board.dx_chgdur(tone.id, tone.onTime, tone.onDeviation, tone.offTime, tone.offDeviation);
      board.dx_chgrepcnt(tone.id, tone.repetitions);
    }
    // The order counts: the tone definitions are changed first, the channel's old tones are
    // deleted, and dx_initcallp then builds its tones from the new definitions.
    if (board.dx_deltones(handle) == -1) ReportFailure("Dialing");
    if (board.dx_initcallp(handle) == -1) ReportFailure("Initialing Call Progress analysis");
    result = board.dx_dial(handle, m_dialString, &cap, EV_ASYNC | DX_CALLP);
  }
  if (result == -1) ReportFailure("Dialing");
}

// Compares with the state at the last call, so steps in between merge: 0, then 1, then 3 is
// reported once as 0 to 3, and the next call returns false if the state is still 3.
bool CTelephoneChannel::GetLineStateChange(std::int32_t& previous, std::int32_t& current) {
  current = m_lineState.load();
  previous = m_previousLineState.exchange(current);
  return previous != current;
}

void CTelephoneChannel::CopyCallerId(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return;
  // A separate lock lets a reader copy the number without waiting for library calls made under
  // m_lock. The copy is cut to size - 1 characters and terminated.
  std::lock_guard lock(m_callerIdLock);
  std::snprintf(buffer, size, "%s", m_callerId);
}

// Hands back the full length even when the ring has less, since the library may take a short count
// for the end of the data. If 1024 bytes are wanted and 600 arrive, the last 424 are filled with
// kLineSilenceFill.
int CTelephoneChannel::ReadPlayback(char* buffer, unsigned length) {
  std::uint32_t got = length;
  if (m_playbackRing) m_playbackRing->Read(buffer, got);
  else got = 0;
  if (got < length) std::memset(buffer + got, kLineSilenceFill, length - got);
  return static_cast<int>(length);
}

// Reports all bytes as taken even without a ring, so a missing ring does not look like a failed
// write to the library.
int CTelephoneChannel::WriteCapture(const char* buffer, unsigned length) {
  if (m_captureRing) m_captureRing->Write(buffer, length);
  return static_cast<int>(length);
}

void CTelephoneChannel::TraceTermination(const char* text, long mask) {
  TracePrint("%s %s", text, TerminationText(mask));
}

// ringSeen links a ring to the off-hook that follows it. The TDX_CST case leaves it alone because
// HandleRinging sets it there.
void CTelephoneChannel::HandleEvent(long type, const void* data) {
  std::lock_guard lock(m_lock);
  const BoardEntries& board = Board();
  const int handle = m_handle;
  char text[160];
  switch (type) {
    case TDX_PLAY:
      std::snprintf(text, sizeof text, "%s: Event TDX_PLAY ... Playback terminated due to", m_deviceName);
      TraceTermination(text, board.ATDX_TERMMSK(handle));
      m_info.ringSeen = 0;
      break;
    case TDX_RECORD:
      std::snprintf(text, sizeof text, "%s: Event TDX_RECORD ... Record terminated due to", m_deviceName);
      TraceTermination(text, board.ATDX_TERMMSK(handle));
      m_info.ringSeen = 0;
      break;
    case TDX_DIAL:
      TracePrint("Event: TDX_DIAL");
      // A plain dial has finished, so the playback that Dial stopped is resumed.
      StartStreamingToBoard();
      m_info.ringSeen = 0;
      break;
    case TDX_CALLP:
      HandleCallProgress();
      m_info.ringSeen = 0;
      break;
    case TDX_CST:
      HandleCallStatus(FirstWord(data));
      break;
    case TDX_SETHOOK:
      HandleHookChange(FirstWord(data));
      // Cleared only after HandleHookChange has used it to tell an answered call from a line
      // picked up to dial.
      m_info.ringSeen = 0;
      break;
    case TDX_ERROR:
      TracePrint("%s: Event TDX_ERROR ... Error Msg = %s, Lasterror = %ld, state = %ld.", m_deviceName,
                 board.ATDV_ERRMSGP(handle), board.ATDV_LASTERR(handle), board.ATDX_STATE(handle));
      if (board.ec_stopch(handle, 3, EV_ASYNC) == -1) TracePrint("Error stopping channels");
      break;
    case TDX_PLAYTONE:
      TracePrint("Event: TDX_PLAYTONE");
      m_info.ringSeen = 0;
      break;
    case TEC_STREAM:
    case TEC_STREAM_END:
      std::snprintf(text, sizeof text, "%s: Event TEC_STREAM ... Recording terminated due to", m_deviceName);
      TraceTermination(text, board.ATEC_TERMMSK(handle));
      break;
    default:
      TracePrint("%s: Event <Unknown> ... Type: 0x%0lx, Last Error: %ld", m_deviceName, type, board.ATDV_LASTERR(handle));
      break;
  }
}

// Only CR_CNCT changes the line state and starts playback. After any other result, such as busy,
// the line stays off-hook without playback until it is hung up.
void CTelephoneChannel::HandleCallProgress() {
  const BoardEntries& board = Board();
  TracePrint("%s: Event TDX_CALLP ... Call complete:", m_deviceName);
  const long result = board.ATDX_CPTERM(m_handle);
  if (result == CR_CNCT) {
    SetLineState(kLineConnected);
    StartStreamingToBoard();
    if (const char* text = ConnectionText(board.ATDX_CONNTYPE(m_handle))) TracePrint("%s", text);
  } else if (const char* text = CallProgressText(result)) {
    TracePrint("%s", text);
  } else {
    TracePrint("%s returned unknown Progress code: %ld", m_deviceName, result);
  }
}

void CTelephoneChannel::HandleCallStatus(std::uint16_t code) {
  TracePrint("%s: Event TDX_CST ...", m_deviceName);
  switch (code) {
    case DE_RINGS:
      HandleRinging();
      break;
    case DE_RNGOFF:
      TracePrint("%s Ring off", m_deviceName);
      SetLineState(kLineIdle);
      m_callerIdPresent = false;
      break;
    case DE_LCOFF:
    case DE_LCREV:
      TracePrint(code == DE_LCOFF ? "%s Loopcurrent off" : "%s Loopcurrent reversal", m_deviceName);
      // Both codes are treated as the end of the call. The line state is not set here; the
      // TDX_SETHOOK event sets it and stops the capture.
      StopStreamingToBoard();
      OnHook();
      break;
    default:
      TracePrint("%s Unhandled event code %d", m_deviceName, code);
      break;
  }
}

void CTelephoneChannel::HandleRinging() {
  const BoardEntries& board = Board();
  TracePrint("%s Ringing...", m_deviceName);
  if (m_info.callerIdState == 1) {
    // The flag goes down before the text changes and up only after the new text is stored, so a
    // reader that sees it set does not get the previous call's number.
    m_callerIdPresent = false;
    unsigned char wire[kCallerIdBytes + 64] = {};
    const bool read = board.dx_gtcallid(m_handle, wire) != -1;
    // Bounded and printable: the number is shown and sent on.
    char number[kCallerIdBytes] = {};
    int n = 0;
    bool dropped = false;
    // At most 50 characters are kept in the zeroed 52-byte array, so a terminator always remains.
    // Bytes outside 0x20 to 0x7E are skipped, not replaced.
    for (int i = 0; i < 50 && wire[i]; ++i) {
      if (wire[i] >= 0x20 && wire[i] < 0x7F) number[n++] = static_cast<char>(wire[i]);
      else dropped = true;
    }
    if (dropped) TracePrint("%s: caller ID characters outside printable ASCII dropped", m_deviceName);
    {
      // Taken while m_lock is held; code that needs both must keep this order. Copying the whole
      // array also wipes the tail of a longer earlier number.
      std::lock_guard lock(m_callerIdLock);
      std::memcpy(m_callerId, number, sizeof m_callerId);
    }
    if (read) {
      m_callerIdPresent = true;
      TracePrint("Caller ID \"%s\".", number);
    } else {
      const long error = board.ATDV_LASTERR(m_handle);
      switch (error) {
        case 0: TracePrint("Call received from \"%s\".", number); break;
        case EDX_CLIDINFO: TracePrint("Call received, no Caller ID."); break;
        case EDX_CLIDBLK: TracePrint("Call received, Caller ID was blocked."); break;
        case EDX_CLIDOOA: TracePrint("Call received, Caller ID out of area."); break;
        default: TracePrint("Call received, Caller ID Unknown error %ld.", error); break;
      }
    }
  }
  if (m_automaticAnswer) {
    // Stays set until the line is on-hook again. This path skips the ringing state: with ringSeen
    // at 1, the hook event goes straight to kLineConnected.
    m_answeredByItself = true;
    if (board.dx_sethook(m_handle, 1, EV_ASYNC) == -1) ReportFailure("Requesting Offhook...");
    m_info.ringSeen = 1;
  } else {
    m_info.ringSeen = 1;
    SetLineState(kLineRinging);
  }
}

// Acts on a completed hook change, and is the one place where m_offHook becomes true.
void CTelephoneChannel::HandleHookChange(std::uint16_t state) {
  if (state == 0) {
    TracePrint("%s: Event TDX_SETHOOK ... On-hook", m_deviceName);
    m_callerIdPresent = false;
    m_offHook = false;
    m_answeredByItself = false;
    SetLineState(kLineOnHook);
    StopStreamingFromBoard();
    StopStreamingToBoard();
    return;
  }
  TracePrint("%s: Event TDX_SETHOOK ... Off-hook", m_deviceName);
  m_offHook = true;
  // Off-hook after a ring means an answered call. Otherwise the line is merely off-hook, and a
  // dial's TDX_CALLP event makes it connected.
  SetLineState(m_info.ringSeen == 1 ? kLineConnected : kLineOffHook);
  StartStreamingFromBoard();
  if (m_dialPending) {
    // Cleared before dialing so that the next off-hook does not repeat the number. Playback waits
    // here until the dial reports back.
    m_dialPending = false;
    DialNow(true);
  } else {
    StartStreamingToBoard();
  }
}

}  // namespace orun
