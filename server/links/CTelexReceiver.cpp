/*
 * Decodes the messages received on one link and applies them to the alpha store, the trunking
 * object, a client session or the link itself. Dispatch looks the id up in Find's table, checks
 * the body size against the entry's rule and calls the handler. A handler returns false for
 * malformed content before it has changed anything, so a bad message is dropped whole with one
 * warning. Many wire indexes are offset by one, with 0 for none or for this server, and small
 * helpers undo that and check the range. Alpha changes are stored and marked for the later import.
 */
#include "server/links/CTelexReceiver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/CTelexConnectionHandler.h"
#include "server/links/ITelexTrunking.h"
#include "server/links/TelexChallenge.h"
#include "server/links/TelexDialCodes.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

// How a body's size is checked before its handler runs: exactly `bytes`,
// at least `bytes`, or `bytes` of head followed by whole units of `unit`.
// Handlers whose size follows from counts inside the body check the rest.
enum class SizeRule : std::uint8_t { Exact, AtLeast, Units };

// One known message: its id, how its body size is tested, and the member function that handles it.
// The unit matters to the Units rule alone and must not be 0 there, because Dispatch divides by
// it; the other rows hold 0.
struct CTelexReceiver::Entry {
  std::uint8_t id;
  SizeRule rule;
  std::uint16_t bytes;
  std::uint16_t unit;
  bool (CTelexReceiver::*handle)(const std::uint8_t*, std::uint32_t);
};

namespace {

// The macro expands the message list into one case per id, so the trace subcategories come from
// that one list. An id outside the list yields kTelexAnySubcategory.
constexpr std::uint32_t Sub(std::uint8_t id) {
  switch (id) {
#define ORUN_TELEX_SUB(id, name, sub) \
  case id:                            \
    return sub;
    ORUN_TM2MC_MESSAGES(ORUN_TELEX_SUB)
#undef ORUN_TELEX_SUB
  }
  return kTelexAnySubcategory;
}

// A trunk port number from the wire: 1-1000, else -1.
int PortIndex(const std::uint8_t* p) {
  const int number = GetBe16(p);
  // 1 gives 0 and 1000 gives 999, while 0 and 1001 both give -1, so callers need just one test for
  // a negative port.
  return number >= 1 && number <= kTelexTrunkPorts ? number - 1 : -1;
}
// A function index offset by one (0 none): -1..1023, false beyond.
bool OffsetIndex(const std::uint8_t* p, int& index) {
  // 1024 on the wire gives 1023 and passes; 1025 gives 1024 and fails. Because 0 passes as -1, a
  // caller that needs a real function has to test for that itself.
  index = GetBe16(p) - 1;
  return index < kTelexFunctionsPerType;
}
// A matrix index offset by one (0 this server): -1..31, false beyond.
bool OffsetMatrix(std::uint8_t wire, int& matrix) {
  // The test is on the wire value: 0 gives -1 and 32 gives 31, both accepted, and 33 is refused.
  matrix = wire - 1;
  return wire <= kTelexMatrices;
}
// The store's slot of a matrix index offset by one, where 0 is this server.
int NameSlot(std::uint8_t wire) { return wire == 0 ? kOwnMatrixSlot : wire < kTelexMatrices ? wire - 1 : -1; }
// The store's slot of a remote matrix index offset by one: 1-31 only.
int RemoteSlot(std::uint8_t wire) { return wire >= 1 && wire < kTelexMatrices ? wire - 1 : -1; }
// The type later indexes arrays in the store, so handlers check it before they touch the store.
bool StoredType(std::uint8_t type) { return type < kTelexFunctionTypes; }
// Functions of a local type this server publishes.
int LocalRange(std::uint8_t type) { return type == 0 ? 1000 : type == 1 ? 50 : 0; }

}  // namespace

#define ORUN_LINK m_link.LinkNumber()

const CTelexReceiver::Entry* CTelexReceiver::Find(std::uint8_t id) {
  using R = CTelexReceiver;
  // The handlers read their fixed bytes relying on these sizes, so a handler that reads further
  // needs a larger size here. For TrunkAllocation, TrunkCrosspoints, DialRequest and Challenge the
  // row covers just the head; they compare the full length themselves once they have read their
  // counts.
  static constexpr Entry kTable[] = {
      {TM2MC_MATRIX_NAMES_4_CHARACTER_MESSAGE, SizeRule::Units, 0, 5, &R::MatrixNames4},
      {TM2MC_DELETE_REMOTE_ALPHAS_MESSAGE, SizeRule::Units, 3, 2, &R::DeleteRemoteAlphas},
      {TM2MC_TRUNK_DEFINITIONS_MESSAGE, SizeRule::Exact, 12, 0, &R::TrunkDefinitions},
      {TM2MC_TRUNK_UNDEFINE_MESSAGE, SizeRule::Exact, 2, 0, &R::TrunkUndefine},
      {TM2MC_TRUNK_ALLOCATION_MESSAGE, SizeRule::AtLeast, 6, 0, &R::TrunkAllocation},
      {TM2MC_TRUNK_CROSSPOINTS_MESSAGE, SizeRule::AtLeast, 3, 0, &R::TrunkCrosspoints},
      {TM2MC_NO_TRUNKS_AVAILABLE_MESSAGE, SizeRule::Exact, 7, 0, &R::NoTrunksAvailable},
      {TM2MC_INCOMING_CALL_TALLY_MESSAGE, SizeRule::Exact, 11, 0, &R::IncomingCallTally},
      {TM2MC_TIF_DIAL_REQUEST_FROM_REMOTE_MATRIX_MESAGE, SizeRule::AtLeast, 9, 0, &R::DialRequest},
      {TM2MC_CLEAR_PENDING_REQUESTS_MESSAGE, SizeRule::Exact, 0, 0, &R::ClearPendingRequests},
      {TM2MC_VALIDATE_REQUEST_MESSAGE, SizeRule::Exact, 9, 0, &R::ValidateRequest},
      {TM2MC_INTERCOM_GROUPS_MESSAGE, SizeRule::AtLeast, 0, 0, &R::IntercomGroups},
      {TM2MC_COMMAND_LINE_PROTOCOL_REQUEST_MESSAGE, SizeRule::AtLeast, 1, 0, &R::CommandLineRequest},
      {TM2MC_WHICH_INTERCOMS_ARE_TALKING_MESSAGE, SizeRule::AtLeast, 0, 0, &R::IntercomsTalking},
      {TM2MC_REMOTE_ALPHAS_CRC_MESSAGE, SizeRule::Exact, 10, 0, &R::RemoteAlphasCrc},
      {TM2MC_RESEND_LOCAL_ALPHAS_MESSAGE, SizeRule::Exact, 5, 0, &R::ResendLocalAlphas},
      {TM2MC_TALLY_FROM_REMOTE_MATRIX_MESSAGE, SizeRule::Exact, 4, 0, &R::TallyFromRemote},
      {TM2MC_MONITOR_FUNCTION_FOR_ACTIVITY_MESSAGE, SizeRule::Exact, 4, 0, &R::MonitorFunction},
      {TM2MC_KILL_BUSY_TALLY_MESSAGE, SizeRule::Exact, 7, 0, &R::KillBusyTally},
      {TM2MC_TRUNK_MASTER_OPTIONS_MESSAGE, SizeRule::AtLeast, 0, 0, &R::TrunkMasterOptions},
      {TM2MC_MATRIX_NAMES_4_6_8_CHARACTER_MESSAGE, SizeRule::Units, 0, 19, &R::MatrixNames468},
      {TM2MC_REMOTE_ALPHAS_4_6_8_CHARACTER_MESSAGE, SizeRule::AtLeast, 0, 0, &R::RemoteAlphas468},
      {TM2MC_MATRIX_NAMES_8U_CHARACTER_MESSAGE, SizeRule::Units, 0, 17, &R::MatrixNames8U},
      {TM2MC_REMOTE_ALPHAS_MESSAGE, SizeRule::Units, 3, 37, &R::RemoteAlphas},
      {TM2MC_CHALLENGE_MESSAGE, SizeRule::AtLeast, 2, 0, &R::Challenge},
      {TM2MC_ETHERNET_LINK_STATE_MESSAGE, SizeRule::Exact, 2, 0, &R::LinkState},
  };
  for (const Entry& e : kTable)
    if (e.id == id) return &e;
  return nullptr;
}

// The id byte is taken off first, so the sizes in the table and in the handlers count the body
// alone. A message of just the id reaches its handler with size 0 and a body pointer that must not
// be read.
void CTelexReceiver::Dispatch(const std::uint8_t* payload, std::uint32_t size) {
  if (size == 0) {
    TraceWarning(TelexTraceCode(kTelexAnySubcategory),
                 "[Link #%u]: ***WARNING*** Processing unhandled message(Size: %d) ... Message ID: none", ORUN_LINK, 0);
    return;
  }
  const std::uint8_t id = payload[0];
  const std::uint8_t* body = payload + 1;
  const std::uint32_t n = size - 1;
  const Entry* e = Find(id);
  if (e == nullptr) {
    TraceWarning(TelexTraceCode(kTelexAnySubcategory),
                 "[Link #%u]: ***WARNING*** Processing unhandled message(Size: %d) ... Message ID: 0x%02x", ORUN_LINK,
                 static_cast<int>(n), id);
    return;
  }
  // Under Units a body is a head plus whole records. RemoteAlphas has 3 bytes of head and a unit
  // of 37, so 3, 40 and 77 pass while 50 fails. The minimum is tested first so that the unsigned
  // subtraction cannot wrap.
  const bool sized = e->rule == SizeRule::Exact     ? n == e->bytes
                     : e->rule == SizeRule::AtLeast ? n >= e->bytes
                                                    : n >= e->bytes && (n - e->bytes) % e->unit == 0;
  // The handler runs only when the size has passed, and a failure of either ends in the same
  // warning.
  if (!sized || !(this->*e->handle)(body, n))
    TraceWarning(TelexTraceCode(Sub(id)), "[Link #%u]: ***WARNING*** Dropped malformed %s (Size: %d)", ORUN_LINK,
                 Tm2mcName(id), static_cast<int>(n));
}

// Seven bytes: local type, local index (2), matrix, remote type, remote index (2).
// NoTrunksAvailable and KillBusyTally have them at the start of the body; ValidateRequest has the
// port number in front, hence its body + 2.
bool CTelexReceiver::DecodeFunctionPair(const std::uint8_t* p, FunctionPair& pair) {
  pair.localType = p[0];
  pair.remoteType = p[4];
  return OffsetIndex(p + 1, pair.localIndex) && OffsetMatrix(p[3], pair.matrix) && OffsetIndex(p + 5, pair.remoteIndex);
}

bool CTelexReceiver::MatrixNames4(const std::uint8_t* body, std::uint32_t size) {
  const int n = static_cast<int>(size / 5);
  // All indexes are checked before the first write, so one bad entry leaves every name as it was.
  for (int i = 0; i < n; ++i)
    if (NameSlot(body[5 * i]) < 0) return false;
  TraceInfo(TelexTraceCode(18), "[Link #%u]: Processing TM2MC_MATRIX_NAMES_4_CHARACTER_MESSAGE (Size: %d) ... # of Matrices: %d",
            ORUN_LINK, static_cast<int>(size), n);
  CTelexAlphas& store = TelexAlphas();
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* entry = body + 5 * i;
    TraceDetail(TelexTraceCode(18), "Matrix Index: %d , Matrix Name 4: %.4s", entry[0] - 1,
                reinterpret_cast<const char*>(entry + 1));
    const int slot = NameSlot(entry[0]);
    char16_t* name = store.Matrix(slot).name;
    for (int c = 0; c < 4; ++c) name[c] = entry[1 + c];
    // A stored name has eight characters and a terminator, so a 4-character name is padded with
    // spaces: "ABCD" becomes "ABCD" and four spaces. The import trims them off again.
    for (int c = 4; c < 8; ++c) name[c] = u' ';
    name[8] = 0;
    // This server's own name is also kept on the link as its four raw bytes, because the challenge
    // answer is built from it.
    if (slot == kOwnMatrixSlot) std::copy(entry + 1, entry + 5, m_link.OwnMatrixName());
  }
  if (n > 0) store.MarkNamesChanged();
  return true;
}

bool CTelexReceiver::DeleteRemoteAlphas(const std::uint8_t* body, std::uint32_t size) {
  const int slot = RemoteSlot(body[0]);
  const int type = body[1];
  const int n = static_cast<int>((size - 3) / 2);
  if (slot < 0 || !StoredType(body[1])) return false;
  // Function numbers are not offset in this message, so 0 to 1023 are valid and are used as they
  // come.
  for (int i = 0; i < n; ++i)
    if (GetBe16(body + 3 + 2 * i) >= kTelexFunctionsPerType) return false;
  TraceInfo(TelexTraceCode(0),
            "[Link #%u]: Processing TM2MC_DELETE_REMOTE_ALPHAS_MESSAGE (Size: %d) ... # of Alphas: %d, Matrix Index: %d, "
            "Function Type: %d, Clear Flag: %d",
            ORUN_LINK, static_cast<int>(size), n, slot, type, body[2]);
  // Clear flag 2 is the one that deletes. With another value the message is just traced and counts
  // as handled, without a malformed warning.
  if (body[2] != 2) return true;
  CTelexAlphas& store = TelexAlphas();
  for (int i = 0; i < n; ++i) {
    const int index = GetBe16(body + 3 + 2 * i);
    TraceDetail(TelexTraceCode(0), "Deleting Function Index: %d", index);
    store.DeleteFunction(slot, type, index);
  }
  store.MarkAlphasChanged(slot, type);
  return true;
}

bool CTelexReceiver::TrunkDefinitions(const std::uint8_t* body, std::uint32_t size) {
  const int port = PortIndex(body);
  int localIndex = 0, matrix = 0, remoteIndex = 0;
  // Bytes 4 to 11 describe fixed assignments. Their indexes are range-checked and the details
  // traced, while trunking is given just the port and the trunk number.
  if (port < 0 || !OffsetIndex(body + 5, localIndex) || !OffsetMatrix(body[7], matrix) ||
      !OffsetIndex(body + 9, remoteIndex))
    return false;
  const int trunk = GetBe16(body + 2);
  const std::uint32_t code = TelexTraceCode(1);
  TraceInfo(code, "[Link #%u]: Processing TM2MC_TRUNK_DEFINITIONS_MESSAGE (Size: %d) ... Trunk Port Index: %d, Trunk #: %d",
            ORUN_LINK, static_cast<int>(size), port, trunk);
  if (localIndex >= 0)
    TraceDetail(code, "[Link #%u]: Fixed Local Assignment ... Function Type: %d, Function Index: %d", ORUN_LINK, body[4],
                localIndex);
  if (remoteIndex >= 0)
    TraceDetail(code, "[Link #%u]: Fixed Remote Assignment ... Matrix Index: %d, Function Type: %d, Function Index: %d",
                ORUN_LINK, matrix, body[8], remoteIndex);
  if (body[11] & 1) TraceDetail(code, "[Link #%u]: Trunk Port Talks To Local Fixed Assignment", ORUN_LINK);
  if (body[11] & 2) TraceDetail(code, "[Link #%u]: Trunk Port Listens To Local Fixed Assignment", ORUN_LINK);
  m_link.Services().trunking->DefineTrunk(port, trunk);
  return true;
}

bool CTelexReceiver::TrunkUndefine(const std::uint8_t* body, std::uint32_t size) {
  const int port = PortIndex(body);
  if (port < 0) return false;
  TraceInfo(TelexTraceCode(2), "[Link #%u]: Processing TM2MC_TRUNK_UNDEFINE_MESSAGE (Size: %d) ... Trunk Port Index: %d",
            ORUN_LINK, static_cast<int>(size), port);
  m_link.Services().trunking->UndefineTrunk(port);
  return true;
}

bool CTelexReceiver::TrunkAllocation(const std::uint8_t* body, std::uint32_t size) {
  constexpr int kMaxAssignments = 30;
  const int port = PortIndex(body);
  const int n = body[4];
  // After the head come n local entries of 3 bytes, the remote count m, and m remote entries of 4
  // bytes. With n = 2 and m = 1 the remote count sits at 5 + 6 = 11 and the body must have 11 + 1
  // + 4 = 16 bytes.
  const std::uint32_t remoteAt = 5 + 3u * static_cast<std::uint32_t>(n);
  // The remote count is read at remoteAt, so this bound has to hold first.
  if (port < 0 || remoteAt >= size) return false;
  const int m = body[remoteAt];
  if (size != remoteAt + 1 + 4u * static_cast<std::uint32_t>(m)) return false;
  // The length check uses the full counts, but just the first 30 entries of each list are decoded
  // and passed on; later ones are ignored, not refused.
  const int locals = std::min(n, kMaxAssignments), remotes = std::min(m, kMaxAssignments);
  struct Function {
    int matrix, type, index;
  };
  std::array<Function, kMaxAssignments> local{}, remote{};
  for (int i = 0; i < locals; ++i) {
    const std::uint8_t* p = body + 5 + 3 * i;
    local[static_cast<std::size_t>(i)].type = p[0];
    if (!OffsetIndex(p + 1, local[static_cast<std::size_t>(i)].index)) return false;
  }
  for (int j = 0; j < remotes; ++j) {
    const std::uint8_t* p = body + remoteAt + 1 + 4 * j;
    Function& f = remote[static_cast<std::size_t>(j)];
    f.type = p[1];
    if (!OffsetMatrix(p[0], f.matrix) || !OffsetIndex(p + 2, f.index)) return false;
  }
  const std::uint32_t code = TelexTraceCode(3);
  TraceInfo(code, "[Link #%u]: Processing TM2MC_TRUNK_ALLOCATION_MESSAGE (Size: %d) ... Trunk Port #: %d, IFB Priority: %d",
            ORUN_LINK, static_cast<int>(size), port + 1, body[2]);
  for (int i = 0; i < locals; ++i)
    TraceDetail(code, "[Link #%u]: Local Assignment %d of %d ... Function Type: %d, Function Index: %d", ORUN_LINK, i + 1,
                locals, local[static_cast<std::size_t>(i)].type, local[static_cast<std::size_t>(i)].index);
  for (int j = 0; j < remotes; ++j) {
    const Function& f = remote[static_cast<std::size_t>(j)];
    TraceDetail(code, "[Link #%u]: Remote Assignment %d of %d ... Matrix Index: %d, Function Type: %d, Function Index: %d",
                ORUN_LINK, j + 1, remotes, f.matrix, f.type, f.index);
  }
  ITelexTrunking& trunking = *m_link.Services().trunking;
  // An allocation for an undefined trunk is still well formed, so it is reported as an error here,
  // and returning true keeps Dispatch from calling it malformed.
  if (!trunking.IsTrunkDefined(port)) {
    TraceError(code, "***ERROR*** Trunk Allocation - Allocation for undefined trunk '%d'", port);
    return true;
  }
  // Each local function is paired with each remote one: 2 locals and 3 remotes give six calls. If
  // either list is empty there are none, yet FinishTrunkAllocation still runs for the port.
  for (int i = 0; i < locals; ++i)
    for (int j = 0; j < remotes; ++j) {
      const Function& l = local[static_cast<std::size_t>(i)];
      const Function& r = remote[static_cast<std::size_t>(j)];
      trunking.SetTrunkAllocation(port, i, l.type, l.index, j, r.matrix, r.type, r.index);
    }
  trunking.FinishTrunkAllocation(port);
  return true;
}

bool CTelexReceiver::TrunkCrosspoints(const std::uint8_t* body, std::uint32_t size) {
  const int port = PortIndex(body);
  const int n = body[2];
  // One byte covers four assignments, rounded up, and the talk bytes are followed by as many
  // listen bytes: n = 5 gives k = 2, talk in bytes 3-4, listen in bytes 5-6 and a body of 7.
  const std::uint32_t k = (static_cast<std::uint32_t>(n) + 3) / 4;
  if (port < 0 || size != 3 + 2 * k) return false;
  const std::uint32_t code = TelexTraceCode(4);
  TraceInfo(code,
            "[Link #%u]: Processing TM2MC_TRUNK_CROSSPOINTS_MESSAGE (Size: %d) ... Trunk Port #: %d, # of Local "
            "Assignments: %d",
            ORUN_LINK, static_cast<int>(size), port + 1, n);
  for (std::uint32_t i = 0; i < k; ++i) {
    TraceDetail(code, "[Link #%u]: Trunk Port Talk Bitmap: 0x%02x", ORUN_LINK, body[3 + i]);
    TraceDetail(code, "[Link #%u]: Trunk Port Listen Bitmap: 0x%02x", ORUN_LINK, body[3 + k + i]);
  }
  ITelexTrunking& trunking = *m_link.Services().trunking;
  const int allocated = trunking.LocalAssignmentCount(port);
  // Crosspoints are applied only when their count matches the local assignments trunking holds for
  // the port. Otherwise the bitmaps are left unused and the Trunk Master is queried about that
  // port instead.
  if (n != allocated) {
    TraceWarning(code,
                 "[Link #%u]: ***WARNING*** # of Assignments in Crosspoints message does not match prior Allocation "
                 "message ... # in Crosspoints: %d, # in Allocations: %d",
                 ORUN_LINK, n, allocated);
    m_link.SendTrunkQuery(GetBe16(body));
    return true;
  }
  trunking.ApplyTrunkCrosspoints(port, {body + 3, k}, {body + 3 + k, k});
  return true;
}

bool CTelexReceiver::NoTrunksAvailable(const std::uint8_t* body, std::uint32_t size) {
  FunctionPair f{};
  if (!DecodeFunctionPair(body, f)) return false;
  TraceInfo(TelexTraceCode(5),
            "[Link #%u]: Processing TM2MC_NO_TRUNKS_AVAILABLE_MESSAGE (Size: %d) ... Local Function Index: %d, Remote "
            "Function Type: %d, Remote Function Index: %d",
            ORUN_LINK, static_cast<int>(size), f.localIndex, f.remoteType, f.remoteIndex);
  m_link.Services().trunking->SetNoTrunksAvailable(f.localIndex, f.matrix, f.remoteType, f.remoteIndex);
  return true;
}

bool CTelexReceiver::IncomingCallTally(const std::uint8_t* body, std::uint32_t size) {
  const int port = PortIndex(body);
  int matrix = 0, callerIndex = 0, targetIndex = 0;
  if (port < 0 || !OffsetMatrix(body[2], matrix) || !OffsetIndex(body + 4, callerIndex) ||
      !OffsetIndex(body + 7, targetIndex))
    return false;
  const std::uint32_t code = TelexTraceCode(6);
  const int status = body[10];
  TraceInfo(code, "[Link #%u]: Processing TM2MC_INCOMING_CALL_TALLY_MESSAGE (Size: %d) ... Trunk Port Index: %d, Status: %d",
            ORUN_LINK, static_cast<int>(size), port, status);
  TraceDetail(code, "[Link #%u]: Caller's Remote Assignment ... Matrix Index: %d, Function Type: %d, Function Index: %d",
              ORUN_LINK, matrix, body[3], callerIndex);
  TraceDetail(code, "[Link #%u]: Local Target Assignment ... Function Type: %d, Function Index: %d", ORUN_LINK, body[6],
              targetIndex);
  // Status 0 is passed on as false and 1 as true. A higher status is reported, and a tally for an
  // undefined trunk is ignored; both return true because the body itself is well formed.
  if (status > 1) {
    TraceError(code, "[Link #%u]: ***ERROR***: Unknown incoming call tally %d", ORUN_LINK, status);
    return true;
  }
  ITelexTrunking& trunking = *m_link.Services().trunking;
  if (trunking.IsTrunkDefined(port))
    trunking.SetIncomingCallTally(port, matrix, body[3], callerIndex, body[6], targetIndex, status == 1);
  return true;
}

bool CTelexReceiver::DialRequest(const std::uint8_t* body, std::uint32_t size) {
  const int n = body[8];
  const int local = GetBe16(body + 4) - 1;
  // The local index has to name a client, so unlike in OffsetIndex, 0 on the wire is refused here
  // instead of meaning none.
  if (size != 9u + static_cast<std::uint32_t>(n) || local < 0 || local >= kMaxClients) return false;
  const std::string text = DecodeDialCodes(body + 9, static_cast<std::size_t>(n));
  TraceInfo(TelexTraceCode(7),
            "[Link #%u]: Processing TM2MC_TIF_DIAL_REQUEST_FROM_REMOTE_MATRIX_MESAGE message (Size: %d) ... Local "
            "Function Index: %d, Dial Sequence: %s",
            ORUN_LINK, static_cast<int>(size), local, text.c_str());
  const SessionEnvironment* env = m_link.Services().sessions;
  // Session access is optional: without it, or when decoding yields no text, the request is
  // consumed and has no effect.
  if (text.empty() || env == nullptr || env->configuration == nullptr || env->tables == nullptr ||
      env->sessions == nullptr)
    return true;
  CClientSession* session = env->sessions->Find(local);
  bool sipClient;
  {
    // The read lock covers just the type lookup and is released at the closing brace, before the
    // session is called.
    CConfigurationReadLock lock(*env->configuration);
    sipClient = IsSipType(env->configuration->ClientTypeOf(local));
  }
  // The digits go to an online SIP client that has a session, and otherwise nowhere. Text longer
  // than kDialStringChars is cut; shorter text passes whole, as substr stops at the end of the
  // text.
  if (session != nullptr && sipClient && env->tables->IsOnline(local))
    session->SetDialString(std::string_view(text).substr(0, CClientSession::kDialStringChars));
  return true;
}

// The reaction is to have trunking resend its allocation requests; nothing is cleared here.
bool CTelexReceiver::ClearPendingRequests(const std::uint8_t*, std::uint32_t size) {
  TraceInfo(TelexTraceCode(8), "[Link #%u]: Processing TM2MC_CLEAR_PENDING_REQUESTS_MESSAGE (Size: %d)", ORUN_LINK,
            static_cast<int>(size));
  m_link.Services().trunking->ResendAllocationRequests();
  return true;
}

bool CTelexReceiver::ValidateRequest(const std::uint8_t* body, std::uint32_t size) {
  const int port = PortIndex(body);
  FunctionPair f{};
  if (port < 0 || !DecodeFunctionPair(body + 2, f)) return false;
  TraceInfo(TelexTraceCode(9),
            "[Link #%u]: Processing TM2MC_VALIDATE_REQUEST_MESSAGE (Size: %d) ... Trunk Port #: %d Local Function Index: "
            "%d, Remote Function Index: %d",
            ORUN_LINK, static_cast<int>(size), port + 1, f.localIndex, f.remoteIndex);
  m_link.Services().trunking->ValidateRequest(port, f.localType, f.localIndex, f.matrix, f.remoteType, f.remoteIndex);
  return true;
}

// Consumed with a trace alone. The row in the table keeps the message from being warned about as
// unhandled; CommandLineRequest, TallyFromRemote and RemoteAlphas468 work the same way.
bool CTelexReceiver::IntercomGroups(const std::uint8_t*, std::uint32_t size) {
  TraceInfo(TelexTraceCode(10), "[Link #%u]: Processing TM2MC_INTERCOM_GROUPS_MESSAGE (Size: %d) ... NOT IMPLEMENTED",
            ORUN_LINK, static_cast<int>(size));
  return true;
}

bool CTelexReceiver::CommandLineRequest(const std::uint8_t* body, std::uint32_t size) {
  TraceInfo(TelexTraceCode(63),
            "[Link #%u]: Processing TM2MC_COMMAND_LINE_PROTOCOL_REQUEST_MESSAGE (Size %d) ... NOT SUPPORTED ... Request: "
            "%d",
            ORUN_LINK, static_cast<int>(size), body[0]);
  return true;
}

bool CTelexReceiver::IntercomsTalking(const std::uint8_t* body, std::uint32_t size) {
  const std::uint32_t code = TelexTraceCode(11);
  TraceInfo(code, "[Link #%u]: Processing TM2MC_WHICH_INTERCOMS_ARE_TALKING_MESSAGE (Size: %d)", ORUN_LINK,
            static_cast<int>(size));
  std::uint8_t* bitmap = m_link.TalkingBitmap();
  // A short body leaves the matrices of the absent bytes marked as not talking, and bytes past the
  // fourth are ignored. The bitmap stays on the link because Challenge feeds it into its answer.
  for (std::uint32_t i = 0; i < 4; ++i) bitmap[i] = i < size ? body[i] : 0;
  for (int matrix = 0; matrix < 32; ++matrix) {
    // The lowest bit comes first: matrix 10 is bit 2 of byte 1.
    const bool talking = bitmap[matrix / 8] >> (matrix % 8) & 1;
    if (talking) TraceDetail(code, "[Link #%u]: Matrix Index %d Connected", ORUN_LINK, matrix);
    // Bit 31 is kept and traced but not passed on; trunking hears of matrices 0 to 30.
    if (matrix < 31) m_link.Services().trunking->SetSystemTalking(matrix, talking);
  }
  return true;
}

// Compares the checksum of one block of a remote matrix's alphas with the one stored for it. A
// difference leads to a request for the block's records, which RemoteAlphas handles when they
// arrive, or, when the matrix reports no functions of the type, to deleting the block.
bool CTelexReceiver::RemoteAlphasCrc(const std::uint8_t* body, std::uint32_t) {
  const int matrix = body[0];  // not offset
  const int type = body[1];
  const int total = GetBe16(body + 2), first = GetBe16(body + 4), inBlock = GetBe16(body + 6);
  if (matrix >= kOwnMatrixSlot || !StoredType(body[1]) || first >= kTelexFunctionsPerType) return false;
  std::uint16_t received;
  std::memcpy(&received, body + 8, 2);  // kept as received
  CTelexAlphas& store = TelexAlphas();
  // Recorded even when the checksum matches, as the import uses this count as the end of its loop
  // over the functions.
  store.Matrix(matrix).functionCounts[type] = static_cast<std::uint32_t>(total);
  std::uint16_t& stored = store.Checksum(matrix, type, first / kAlphaBlock);
  const std::uint32_t code = TelexTraceCode(12);
  if (received == stored) {
    TraceInfo(code,
              "[Link #%u]: Processing TM2MC_REMOTE_ALPHAS_CRC_MESSAGE ... Matrix Index: %d, Function Type: %d, Total # "
              "of Function Type: %d, Starting Function Index: %d, # of Function Type in CRC: %d, CRC: 0x%04x",
              ORUN_LINK, matrix, type, total, first, inBlock, received);
    return true;
  }
  TraceInfo(code,
            "[Link #%u]: Processing TM2MC_REMOTE_ALPHAS_CRC_MESSAGE ... Matrix Index: %d, Function Type: %d, Total # of "
            "Function Type: %d, Starting Function Index: %d, # of Function Type in CRC: %d, CRC: 0x%04x (0x%04x), ",
            ORUN_LINK, matrix, type, total, first, inBlock, received, stored);
  if (total != 0) {
    // At most one block is asked for, and less where the total ends inside it. A first at or
    // beyond the total gives 0 instead of a negative count.
    const int count = std::clamp(total - first, 0, kAlphaBlock);
    std::uint8_t resend[6] = {body[0], body[1], body[4], body[5], 0, 0};
    PutBe16(resend + 4, static_cast<std::uint32_t>(count));
    TraceInfo(code,
              "[Link #%u]: Sending MC2TM_RESEND_REMOTE_ALPHAS_MESSAGE ... Matrix Index: %d, Function Type: %d, # of "
              "Function Type: %d, Starting Function Index: %d,  ",
              ORUN_LINK, matrix, type, count, first);
    m_link.Queue(MC2TM_RESEND_REMOTE_ALPHAS_MESSAGE, resend, sizeof resend);
  } else {
    TraceInfo(code, "[Link #%u]: Removing Alphas for Matrix %d for Function Type %d", ORUN_LINK, matrix, type);
    // Clipped to the size of the table: first 1000 with 100 in the block ends at 1024, not 1100.
    const int end = std::min(first + inBlock, kTelexFunctionsPerType);
    for (int index = first; index < end; ++index) store.DeleteFunction(matrix, type, index);
    store.MarkAlphasChanged(matrix, type);
  }
  // The new checksum replaces the old one in both cases, so the same message received again takes
  // the early return above.
  stored = received;
  return true;
}

bool CTelexReceiver::ResendLocalAlphas(const std::uint8_t* body, std::uint32_t size) {
  constexpr int kRecordsPerMessage = 16;
  const int first = GetBe16(body + 1), count = GetBe16(body + 3);
  TraceInfo(TelexTraceCode(13),
            "[Link #%u]: Processing TM2MC_RESEND_LOCAL_ALPHAS_MESSAGE (Size: %d) ... Function Type: 0x%0x, Starting "
            "Function Index: %d, # of Function Type: %d",
            ORUN_LINK, static_cast<int>(size), body[0], first, count);
  // Clipping to the published range also makes an unpublished type send nothing. For type 0, first
  // 0 and count 40 give messages of 16, 16 and 8 records; first 990 and count 40 give one of 10.
  const int end = std::min(first + count, LocalRange(body[0]));
  for (int at = first; at < end; at += kRecordsPerMessage)
    m_link.SendLocalAlphas(body[0], at, std::min(kRecordsPerMessage, end - at));
  return true;
}

bool CTelexReceiver::TallyFromRemote(const std::uint8_t* body, std::uint32_t size) {
  TraceInfo(TelexTraceCode(14),
            "[Link #%u]: Ignoring TM2MC_TALLY_FROM_REMOTE_MATRIX_MESSAGE (Size: %d) ... Matrix Index: %d, Function Type: "
            "%d, Function Index: %d",
            ORUN_LINK, static_cast<int>(size), body[0] - 1, body[1], GetBe16(body + 2) - 1);
  return true;
}

bool CTelexReceiver::MonitorFunction(const std::uint8_t* body, std::uint32_t size) {
  int index = 0;
  if (!OffsetIndex(body + 1, index)) return false;
  TraceInfo(TelexTraceCode(15),
            "[Link #%u]: Processing TM2MC_MONITOR_FUNCTION_FOR_ACTIVITY_MESSAGE (Size: %d) ... Function Type: %d, "
            "Function Index: %d, Monitor Flag: %d",
            ORUN_LINK, static_cast<int>(size), body[0], index, body[3]);
  // Flag 1 starts monitoring and any other value stops it. The index can be -1 here, from a 0 on
  // the wire.
  m_link.Services().trunking->MonitorFunctionForActivity(body[0], index, body[3] == 1);
  return true;
}

bool CTelexReceiver::KillBusyTally(const std::uint8_t* body, std::uint32_t size) {
  FunctionPair f{};
  if (!DecodeFunctionPair(body, f)) return false;
  TraceInfo(TelexTraceCode(16),
            "[Link #%u]: Processing TM2MC_KILL_BUSY_TALLY_MESSAGE (Size: %d) ... Local Function Index: %d, Remote "
            "Function Type: %d, Remote Function Index: %d",
            ORUN_LINK, static_cast<int>(size), f.localIndex, f.remoteType, f.remoteIndex);
  m_link.Services().trunking->KillBusyTally(f.localIndex, f.matrix, f.remoteType, f.remoteIndex);
  return true;
}

bool CTelexReceiver::TrunkMasterOptions(const std::uint8_t* body, std::uint32_t size) {
  if (size < 2)
    TraceInfo(TelexTraceCode(17), "[Link #%u]: Processing TM2MC_TRUNK_MASTER_OPTIONS_MESSAGE (Size: %d)", ORUN_LINK,
              static_cast<int>(size));
  else
    TraceInfo(TelexTraceCode(17),
              "[Link #%u]: Processing TM2MC_TRUNK_MASTER_OPTIONS_MESSAGE (Size: %d) ... IFB Talles: %d, Connections to "
              "other TM: %d",
              ORUN_LINK, static_cast<int>(size), body[1] & 1, body[1] >> 1 & 1);
  // The step moves whatever the options say and whatever step the link is in, so each such message
  // makes ProcessState send the identification and the local checksums again.
  m_link.OnTrunkMasterOptions();
  return true;
}

// Entries of 19 bytes: the matrix index, then names of 4, 6 and 8 characters. The names are
// traced, and just this server's 4-character one is kept, on the link. The store is not touched,
// so no import follows from this message.
bool CTelexReceiver::MatrixNames468(const std::uint8_t* body, std::uint32_t size) {
  const int n = static_cast<int>(size / 19);
  for (int i = 0; i < n; ++i)
    if (body[19 * i] > kTelexMatrices) return false;
  TraceInfo(TelexTraceCode(18),
            "[Link #%u]: Processing TM2MC_MATRIX_NAMES_4_6_8_CHARACTER_MESSAGE (Size: %d) ... # of Matrices: %d",
            ORUN_LINK, static_cast<int>(size), n);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = body + 19 * i;
    const char* text = reinterpret_cast<const char*>(e);
    TraceDetail(TelexTraceCode(18), "Matrix Index: %d , Matrix Name 4: %.4s, Matrix Name 6: %.6s, Matrix Name 8: %.8s",
                e[0] - 1, text + 1, text + 5, text + 11);
    if (e[0] == 0) std::copy(e + 1, e + 5, m_link.OwnMatrixName());
  }
  return true;
}

bool CTelexReceiver::RemoteAlphas468(const std::uint8_t*, std::uint32_t size) {
  TraceInfo(TelexTraceCode(63),
            "[Link #%u]: Processing TM2MC_REMOTE_ALPHAS_4_6_8_CHARACTER_MESSAGE (Size %d) ... NOT SUPPORTED", ORUN_LINK,
            static_cast<int>(size));
  return true;
}

// Entries of 17 bytes: the matrix index and eight 16-bit code units. They overwrite the same
// stored name that MatrixNames4 fills, so whichever message comes last decides the name that is
// imported.
bool CTelexReceiver::MatrixNames8U(const std::uint8_t* body, std::uint32_t size) {
  const int n = static_cast<int>(size / 17);
  for (int i = 0; i < n; ++i)
    if (NameSlot(body[17 * i]) < 0) return false;
  TraceInfo(TelexTraceCode(18), "[Link #%u]: Processing TM2MC_MATRIX_NAMES_8U_CHARACTER_MESSAGE (Size: %d) ... # of Matrices",
            ORUN_LINK, static_cast<int>(size));
  CTelexAlphas& store = TelexAlphas();
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = body + 17 * i;
    char16_t* name = store.Matrix(NameSlot(e[0])).name;
    for (int c = 0; c < 8; ++c) name[c] = GetBe16(e + 1 + 2 * c);
    name[8] = 0;
    TraceDetail(TelexTraceCode(18), "Matrix Index: %d , Matrix Name 8U: %s", e[0] - 1, Utf16ToUtf8(name).c_str());
  }
  if (n > 0) store.MarkNamesChanged();
  return true;
}

bool CTelexReceiver::RemoteAlphas(const std::uint8_t* body, std::uint32_t size) {
  constexpr std::uint32_t kRecord = 37;
  const int slot = RemoteSlot(body[0]);
  const int type = body[1];
  const int n = static_cast<int>((size - 3) / kRecord);
  if (slot < 0 || !StoredType(body[1])) return false;
  for (int i = 0; i < n; ++i)
    if (GetBe16(body + 3 + kRecord * static_cast<std::uint32_t>(i)) >= kTelexFunctionsPerType) return false;
  const std::uint32_t code = TelexTraceCode(19);
  TraceInfo(code,
            "[Link #%u]: Processing TM2MC_REMOTE_ALPHAS_MESSAGE (Size: %d) ... # of Alphas: %d, Matrix Index: %d, "
            "Function Type: %d, Clear Flag: %d",
            ORUN_LINK, static_cast<int>(size), n, slot, type, body[2]);
  CTelexAlphas& store = TelexAlphas();
  // Flag 0 clears the type and uses no records from the message; flag 1 stores one record for each
  // function given. An unknown flag changes nothing and leaves the type unmarked, so it causes no
  // import.
  if (body[2] == 0) {
    store.ClearMatrixAlphas(slot, type);
  } else if (body[2] == 1) {
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* r = body + 3 + kRecord * static_cast<std::uint32_t>(i);
      const int index = GetBe16(r);
      // The wire record is the stored record's layout without its byte 5.
      std::uint8_t record[kAlphaRecordBytes];
      // On the wire the function number is in bytes 0-1, the restrictions in 2, the 4-character
      // alpha in 3-6 and the other 30 bytes from 7 on, 37 in all. The stored record has the alpha
      // first and the restrictions after it.
      std::memcpy(record, r + 3, 4);
      record[4] = r[2];
      record[5] = 0;
      std::memcpy(record + 6, r + 7, 30);
      store.StoreRecord(slot, type, index, record);
      const tagMatrixAlphas& m = store.Matrix(slot);
      TraceDetail(code, "Function Index: %d , Restrictions: 0x%02x, Alpha4: '%.4s', Alpha6: '%.6s', Alpha8: '%.8s', Alpha8U: '%s'",
                  index, r[2], m.alpha4[type][index], m.alpha6[type][index], m.alpha8[type][index],
                  Utf16ToUtf8(std::u16string_view(m.alpha8U[type][index], 8)).c_str());
    }
  } else {
    TraceError(code, "***ERROR***: Unknown Clear Flag");
    return true;
  }
  store.MarkAlphasChanged(slot, type);
  return true;
}

bool CTelexReceiver::Challenge(const std::uint8_t* body, std::uint32_t size) {
  const std::uint8_t n = body[1];
  // The count byte must account for the rest of the body exactly: n = 8 needs a size of 10.
  if (size != 2u + n) return false;
  TraceInfo(TelexTraceCode(20),
            "[Link #%u]: Processing TM2MC_CHALLENGE_MESSAGE (Size: %d) ... Highest Revision Supported: %d, Byte Count: %d",
            ORUN_LINK, static_cast<int>(size), body[0], n);
  const std::string& text = m_link.Services().challengeText;
  if (text.empty()) return true;  // said once when the link set started
  std::random_device entropy;
  const std::uint32_t bits = entropy();
  // One draw supplies four bytes, lowest first: 0x11223344 becomes 0x44, 0x33, 0x22, 0x11.
  const std::array<std::uint8_t, 4> random = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                              static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  // The answer is built from the talking bitmap and own name that the link holds at this moment,
  // so it reflects the messages processed before the challenge.
  const std::vector<std::uint8_t> answer =
      BuildChallengeAnswer(body + 2, n, random, m_link.TalkingBitmap(), m_link.OwnMatrixName(), text);
  m_link.Queue(MC2TM_CHALLENGE_RESPONSE_MESSAGE, answer.data(), static_cast<std::uint32_t>(answer.size()));
  return true;
}

// The two bytes are judged in OnLinkStateAnswer, which sets the remote link state that UpdateRole
// uses to choose the role.
bool CTelexReceiver::LinkState(const std::uint8_t* body, std::uint32_t size) {
  TraceInfo(TelexTraceCode(21),
            "[Link #%u]: Processing TM2MC_ETHERNET_LINK_STATE_MESSAGE (Size: %d) ... Computer State: 0x%02x, Link "
            "State: 0x%02x",
            ORUN_LINK, static_cast<int>(size), body[0], body[1]);
  m_link.OnLinkStateAnswer(body[0], body[1]);
  return true;
}

#undef ORUN_LINK

}  // namespace orun
