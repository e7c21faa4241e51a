/*
 * Turns what Crossbar sends one device into stored records and session calls. OnMessage hands each
 * message to ReadMessage, which comes back to the On specialisation of its id; the login answers
 * move the login core on, records go to the shared tables or the device's key, and line requests
 * go to the session. Per-client records depend on the client index, so they are stored only once
 * CLIENT_LOGIN_ACCEPTED has supplied it. The server version and the timer resolution belong to the
 * whole process, while the session pointer and the key belong to one device.
 */
#include "portlink/CPortlinkLoginSubHandler.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "client/CClientConfigurationData.h"
#include "client/LoginRequest.h"
#include "common/base/LittleEndian.h"
#include "common/base/SystemTimerResolution.h"
#include "common/codec/AudioCodecTable.h"
#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "common/net/MessageParsers.h"
#include "common/records/ClientRecords.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"
#include "portlink/IDeviceSession.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
// A codec of 5 ms frames needs 1 ms timers.
constexpr std::uint16_t kShortFrameMs = 5;
constexpr std::uint16_t kShortFrameTimerMs = 1;

// Stays 0 until a first login is accepted; each later acceptance, of whichever device, overwrites
// it.
std::atomic<std::uint32_t> g_serverPackedVersion{0};

// Returns string literals, so the pointer stays valid however long the caller keeps it. A reason
// outside 1 to 5, 0 included, gets the general text.
const char* DeviceRejectionText(std::uint8_t reason) {
  switch (reason) {
    case 1: return "Provided login name and/or password is invalid!";
    case 2: return "User is already logged on to the system!";
    case 3: return "Software version is not compatible with Server!";
    case 4: return "Login privelege has been disabled!";
    case 5: return "User name can only be used with a Deskset!";
    default: return "Login rejected!";
  }
}

// Every device's link may ask at once; the resolution is the process's.
void RequestShortFrameTimers() {
  static std::mutex mutex;
  // Covers only the calls made through this function: the mutex is local, so code that sets the
  // resolution directly is not held back by it.
  std::lock_guard lock(mutex);
  SetSystemTimerResolution(kShortFrameTimerMs);
}

}  // namespace

// The base is constructed before the members, so m_profile does not exist yet when it is passed
// on. The base constructor can bind a reference to it but must not use it.
CPortlinkLoginSubHandler::CPortlinkLoginSubHandler(CClientConfigurationData& tables, int device)
    : CServerConnectionLoginCore(tables, m_profile), m_device(device) {}

// The session is not owned. It is kept here for the message handlers and passed to the link part
// as well, so both must change together; the handlers below accept a null session and then drop
// the request.
void CPortlinkLoginSubHandler::SetSession(IDeviceSession* session) {
  m_session = session;
  SetLinkSession(session);
}

std::uint32_t CPortlinkLoginSubHandler::ServerPackedVersion() {
  // The acquire pairs with the release store made when a login is accepted. 0 means that no device
  // has been accepted yet.
  return g_serverPackedVersion.load(std::memory_order_acquire);
}

bool CPortlinkLoginSubHandler::BuildRequest(LoginRequestPayload& request) {
  return BuildLoginRequest(kDeviceClientType, LoginName(), LoginPassword(), false, GetLocalPort(), request);
}

const char* CPortlinkLoginSubHandler::RejectionText(std::uint8_t reason) const {
  return DeviceRejectionText(reason);
}

// Guards the writes to the shared tables, where the index picks the device's own place. 0 is a
// valid index, so only a negative one counts as not logged in. The record name serves the trace
// alone.
bool CPortlinkLoginSubHandler::HasClientIndex(const char* record) const {
  if (ClientIndex() >= 0) return true;
  TraceWarning(kCode, "{%s}: %s before the login was accepted: not stored", DeviceName(), record);
  return false;
}

void CPortlinkLoginSubHandler::StoreAudioSettings(const std::uint8_t* payload, std::size_t bytes) {
  // Both audio messages come through here, so the trace of a refused record carries this name for
  // either of them.
  if (!HasClientIndex("CONFIGURATION_DATA_AUDIO_SETTINGS")) return;
  // A record the core refuses ends here, so the timer choice below never rests on settings that
  // were not stored.
  if (!CServerConnectionLoginCore::StoreAudioSettings(payload, bytes)) return;
  // Read back from the table rather than from the payload, so the codec tested is the one now
  // stored for this device. Zeroed first because the result of the read is discarded.
  tagAudioSettings settings{};
  (void)Tables().GetAudioSettingsRecord(ClientIndex(), settings);
  // A codec with 5 ms frames asks for 1 ms timers; one with 20 ms frames changes nothing. Going
  // back to a longer frame does not undo an earlier request here.
  if (GetAudioCodecFrameDuration(settings.codec) == kShortFrameMs) RequestShortFrameTimers();
}

// --- The reader --------------------------------------------------------------------------

void CPortlinkLoginSubHandler::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                         int length) {
  // Passes itself as the dispatch target: an id with a specialisation below lands there, and the
  // other catalogue messages land in the general On, which only traces them. Several handlers read
  // a fixed structure without looking at the byte count, so they rely on a payload of at least
  // that size.
  ReadMessage(*this, id, parameter, payload, length);
}

// Every message the reader does not act on.
template <MessageId kId>
void CPortlinkLoginSubHandler::On(std::uint16_t, const std::uint8_t*, std::size_t bytes) {
  TraceNotRecognized(Id(kId), bytes);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_LOGIN_ACCEPTED>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t) {
  // Only a login that is waiting for its answer may be accepted. A repeated or late acceptance is
  // ignored and so cannot change the index or the version.
  if (GetProtocolState() != kWaitForAnswerState) return;
  LoginAcceptedPayload accepted;
  // Copied instead of cast, because the payload is a plain byte pointer with no promise of
  // alignment.
  std::memcpy(&accepted, payload, sizeof accepted);
  // The index later selects a place in the tables, so it must lie from 0 to kMaxClients - 1.
  // Anything higher fails the login before the version or the index is taken over.
  if (accepted.clientIndex >= kMaxClients) {
    TraceError(kCode, "[%s] ***ERROR*** CLIENT_LOGIN_ACCEPTED with client index %u", Name(),
               static_cast<unsigned>(accepted.clientIndex));
    FailLogin("Login rejected!");
    return;
  }
  // Published before AcceptLogin, so whatever the acceptance sets going already finds the new
  // version.
  g_serverPackedVersion.store(accepted.serverPackedVersion, std::memory_order_release);
  AcceptLogin(accepted);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_LOGIN_COMPLETE>(std::uint16_t, const std::uint8_t*, std::size_t) {
  CompleteLogin();
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_LOGIN_REJECTED>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t) {
  // The first payload byte is the reason, in the numbering that DeviceRejectionText puts into
  // words.
  Reject(payload[0]);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_DEBUG_FILTER>(std::uint16_t parameter, const std::uint8_t* payload,
                                                                  std::size_t bytes) {
  std::uint32_t words[kMaxDebugFilterWords];
  std::uint16_t count = 0;
  // The words are parsed into a local array first; if the check gives anything but Ok, the filters
  // in force stay as they are.
  if (ParseDebugFilter(parameter, payload, bytes, words, count) != PayloadCheck::Ok) return;
  TraceInfo(kCode, "[%s] Processing CLIENT_DEBUG_FILTER ... # of filters: %d", Name(), count);
  DebugFilter().SetFilters(count, words, true);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_STATUS_RESPONSE>(std::uint16_t, const std::uint8_t* payload,
                                                                     std::size_t) {
  StatusResponsePayload response;
  std::memcpy(&response, payload, sizeof response);
  if (m_session) m_session->SetStatusResponse(response.packetsReceived, response.packetsLost);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::RELEASE_REMOTE_TALK_REQUEST>(std::uint16_t, const std::uint8_t*,
                                                                          std::size_t) {
  TraceInfo(kCode, "{%s}: Processing REMOTE_DISCONNECT_REQUEST from Clied ID", DeviceName());
  if (!m_session) return;
  // Every kind of device gets its row refreshed, but only a telephone has a line to hang up.
  m_session->SetRowRefresh();
  if (m_session->IsTelephone()) m_session->HangUp();
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::DIAL_SEQUENCE_REQUEST>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t) {
  DialSequencePayload request;
  std::memcpy(&request, payload, sizeof request);
  // The digits end at their terminator or at the field's 50 characters.
  const std::string digits = WideFieldToUtf8(request.digits);
  TraceInfo(kCode, "{%s}: Processing DIAL_SEQUENCE_REQUEST for %s", DeviceName(), digits.c_str());
  // A device that is no telephone, or has no session, leaves only the trace above and dials
  // nothing.
  if (m_session && m_session->IsTelephone()) m_session->Dial(digits);
}

// Takes the same path as CONFIGURATION_DATA_AUDIO_SETTINGS, including the index test and the
// request for short timers.
template <>
void CPortlinkLoginSubHandler::On<MessageId::CLIENT_AUDIO_SETTINGS>(std::uint16_t, const std::uint8_t* payload,
                                                                    std::size_t bytes) {
  StoreAudioSettings(payload, bytes);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  StoreAudioSettings(payload, bytes);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_OPTIONS (Size: %d)", DeviceName(),
            static_cast<int>(bytes));
  // Tested after the trace, so a record that comes too early still shows up in the log before it
  // is dropped.
  if (!HasClientIndex("CONFIGURATION_DATA_CLIENT_OPTIONS")) return;
  (void)Tables().SetClientOptions(ClientIndex(), payload, bytes);
}

// These options hold for the system and not for one client, so no client index is asked for here.
template <>
void CPortlinkLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  (void)StoreSystemOptions(payload, bytes);
}

// Needs no client index: the key was fixed by the device number at construction. The wide fields
// become UTF-8 because the key takes byte strings, and a failed write is not reported.
template <>
void CPortlinkLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS>(std::uint16_t,
                                                                                    const std::uint8_t* payload,
                                                                                    std::size_t) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_CREDENTIALS", DeviceName());
  tagClientCredentials credentials;
  std::memcpy(&credentials, payload, sizeof credentials);
  (void)m_device.SetUserName(WideFieldToUtf8(credentials.loginName));
  (void)m_device.SetPassword(WideFieldToUtf8(credentials.loginPassword));
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_ON>(std::uint16_t, const std::uint8_t* payload,
                                                                           std::size_t) {
  // Two bytes, low byte first: 0x2C 0x01 gives 300. Widened to int, the label lies from 0 to 65535
  // and is never negative.
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_ON from Client %d", DeviceName(), label);
  if (m_session) m_session->OnCallNotificationOn(label);
}

template <>
void CPortlinkLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_OFF>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t) {
  // Read the same way as in the ON message, so both give the session the same label for the same
  // client.
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_OFF from Client %d", DeviceName(), label);
  if (m_session) m_session->OnCallNotificationOff(label);
}

}  // namespace orun
