/*
 * Brings an accepted connection to the point where a handler serves it. The first bytes choose the
 * frame form, then Deliver looks at each message before the handler does: an identity or a first
 * login makes RunFactory create and attach the handler. After that, messages pass through to it,
 * and those Deliver acts on itself are passed on too. A failover link is given its handler at
 * construction, so RunFactory does nothing there.
 */
#include "server/link/CServerLink.h"

#include <cstring>

#include "common/net/ApplicationIds.h"
#include "common/base/CSoftwareVersion.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageSend.h"
#include "common/log/Trace.h"
#include "server/services/ApplicationUpdateService.h"
#include "server/link/CListeningThread.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
// First chunks a legacy peer sends: a compatibility request (8 + 8) or a login (8 + 108).
constexpr std::size_t kLegacyHandshakeBytes = 16;
constexpr std::size_t kLegacyLoginBytes = 116;
// One panel client of old versions sent no platform: it is the iOS build.
constexpr std::uint32_t kPlatformlessPanelClientId = 0x504C52DCu;
constexpr std::uint32_t kPlatformBits = 0xF0u;
constexpr std::uint32_t kIosPlatformBits = 0x20u;

}  // namespace

std::uint32_t CServerLink::OwnPackedVersion() {
  static const std::uint32_t packed = CSoftwareVersion(true).GetPacked();
  return packed;
}

CServerLink::CServerLink(std::unique_ptr<CIpSocket> socket, const CHandlerFactory& factory,
                         std::string admittedAddress)
    : CLink(std::move(socket), nullptr, false, kLinkBufferBytes),
      m_factory(factory),
      m_admittedAddress(std::move(admittedAddress)) {}

// The place is released here and nowhere else in the class, so it stays taken for the whole life
// of the object, not just until the socket closes.
CServerLink::~CServerLink() {
  if (!m_admittedAddress.empty()) DataPortAdmission().Release(m_admittedAddress);
}

CConnectionAdmission& CServerLink::DataPortAdmission() {
  // Never destroyed: a link thread still ending at process exit gives its
  // place back after static destructors have run.
  static CConnectionAdmission* const admission =
      new CConnectionAdmission(kMaxDataLinksPerAddress, kMaxConnectionThreads, kReservedDataLinks);
  return *admission;
}

// The factory is only there because the member needs a value: RunFactory returns before using it
// while a handler is attached.
CServerLink::CServerLink(std::unique_ptr<CIpSocket> socket, CConnectionHandler& handler,
                                                 int bufferBytes)
    : CLink(std::move(socket), &handler, false, bufferBytes), m_factory(CHandlerFactory::ForDataPort(nullptr)) {}

FirstBytes CServerLink::ClassifyFirstBytes(const std::uint8_t* data, std::size_t bytes) {
  return ClassifyFirstChunk(data, bytes);
}

// Without the start marker, the first chunk must have exactly one of the two legacy sizes, so a
// 10-byte chunk is refused rather than waited on. That size check also guarantees that the read at
// offset 4 stays inside the data. Of the three legacy signs, one is enough.
FirstBytes CServerLink::ClassifyFirstChunk(const std::uint8_t* data, std::size_t bytes) {
  if (data == nullptr || bytes < 4) return FirstBytes::NeedMore;
  if (GetLe32(data) == kFrameStartMarker) return FirstBytes::Framed;
  if (bytes != kLegacyHandshakeBytes && bytes != kLegacyLoginBytes) return FirstBytes::Refuse;
  const bool looksLegacy = GetLe16(data) == 1 || GetLe16(data + 2) == 0 || GetLe32(data + 4) == kLegacyHandshakeBytes;
  return looksLegacy ? FirstBytes::Legacy : FirstBytes::Refuse;
}

// A payload that is too short leaves the stored id and version as they were. The name only selects
// the trace text.
void CServerLink::StoreIdentity(const char* name, const std::uint8_t* payload, int length) {
  if (length < static_cast<int>(sizeof(ApplicationIdentityPayload))) {
    TraceError(kTrace, "[%s] ***ERROR*** %s too short (Size: %d)", PeerText().c_str(), name, length);
    return;
  }
  m_applicationId = GetLe32(payload);
  m_peerVersion = GetLe32(payload + 4);
  if (std::strcmp(name, "APPLICATION_ID") == 0) {
    TraceInfo(kTrace, "[%s] Received APPLICATION_ID (Size:%d) ... App ID: 0x%08x, Version: 0x%08x", PeerText().c_str(),
              length, m_applicationId, m_peerVersion);
  } else {
    TraceInfo(kTrace, "[%s] Received APPLICATION_COMPATIBILITY_REQUEST (Size: %d) ... App ID: 0x%08x, Version: 0x%08x",
              PeerText().c_str(), length, m_applicationId, m_peerVersion);
  }
}

void CServerLink::Deliver(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                      int length) {
  switch (id) {
    case Id(MessageId::APPLICATION_ID):
      StoreIdentity("APPLICATION_ID", payload, length);
      // StoreIdentity does not report failure, so the length is tested again here. A short
      // identity arriving first creates no handler, and the link is then closed below.
      if (length >= static_cast<int>(sizeof(ApplicationIdentityPayload))) RunFactory();
      break;
    case Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST): {
      StoreIdentity("APPLICATION_COMPATIBILITY_REQUEST", payload, length);
      if (length < static_cast<int>(sizeof(ApplicationIdentityPayload))) break;
      // The version is kept as sent for the compatibility and update checks, while the handler and
      // the answer's format use the completed one. For the platformless panel client, a low byte
      // of 0x05 becomes 0x25.
      const std::uint32_t received = m_peerVersion;
      if (m_applicationId == kPlatformlessPanelClientId && (m_peerVersion & kPlatformBits) == 0)
        m_peerVersion |= kIosPlatformBits;
      const bool compatible = IsApplicationVersionCompatible(m_applicationId, received);
      const bool update = ApplicationUpdateService().IsUpdateAvailable(m_applicationId, received);
      RunFactory();
      // The answer needs the handler's outgoing queue, so it can only follow the factory. An
      // incompatible peer is still given a handler and told so; this code does not close its link
      // for that.
      if (Handler() != nullptr) AnswerCompatibility(compatible, update);
      break;
    }
    case Id(MessageId::APPLICATION_INFO_REQUEST):
    case Id(MessageId::APPLICATION_COMPONENT_INFO_REQUEST):
    case Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST):
      // Answers travel through the handler's queue, so one of these requests arriving before any
      // identity gets none and ends the link below.
      if (Handler() != nullptr)
        ApplicationUpdateService().AnswerRequest(PeerText(), id, payload, length, m_peerVersion,
                                                 *Handler()->GetOutgoingQueue());
      break;
    case Id(MessageId::CLIENT_LOGIN_REQUEST):
      if (Handler() == nullptr) {
        // A login arriving first carries no identity, so the id is assumed and the peer version
        // handed to the factory is still 0.
        m_applicationId = kApplicationIdDeskset;
        RunFactory();
      }
      break;
    case Id(MessageId::ADMIN_LOGIN_REQUEST):
      if (Handler() == nullptr) {
        m_applicationId = kApplicationIdOverseer;
        RunFactory();
      }
      break;
    default: break;
  }
  if (Handler() == nullptr) {
    // Nothing serves this peer: end the link without a word.
    if (!IsLinkClosing())
      TraceError(kTrace, "[%s] ***ERROR*** %s (ID: %d) yields no handler ... Closing connection", PeerText().c_str(),
                 MessageName(id), id);
    RequestLinkClose();
    return;
  }
  Handler()->OnMessage(id, parameter, payload, length);
}

// Runs once per link in effect: a later identity message updates the link's own id and version,
// but not those already given to the handler.
void CServerLink::RunFactory() {
  if (Handler() != nullptr) return;
  const CreatedHandler created = m_factory.Create(m_applicationId, m_peerVersion, GetPeerAddress(), PeerText());
  if (created.handler == nullptr) {
    RequestLinkClose();
    return;
  }
  // The handler learns its peer's identity before it is attached, so it has both values by the
  // time the link can call it.
  created.handler->SetPeerApplicationId(m_applicationId);
  created.handler->SetPeerVersion(m_peerVersion);
  AttachHandler(created.handler, true, created.bufferBytes);
  if (created.keepAlives) StartKeepAlives();
}

// Must be called with a handler attached, since the queue is taken from it without a check. Peers
// below 2.3 get the older layout, which carries just the two flags set here; 2.3 and later also
// receive the server's id and version.
void CServerLink::AnswerCompatibility(bool compatible, bool updateAvailable) {
  CMessageFifo& queue = *Handler()->GetOutgoingQueue();
  bool queued;
  if (IsVersionOlderThan(m_peerVersion, 2, 3)) {
    LegacyCompatibilityResponsePayload answer{};
    answer.compatible = compatible ? 1 : 0;
    answer.updateAvailable = updateAvailable ? 1 : 0;
    queued = QueueMessage<MessageId::APPLICATION_COMPATIBILITY_RESPONSE>(queue, 0, answer);
  } else {
    CompatibilityResponsePayload answer{};
    answer.applicationId = kApplicationIdCrossbar;
    answer.packedVersion = OwnPackedVersion();
    answer.compatible = compatible ? 1 : 0;
    answer.updateAvailable = updateAvailable ? 1 : 0;
    queued = QueueMessage<MessageId::APPLICATION_COMPATIBILITY_RESPONSE>(queue, 0, answer);
  }
  if (!queued) TraceError(kTrace, "[%s] ***ERROR*** Compatibility response not queued", PeerText().c_str());
}

}  // namespace orun
