/*
 * Runs one link's start-up dialogue, decides between primary and secondary, and packs outgoing
 * messages into byte buffers. Link events and the receiver's callbacks move m_startupStep;
 * ProcessState acts on the two steps that need sending and then advances them, so one step sends
 * once. The senders build a body of fixed layout, trace it and pass it to Queue. Arbitration rests
 * on m_remoteLinkState, which a lost link clears and the link state answer sets; UpdateRole weighs
 * it against the other link's and restarts the announcement when the role changes.
 */
#include "server/links/CTelexConnectionHandler.h"

#include <algorithm>
#include <vector>

#include "common/log/Trace.h"
#include "platform/CWakeSignal.h"
#include "common/rudp/RudpExecutive.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/TelexDialCodes.h"

namespace orun {
namespace {

const std::uint32_t kEventCode = TelexTraceCode(kTelexAnySubcategory);
constexpr std::uint8_t kControllerState = 0x01;
constexpr std::uint8_t kLinkStatePrimary = 0x06, kLinkStateSecondary = 0x03;
constexpr std::uint8_t kIntercomType = 0x10;
constexpr std::uint16_t kIntercomSize = 1000;
constexpr int kLocalRecordsMax = 16;

// Functions this server publishes of a local type: clients, party lines.
int LocalRange(std::uint8_t type) { return type == 0 ? 1000 : type == 1 ? 50 : 0; }

}  // namespace

// Link 0 starts as primary and any other link as secondary, until UpdateRole decides otherwise.
// The services are kept by reference, so they must outlive the handler.
CTelexConnectionHandler::CTelexConnectionHandler(std::uint32_t linkNumber, const TelexLinkServices& services)
    : CDualLinkHandler(linkNumber, TelexTraceCode(kTelexAnySubcategory)),
      m_role(linkNumber == 0 ? kTelexPrimary : kTelexSecondary),
      m_services(services),
      m_receiver(*this) {}

// The link is destroyed here and not left to the base destructor, where virtual calls would no
// longer reach this class's overrides and its members would already be gone.
CTelexConnectionHandler::~CTelexConnectionHandler() { Destroy_Link(); }

// Clearing the remote state makes this link count as not primary in the next arbitration. The role
// itself stays until UpdateRole changes it.
void CTelexConnectionHandler::OnLinkDown() {
  m_startupStep.store(kStepLinkDown, std::memory_order_release);
  m_remoteLinkState = 0;
  WakeTrunking();
}

void CTelexConnectionHandler::OnLinkUp() {
  m_startupStep.store(kStepSendLinkState, std::memory_order_release);
  WakeTrunking();
}

void CTelexConnectionHandler::Dispatch(const std::uint8_t* payload, std::uint32_t length) {
  m_receiver.Dispatch(payload, length);
  WakeTrunking();  // what the message changed is the trunking thread's to act on
}

void CTelexConnectionHandler::WakeTrunking() {
  // The wake signal is optional; without one the trunking thread is not woken from here.
  if (m_services.wake != nullptr) m_services.wake->Signal();
}

// Start-up goes from link up through link state sent, the answer and the options message to
// identification and complete. The first and the identification step send something here; in the
// steps between them the link waits for the Trunk Master, whose messages move the step on through
// the receiver.
void CTelexConnectionHandler::ProcessState() {
  if (m_link_state != LINK_UP) return;
  const std::uint32_t step = m_startupStep.load(std::memory_order_acquire);
  if (step == kStepSendLinkState) {
    const std::uint8_t state = Role() == kTelexPrimary ? kLinkStatePrimary : kLinkStateSecondary;
    const std::uint8_t body[2] = {kControllerState, state};
    TraceInfo(TelexTraceCode(45), "[Link #%u]: Sending MC2TM_ETHERNET_LINK_STATE_MESSAGE ... Controller State: 0x%02x, Link State: 0x%02x",
              m_linkNumber, body[0], body[1]);
    Queue(MC2TM_ETHERNET_LINK_STATE_MESSAGE, body, sizeof body);
    m_startupStep.store(kStepLinkStateSent, std::memory_order_release);
  } else if (step == kStepSendIdentification) {
    const std::uint8_t options[2] = {0x5D, 0x20};
    TraceInfo(TelexTraceCode(42), "[Link #%u]: Sending MC2TM_INTERCOM_OPTIONS_MESSAGE ... Data[0]: 0x%02x, Data[1]: 0x%02x",
              m_linkNumber, options[0], options[1]);
    Queue(MC2TM_INTERCOM_OPTIONS_MESSAGE, options, sizeof options);
    std::uint8_t identification[3] = {kIntercomType, 0, 0};
    PutBe16(identification + 1, kIntercomSize);
    TraceInfo(TelexTraceCode(43), "[Link #%u]: Sending MC2TM_INTERCOM_IDENTIFICATION_MESSAGE ... Intercom Type: 0x%02x, Intercom Size: %d",
              m_linkNumber, kIntercomType, kIntercomSize);
    Queue(MC2TM_INTERCOM_IDENTIFICATION_MESSAGE, identification, sizeof identification);
    // Types with nothing published send no checksum message, so the end marker is queued last to
    // close the list whatever types came before it.
    for (std::uint8_t type = 0; type < kTelexFunctionTypes; ++type) SendLocalAlphasCrc(type);
    SendLocalAlphasCrc(kEndOfTypes);
    m_startupStep.store(kStepComplete, std::memory_order_release);
  }
}

// Callers get no result: a refused message is dropped, not retried, and while the queue is
// disabled it is not even traced.
void CTelexConnectionHandler::Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) {
  if (Push(id, body, size)) return;
  if (IsQueueEnabled())
    TraceError(TelexTraceCode(Mc2tmSubcategory(id)), "[Link #%u]: ***ERROR*** Outgoing queue full: %s dropped",
               m_linkNumber, Mc2tmName(id));
}

// The pair 0x01, 0x06 is the one answer that counts as primary. 0x01, 0x03, for example, gives
// remote state 2 and leaves the start-up step where it was.
void CTelexConnectionHandler::OnLinkStateAnswer(std::uint8_t computerState, std::uint8_t linkState) {
  if (computerState == kControllerState && linkState == kLinkStatePrimary) {
    m_startupStep.store(kStepConfirmedPrimary, std::memory_order_release);
    m_remoteLinkState = 1;
  } else {
    m_remoteLinkState = 2;
  }
}

// The role changes only when exactly one of the two links is reported primary. With own 1 and
// other 2, a secondary link becomes primary; with both 1, or neither, the roles stay as they are,
// so an unclear state does not make the links swap.
void CTelexConnectionHandler::UpdateRole(std::uint32_t other) {
  CTaskLock lock;
  // m_remoteLinkState is not atomic, so it is read under the task lock taken above.
  const std::uint32_t own = m_remoteLinkState;
  const std::uint32_t role = Role();
  std::uint32_t next = role;
  const char* text = nullptr;
  if (own == 1 && other != 1 && role != kTelexPrimary) {
    next = kTelexPrimary;
    text = "[Link #%u]: Switching to Primary ... Remote Link State: %d, Main or Backup Remote Link State: %d";
  } else if (own != 1 && other == 1 && role != kTelexSecondary) {
    next = kTelexSecondary;
    text = "[Link #%u]: Switching to Secondary ... Remote Link State: %d, Main or Backup Remote Link State: %d";
  }
  if (text == nullptr) return;
  TraceInfo(kEventCode, text, m_linkNumber, static_cast<int>(own), static_cast<int>(other));
  m_role.store(next, std::memory_order_release);
  // Announce the new link state again.
  m_startupStep.store(kStepSendLinkState, std::memory_order_release);
  Signal_Event();
}

// Function and matrix indexes go out plus one, which turns -1 (none) into 0, while the trunk
// number goes out unchanged. Byte 4 stays 0.
void CTelexConnectionHandler::SendTrunkAllocationRequest(int trunkNumber, int localType, int localIndex, int matrix,
                                                         int remoteType, int remoteIndex, bool talk, bool listen) {
  std::uint8_t body[12] = {};
  PutBe16(body, static_cast<std::uint32_t>(trunkNumber));
  // Bit 0 is talk, bit 1 is listen and bit 2 is set in every request: talk alone gives 5, listen
  // alone 6, both 7.
  body[2] = static_cast<std::uint8_t>((talk ? 1 : 0) | (listen ? 2 : 0) | 4);
  body[3] = remoteType == 2 ? 1 : 0;
  body[5] = static_cast<std::uint8_t>(localType);
  PutBe16(body + 6, static_cast<std::uint32_t>(localIndex + 1));
  body[8] = static_cast<std::uint8_t>(matrix + 1);
  body[9] = static_cast<std::uint8_t>(remoteType);
  PutBe16(body + 10, static_cast<std::uint32_t>(remoteIndex + 1));
  TraceInfo(TelexTraceCode(46),
            "[Link #%u]: Sending MC2TM_TRUNK_ALLOCATION_REQUEST_MESSAGE ... Trunk #: %d, Local Function Index: %d, "
            "Remote Function Type: %d, Remote Function Index: %d, Talk: %d, Listen: %d",
            m_linkNumber, trunkNumber, localIndex, remoteType, remoteIndex, talk ? 1 : 0, listen ? 1 : 0);
  Queue(MC2TM_TRUNK_ALLOCATION_REQUEST_MESSAGE, body, sizeof body);
}

void CTelexConnectionHandler::SendTrunkDeallocationRequest(int trunkNumber, int localType, int localIndex, int matrix,
                                                           int remoteType, int remoteIndex) {
  std::uint8_t body[9] = {};
  PutBe16(body, static_cast<std::uint32_t>(trunkNumber));
  body[2] = static_cast<std::uint8_t>(localType);
  PutBe16(body + 3, static_cast<std::uint32_t>(localIndex + 1));
  body[5] = static_cast<std::uint8_t>(matrix + 1);
  body[6] = static_cast<std::uint8_t>(remoteType);
  PutBe16(body + 7, static_cast<std::uint32_t>(remoteIndex + 1));
  TraceInfo(TelexTraceCode(47),
            "[Link #%u]: Sending MC2TM_TRUNK_DEALLOCATION_REQUEST_MESSAGE ... Trunk #: %d, Local Function Index: %d, "
            "Remote Function Index: %d",
            m_linkNumber, trunkNumber, localIndex, remoteIndex);
  Queue(MC2TM_TRUNK_DEALLOCATION_REQUEST_MESSAGE, body, sizeof body);
}

// A 10-byte head is followed by the dial codes, with their count in byte 9. Just the used part of
// the buffer is queued: 7 codes make 17 bytes.
void CTelexConnectionHandler::SendDialRequestToRemoteMatrices(int localIndex, int matrix, int remoteType,
                                                              int remoteIndex, int trunkNumber, const char* digits) {
  const std::vector<std::uint8_t> codes = EncodeDialCodes(digits);
  // The count is one byte and a message at most one datagram.
  const std::size_t n = std::min<std::size_t>(codes.size(), 255);
  std::uint8_t body[10 + 255] = {};
  PutBe16(body, static_cast<std::uint32_t>(localIndex));
  body[2] = 1;
  body[3] = static_cast<std::uint8_t>(matrix + 1);
  body[4] = static_cast<std::uint8_t>(remoteType);
  PutBe16(body + 5, static_cast<std::uint32_t>(remoteIndex + 1));
  PutBe16(body + 7, static_cast<std::uint32_t>(trunkNumber));
  body[9] = static_cast<std::uint8_t>(n);
  std::copy_n(codes.begin(), n, body + 10);
  TraceInfo(TelexTraceCode(44),
            "[Link #%u]: Sending MC2TM_DIAL_REQUEST_TO_REMOTE_MATRICES_MESSAGE ... Local Function Index: %d, Remote "
            "Function Index: %d, Trunk #: %d",
            m_linkNumber, localIndex, remoteIndex, trunkNumber);
  Queue(MC2TM_DIAL_REQUEST_TO_REMOTE_MATRICES_MESSAGE, body, static_cast<std::uint32_t>(10 + n));
}

void CTelexConnectionHandler::SendLocalAlphasCrc(std::uint8_t type) {
  const std::uint32_t code = TelexTraceCode(40);
  if (type == kEndOfTypes) {
    // The marker has the size of a normal checksum message, with zeros after the type.
    const std::uint8_t body[9] = {kEndOfTypes};
    TraceInfo(code, "[Link #%u]: Sending MC2TM_LOCAL_ALPHAS_CRC_MESSAGE ... Function Type: End of Types", m_linkNumber);
    Queue(MC2TM_LOCAL_ALPHAS_CRC_MESSAGE, body, sizeof body);
    return;
  }
  const int total = LocalRange(type);
  const CTelexAlphas& store = TelexAlphas();
  for (int first = 0; first < total; first += kAlphaBlock) {
    // The last block is shorter when the range is no multiple of kAlphaBlock. A type with a range
    // of 0 skips the loop altogether.
    const int count = std::min(kAlphaBlock, total - first);
    const std::uint16_t crc = store.BlockCrc(kOwnMatrixSlot, type, first, count);
    std::uint8_t body[9] = {type};
    PutBe16(body + 1, static_cast<std::uint32_t>(total));
    PutBe16(body + 3, static_cast<std::uint32_t>(first));
    PutBe16(body + 5, static_cast<std::uint32_t>(count));
    body[7] = static_cast<std::uint8_t>(crc);  // low byte first
    body[8] = static_cast<std::uint8_t>(crc >> 8);
    TraceInfo(code,
              "[Link #%u]: Sending MC2TM_LOCAL_ALPHAS_CRC_MESSAGE ... Function Type: 0x%02x, Total # of Function Type: "
              "%d, Starting Function Index: %d, # of Function Type in CRC: %d, CRC: 0x%04x",
              m_linkNumber, type, total, first, count, crc);
    Queue(MC2TM_LOCAL_ALPHAS_CRC_MESSAGE, body, sizeof body);
  }
}

// A request beyond the range is trimmed, not refused: for type 0, first 990 and count 16 leave 10
// records, which make 2 + 38 * 10 = 382 bytes. When nothing is left, a message with just the
// 2-byte head is still queued.
void CTelexConnectionHandler::SendLocalAlphas(std::uint8_t type, int first, int count) {
  constexpr std::uint32_t kEntry = 2 + kAlphaRecordBytes;
  first = std::max(first, 0);
  count = std::clamp(std::min(count, LocalRange(type) - first), 0, kLocalRecordsMax);
  std::uint8_t body[2 + kEntry * kLocalRecordsMax] = {type, 1};
  const CTelexAlphas& store = TelexAlphas();
  const std::uint32_t code = TelexTraceCode(13);
  for (int i = 0; i < count; ++i) {
    std::uint8_t* entry = body + 2 + kEntry * static_cast<std::uint32_t>(i);
    const int index = first + i;
    PutBe16(entry, static_cast<std::uint32_t>(index));
    store.BuildRecord(kOwnMatrixSlot, type, index, entry + 2);
    const tagMatrixAlphas& m = store.Matrix(kOwnMatrixSlot);
    char unicode[9] = {};
    // Used by the trace alone: each code unit keeps just its low byte, and the ninth char stays 0
    // as the terminator.
    for (int c = 0; c < 8; ++c) unicode[c] = static_cast<char>(m.alpha8U[type][index][c]);
    TraceDetail(code, "Function Index: %d , Restrictions: 0x%02x, Alpha4: '%.4s', Alpha6: '%.6s', Alpha8: '%.8s', Alpha8U: '%.8s'",
                index, entry[2 + 4], m.alpha4[type][index], m.alpha6[type][index], m.alpha8[type][index], unicode);
  }
  const std::uint32_t size = 2 + kEntry * static_cast<std::uint32_t>(count);
  TraceInfo(code, "[Link #%u]: Sending MC2TM_LOCAL_ALPHAS_4_6_8_8U_MESSAGE ... (Size: %d)", m_linkNumber,
            static_cast<int>(size));
  Queue(MC2TM_LOCAL_ALPHAS_4_6_8_8U_MESSAGE, body, size);
}

// The number goes out as given. TrunkCrosspoints passes the 1-based port number just as it
// received it.
void CTelexConnectionHandler::SendTrunkQuery(std::uint16_t portNumber) {
  std::uint8_t body[2];
  PutBe16(body, portNumber);
  TraceInfo(TelexTraceCode(48), "[Link #%u]: Sending MC2TM_TRUNK_QUERY_MESSAGE ... Trunk Port #: %d", m_linkNumber,
            portNumber);
  Queue(MC2TM_TRUNK_QUERY_MESSAGE, body, sizeof body);
}

void CTelexConnectionHandler::SendFunctionActive(int type, int index, bool active) {
  std::uint8_t body[4] = {static_cast<std::uint8_t>(type), 0, 0, static_cast<std::uint8_t>(active ? 1 : 0)};
  PutBe16(body + 1, static_cast<std::uint32_t>(index + 1));
  TraceInfo(TelexTraceCode(41),
            "[Link #%u]: Sending MC2TM_FUNCTION_ACTIVE_MESSAGE ... Function Type: %d, Function Index: %d, Active Flag: %d",
            m_linkNumber, type, index, active ? 1 : 0);
  Queue(MC2TM_FUNCTION_ACTIVE_MESSAGE, body, sizeof body);
}

}  // namespace orun
