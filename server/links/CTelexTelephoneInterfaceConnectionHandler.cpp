/*
 * Tells the far end of a telephone interface link the SIP lines' numbers, names and call states,
 * and takes dial, drop and alpha messages from it. Dispatch handles what arrives; a status message
 * sets m_remoteStatus, which UpdateRole weighs against the other link's to choose the primary.
 * Becoming primary sets the step to kStepCompletePrimary; ProcessState then sends the full picture
 * once and moves to kStepNormal, where it runs the dial timers, sends changed names and polls the
 * alpha counters. Names, counters and capabilities sit in tables shared by the links, so a link
 * that takes over knows what was last exchanged.
 */
#include "server/links/CTelexTelephoneInterfaceConnectionHandler.h"

#include <algorithm>

#include "common/log/Trace.h"
#include "common/rudp/RudpExecutive.h"
#include "platform/Text.h"
#include "server/links/TelexProtocol.h"

namespace orun {
namespace {

// 20 units of text and the terminator.
constexpr int kNameUnits = 21;

// The tables every link of the process shares; the task thread alone uses
// them, except the capabilities, which the thread's status check may read.
struct SharedTables {
  char16_t lastNames[kTifLines][kNameUnits] = {};
  std::atomic<std::uint8_t> capabilities{0};
  std::uint16_t counters[3] = {};

  void Clear() {
    // Emptying the first unit is enough, as the names are read back as terminated strings.
    for (auto& name : lastNames) name[0] = u'\0';
    capabilities.store(0, std::memory_order_release);
    std::fill(std::begin(counters), std::end(counters), 0);
  }
};

SharedTables& Tables() {
  static SharedTables tables;
  return tables;
}

// The name as it is kept: at most 20 units.
std::u16string_view Kept(const std::u16string& name) {
  // The result is a view into name, so name must outlive it.
  return std::u16string_view(name).substr(0, kNameUnits - 1);
}

}  // namespace

CTelexTelephoneInterfaceConnectionHandler::CTelexTelephoneInterfaceConnectionHandler(std::uint32_t linkNumber,
                                                                                     ITelephoneLines& lines)
    : CDualLinkHandler(linkNumber, kTifHandlerTrace), m_lines(lines), m_dialer(lines, TelephoneLineStatus()) {
  // Link 0 starts the shared state afresh for the whole process, so it has to be made before
  // another link has stored anything there.
  if (linkNumber == 0) {
    Tables().Clear();
    TelephoneLineStatus().Clear();
  }
}

// The link is destroyed here while this class's members and overrides still exist; once the base
// destructor runs, they are gone.
CTelexTelephoneInterfaceConnectionHandler::~CTelexTelephoneInterfaceConnectionHandler() { Destroy_Link(); }

void CTelexTelephoneInterfaceConnectionHandler::OnLinkDown() {
  m_startupStep.store(kStepLinkDown, std::memory_order_release);
  // 0 means that no status has been heard since the link went down, so UpdateRole no longer counts
  // this link as a candidate for primary.
  m_remoteStatus = 0;
}

void CTelexTelephoneInterfaceConnectionHandler::OnLinkUp() {
  m_startupStep.store(kStepLinkUp, std::memory_order_release);
}

void CTelexTelephoneInterfaceConnectionHandler::OnMessagePendingWhileDown() {
  TraceInfo(m_traceCode, "[Link #%u]: CTelexTelephoneInterfaceConnectionHandler::ProcessStateless: Link down, message pending",
            m_linkNumber);
}

void CTelexTelephoneInterfaceConnectionHandler::Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) {
  // Push also fails while the queue is disabled, so only a failure with the queue enabled is
  // reported as a full queue. Nothing is retried here.
  if (!Push(id, body, size) && IsQueueEnabled())
    TraceError(m_traceCode, "[Link #%u]: ***ERROR*** Outgoing queue full: message 0x%02x dropped", m_linkNumber, id);
}

void CTelexTelephoneInterfaceConnectionHandler::Malformed(std::uint8_t id, std::uint32_t size) {
  TraceWarning(m_traceCode, "[Link #%u]: ***WARNING*** Malformed message dropped (Size: %d) ... Message ID: 0x%02x",
               m_linkNumber, static_cast<int>(size), id);
}

void CTelexTelephoneInterfaceConnectionHandler::Dispatch(const std::uint8_t* payload, std::uint32_t length) {
  if (length == 0) return;
  // The first byte is the id and the rest the body, so size is one less than length. The traces
  // and Malformed take the full length; handlers that get only body and size add the 1 back.
  const std::uint8_t id = payload[0];
  const std::uint8_t* body = payload + 1;
  const std::uint32_t size = length - 1;
  const int traced = static_cast<int>(length);
  switch (id) {
    case MC2TIF_STATUS_MESSAGE:
      if (size < 1) return Malformed(id, length);
      TraceInfo(m_traceCode, "[Link #%u]: Processing MC2TIF_STATUS_MESSAGE (Size: %d), status: %d", m_linkNumber, traced,
                body[0]);
      // A received 0 is stored as 2, since 0 in m_remoteStatus already means nothing heard. 1 is
      // stored as it is, and other values leave the last status in place.
      if (body[0] == 0) m_remoteStatus = 2;
      if (body[0] == 1) m_remoteStatus = 1;
      return;
    case MC2TIF_DIAL_DROP_REQUEST_MESSAGE: {
      TraceInfo(m_traceCode, "[Link #%u]: Processing MC2TIF_DIAL_DROP_REQUEST_MESSAGE (Size: %d)", m_linkNumber, traced);
      TifDialDrop message;
      if (!DecodeDialDrop(body, size, message)) return Malformed(id, length);
      m_dialer.ProcessDialDrop(message.line, message.codes, message.count);
      return;
    }
    case MC2TIF_MC_CAPABILITIES_MESSAGE: {
      if (size < 1) return Malformed(id, length);
      const std::uint8_t more = size > 1 ? body[1] : 0;
      TraceInfo(m_traceCode, "[Link #%u]: Processing MC2TIF_MC_CAPABILITIES_MESSAGE (Size: %d) ... Supported Capabilites: 0x%02x%02x",
                m_linkNumber, traced, more, body[0]);
      // Only the two alpha capabilities are kept, so the later tests see no other bits. The
      // optional second byte goes into the trace alone.
      Tables().capabilities.store(body[0] & (kTifCapabilityAlphas | kTifCapabilityUnicodeAlphas), std::memory_order_release);
      return;
    }
    case MC2TIF_ALPHA_CHANGE_COUNTERS_MESSAGE:
      return ProcessAlphaChangeCounters(body, size);
    case MC2TIF_ALPHAS_MESSAGE:
      return ProcessAlphas(body, size);
    default:
      TraceWarning(m_traceCode, "[Link #%u]: ***WARNING*** Processing unhandled message(Size: %d) ... Message ID: 0x%02x",
                   m_linkNumber, traced, id);
  }
}

bool CTelexTelephoneInterfaceConnectionHandler::AlphasSupported() const {
  return (Tables().capabilities.load(std::memory_order_acquire) & kTifCapabilityAlphas) != 0;
}

std::uint8_t CTelexTelephoneInterfaceConnectionHandler::AlphaSizes() const {
  // Worked out anew for each message, because it depends on the local setting to ignore Unicode
  // alphas as well as on capabilities that a later message may change.
  return TifAlphaSizes(m_lines.IgnoreUnicodeAlphas(), Tables().capabilities.load(std::memory_order_acquire));
}

void CTelexTelephoneInterfaceConnectionHandler::SendQueryAlphas(std::uint8_t type, std::uint16_t index) {
  std::uint8_t body[7] = {AlphaSizes(), type, 0, 0, 0, 1, 1};
  // The index goes out high byte first: 300 (0x012C) becomes 01 2C in bytes 2 and 3.
  PutBe16(body + 2, index);
  TraceInfo(m_traceCode,
            "[Link #%u]: Sending TIF2MC_QUERY_ALPHAS_MESSAGE ... Alphas Size: 0x%02x, Function Type: 0x%02x, Starting "
            "Function Index: %d",
            m_linkNumber, body[0], type, index);
  Queue(TIF2MC_QUERY_ALPHAS_MESSAGE, body, sizeof body);
}

void CTelexTelephoneInterfaceConnectionHandler::ProcessAlphaChangeCounters(const std::uint8_t* body, std::uint32_t size) {
  TifAlphaCounters received;
  if (!DecodeAlphaChangeCounters(body, size, received)) return Malformed(MC2TIF_ALPHA_CHANGE_COUNTERS_MESSAGE, size + 1);
  std::uint16_t* stored = Tables().counters;
  // A type counts as changed when its bit is set in received.types and its counter differs from
  // the stored one. With types 0x05, received counters 7, 0, 9 and stored 7, 3, 8, only type 2
  // differs, so changed becomes 0x04; the stored 3 is left alone because bit 1 is not set.
  std::uint8_t changed = 0;
  for (int t = 0; t < 3; ++t)
    if ((received.types & (1u << t)) != 0 && received.counters[t] != stored[t]) changed |= static_cast<std::uint8_t>(1u << t);
  if (changed == 0) return;
  TraceInfo(m_traceCode,
            "[Link #%u]: Processing MC2TIF_ALPHA_CHANGE_COUNTERS_MESSAGE (Size: %d) ... Alphas Sizes: 0x%02x, FunctionTypes: 0x%04x",
            m_linkNumber, static_cast<int>(size + 1), received.sizes, received.types);
  for (int client : m_lines.SipClients(true)) {
    std::uint8_t type;
    std::uint16_t index;
    // The lookup's result is tested first, since type and index are not initialized before it. The
    // range test then keeps the shift to the three types that have counters.
    if (!m_lines.RtsAlphaFunction(client, type, index) || type > 2 || (changed & (1u << type)) == 0) continue;
    TraceInfo(m_traceCode, "[Link #%u]: Request Alphas: LabelId: %d, Function Type: %d, # of Alphas: %d", m_linkNumber,
              client, type, 1);
    SendQueryAlphas(type, index);
  }
  // Stored even if no line uses a changed type, so the same counters do not start another round of
  // queries.
  for (int t = 0; t < 3; ++t)
    if ((received.types & (1u << t)) != 0) stored[t] = received.counters[t];
}

void CTelexTelephoneInterfaceConnectionHandler::ProcessAlphas(const std::uint8_t* body, std::uint32_t size) {
  TifAlphas alphas;
  if (!DecodeAlphas(body, size, alphas)) return Malformed(MC2TIF_ALPHAS_MESSAGE, size + 1);
  TraceInfo(m_traceCode,
            "[Link #%u]: Processing MC2TIF_ALPHAS_MESSAGE (Size: %d) ... Alphas Size: 0x%02x, Function Type: %d, # of Alphas: %d",
            m_linkNumber, static_cast<int>(size + 1), alphas.sizeCode, alphas.type, static_cast<int>(alphas.count));
  for (std::size_t i = 0; i < alphas.count; ++i) {
    const TifAlpha alpha = AlphaAt(alphas, i);
    // An alpha that belongs to no line is skipped and the rest of the message is still used.
    const int line = m_lines.LineOfAlphaFunction(alphas.type, alpha.index);
    if (line < 0) continue;
    const std::u16string_view text(alpha.text, static_cast<std::size_t>(alpha.length));
    TraceInfo(m_traceCode, "Alpha:'%s', index: %d, size: %d, siLabelId: %d", Utf16ToUtf8(text).c_str(), alpha.index,
              alphas.sizeCode, line);
    m_lines.SetSipLineAlpha(line, text);
  }
}

// Chooses the role from this link's remote status and the other link's. Own 1 with other 0 or 2
// makes this link primary; other 1 with own 0 or 2 makes it secondary. Two 1s change nothing, and
// neither does a 2 on either side without a 1 on the other. Two 0s take the role from a primary
// only; a secondary stays secondary. The step changes together with the role, except on the way to
// unknown, where it is kept.
void CTelexTelephoneInterfaceConnectionHandler::UpdateRole(std::uint32_t other) {
  CTaskLock lock;
  const std::uint32_t own = m_remoteStatus;
  const std::uint32_t role = Role();
  const char* text = nullptr;
  std::uint32_t next = role, step = StartupStep();
  if (own == 0 && other == 0) {
    if (role == kRolePrimary) {
      next = kRoleUnknown;
      text = "[Link #%u]: Switching to Unknown ... Remote Link State: %d, Main or Backup Remote Link State: %d";
    }
  } else if (own == 1) {
    if (other != 1 && role != kRolePrimary) {
      next = kRolePrimary;
      // Makes the next ProcessState send the full startup report on this link before any regular
      // update.
      step = kStepCompletePrimary;
      text = "[Link #%u]: Switching to Primary ... Remote Link State: %d, Main or Backup Remote Link State: %d";
    }
  } else if (other == 1 && role != kRoleSecondary) {
    next = kRoleSecondary;
    // Takes the link out of kStepNormal, so ProcessState stops sending names and polls on it.
    step = kStepLinkUp;
    text = "[Link #%u]: Switching to Secondary ... Remote Link State: %d, Main or Backup Remote Link State: %d";
  }
  if (text == nullptr) return;
  TraceInfo(m_traceCode, text, m_linkNumber, static_cast<int>(own), static_cast<int>(other));
  m_role.store(next, std::memory_order_release);
  m_startupStep.store(step, std::memory_order_release);
  Signal_Event();
}

void CTelexTelephoneInterfaceConnectionHandler::ProcessState() {
  if (m_link_state != LINK_UP) return;
  const std::uint32_t step = StartupStep();
  if (step == kStepCompletePrimary) return CompletePrimaryStartup();
  // The remaining steps have no periodic work, so a link still waiting to become primary sends
  // nothing from here.
  if (step != kStepNormal) return;
  m_dialer.ProcessTimers();
  SendChangedNames();
  if (AlphasSupported() && m_alphaPoll.IsExpired()) {
    // 0x07 sets bits 0 to 2, the three function types whose counters ProcessAlphaChangeCounters
    // compares.
    const std::uint8_t body[3] = {AlphaSizes(), 0x07, 0};
    Queue(TIF2MC_ALPHA_CHANGE_COUNTERS_REQUEST_MESSAGE, body, sizeof body);
    m_alphaPoll.Start(kAlphaPollMs);
  }
}

void CTelexTelephoneInterfaceConnectionHandler::CompletePrimaryStartup() {
  TraceInfo(m_traceCode,
            "[Link #%u]: CTelexTelephoneInterfaceConnectionHandler::ProcessState: READY_TO_COMPLETE_INITIALIZATION_OF_PRIMARY_LINK",
            m_linkNumber);
  const std::vector<int> lines = m_lines.SipClients(true);
  CTifBatch numbers(*this, TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE, m_linkNumber);
  for (int line : lines) {
    numbers.Add(static_cast<std::uint16_t>(line));
    std::uint8_t type;
    std::uint16_t index;
    if (AlphasSupported() && m_lines.RtsAlphaFunction(line, type, index)) SendQueryAlphas(type, index);
  }
  numbers.Flush();
  SendNamesMessage();
  CTifBatch statuses(*this, TIF2MC_SIP_LINE_STATUS_MESSAGE, m_linkNumber);
  CTelephoneLineStatus& table = TelephoneLineStatus();
  for (int line : lines) {
    const std::uint8_t status = m_lines.IsInCall(line) ? CTelephoneLineStatus::kInUse : CTelephoneLineStatus::kIdle;
    // Recorded in the same table from which CheckPortStatusUpdate collects its changes, so the
    // table agrees with what this report tells the far end.
    table.SetSent(line, status);
    *statuses.Add(static_cast<std::uint16_t>(line)) = status;
  }
  statuses.Flush();
  m_alphaPoll.Start(kAlphaPollMs);
  // Comes last, so that the numbers, names and statuses are queued before ProcessState starts on
  // regular updates.
  m_startupStep.store(kStepNormal, std::memory_order_release);
}

// Sends the names whether or not they changed, and refreshes the shared copies that
// SendChangedNames compares against.
void CTelexTelephoneInterfaceConnectionHandler::SendNamesMessage() {
  CTifBatch names(*this, TIF2MC_SIP_LINE_NAMES_MESSAGE, m_linkNumber);
  for (int client : m_lines.SipClients(false)) {
    const std::u16string name = m_lines.LineName(client);
    char16_t* last = Tables().lastNames[client];
    TraceInfo(m_traceCode, "[Link #%u]: CTelexTelephoneInterfaceConnectionHandler::SendNamesMessage: new name: '%s', old name: '%s'",
              m_linkNumber, Utf16ToUtf8(name).c_str(), Utf16ToUtf8(last).c_str());
    const std::u16string_view kept = Kept(name);
    std::copy(kept.begin(), kept.end(), last);
    last[kept.size()] = u'\0';
    PutTifName(names.Add(static_cast<std::uint16_t>(client)), name.data(), name.size());
  }
  names.Flush();
}

void CTelexTelephoneInterfaceConnectionHandler::SendChangedNames() {
  for (int line : m_lines.TakeChangedLines()) {
    // The line is used directly as an index into lastNames, so one outside 0 to kTifLines - 1 has
    // to be dropped first.
    if (line < 0 || line >= kTifLines) continue;
    const std::u16string name = m_lines.LineName(line);
    char16_t* last = Tables().lastNames[line];
    const std::u16string_view kept = Kept(name);
    // Compares the shortened form, because that is what is stored: a full 25-unit name would
    // differ from its 20-unit copy on every pass and be sent each time.
    if (kept != std::u16string_view(last)) {
      std::copy(kept.begin(), kept.end(), last);
      last[kept.size()] = u'\0';
      CTifBatch names(*this, TIF2MC_SIP_LINE_NAMES_MESSAGE, m_linkNumber);
      PutTifName(names.Add(static_cast<std::uint16_t>(line)), name.data(), name.size());
      names.Flush();
      continue;
    }
    std::uint8_t type;
    std::uint16_t index;
    // With the name unchanged, the line's alpha is asked for again instead, provided the far end
    // supports alphas and the line has an alpha function.
    if (AlphasSupported() && m_lines.RtsAlphaFunction(line, type, index)) SendQueryAlphas(type, index);
  }
}

void CTelexTelephoneInterfaceConnectionHandler::CheckPortStatusUpdate() {
  CTifBatch statuses(*this, TIF2MC_SIP_LINE_STATUS_MESSAGE, m_linkNumber);
  int count = 0;
  // The callback fills the batch through a reference while the table goes through its changes, so
  // the batch has to outlive this call. count only numbers the trace lines.
  TelephoneLineStatus().CollectChanges([&](int line, std::uint8_t status) {
    TraceInfo(m_traceCode, "%s: CTelexTelephoneInterfaceConnectionHandler::CheckPortStatusUpdate: client: %d, status: %d, count: %d",
              m_lines.ClientName(line).c_str(), line, status, ++count);
    *statuses.Add(static_cast<std::uint16_t>(line)) = status;
  });
  statuses.Flush();
}

}  // namespace orun
