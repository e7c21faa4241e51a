/*
 * Plays the server's side of one deskset login over a real link. ServeLogin starts a thread that
 * accepts a connection, answers the compatibility and login requests, sends a small configuration
 * built from the setup, waits for a datagram on the audio port and then keeps the link alive until
 * Drop. The test's thread follows it through m_loggedIn and the failure text, which a mutex
 * guards. The functions ahead of the class code each build the payload of one configuration
 * message.
 */
#include "deskset/gui_tests/ScriptedCrossbar.h"

#include <cstring>

#include "client/tests/ScriptedServerMessages.h"
#include "common/base/CSoftwareVersion.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "common/records/SystemRecords.h"
#include "platform/Clock.h"
#include "tests/support/ValueBytes.h"
#include "tests/support/WaitFor.h"

namespace orun::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kConnectWaitMs = 20000;  // deskset starts, then the operator logs in
constexpr int kMessageWaitMs = 10000;
constexpr int kKeepAliveEveryMs = 1000;
constexpr std::uint8_t kDesktopClientType = 10;

using test::AsBytes;

// The audio port passed in is m_audio's own, so the panel's path test arrives where Script waits
// for it at the end of the login.
Bytes SystemOptions(const ScriptedCrossbarSetup& setup, std::uint16_t audioPort) {
  tagSystemOptions options{};
  options.primaryServerAudioPort = audioPort;
  options.lumicastRtspPort = setup.rtspPort;
  options.lumicastRtspOverHttpPort = setup.httpPort;
  options.geoMappingServerAddress = setup.geoMappingAddress;
  options.geoMappingServerPort = setup.geoMappingPort;
  return AsBytes(options);
}

Bytes ClientOptions(const ScriptedCrossbarSetup& setup) {
  tagClientOptions options{};
  options.panel.rtspStreamingMethod = setup.streamingMethod;
  options.panel.buttons = setup.panelButtons;
  return AsBytes(options, kPanelClientOptionsBytes);
}

Bytes SystemList() {
  tagSystemListItem main{};
  SetWideField(main.name, "Main");
  return AsBytes(main);
}

Bytes Label(const ScriptedSelectorClient& selector) {
  tagLabelInfo info{};
  info.labelId = selector.labelId;
  info.labelType = static_cast<std::uint8_t>(selector.clientType);
  info.labelIndex = static_cast<std::int16_t>(selector.client);
  SetWideField(info.selectorName, selector.name);
  return AsBytes(info);
}

// Each selector becomes a listen entry in setup order. The setup must hold no more selectors than
// block.entries has room for.
Bytes ListenSelectors(const ScriptedCrossbarSetup& setup) {
  tagSelectorAssignments block{};
  block.activationLabel = -1;
  block.selectorCount = static_cast<std::int16_t>(setup.selectors.size());
  block.selectorsPerRow = 4;
  for (std::size_t i = 0; i < setup.selectors.size(); ++i) {
    block.entries[i].labelId = setup.selectors[i].labelId;
    block.entries[i].type = kSelectorListen;
  }
  return AsBytes(block, SelectorAssignmentsUsedSize(block));
}

Bytes OnlineClients(const ScriptedCrossbarSetup& setup) {
  Bytes bits(kClientBitSetBytes, 0);
  for (const ScriptedSelectorClient& selector : setup.selectors) {
    // One bit per client, lowest bit first: client 5 sets 0x20 in byte 0, client 10 sets 0x04 in
    // byte 1. Client numbers must lie from 0 to kClientBitSetBytes * 8 - 1; a client listed twice
    // changes nothing.
    bits[static_cast<std::size_t>(selector.client) / 8] |= static_cast<std::uint8_t>(1u << (selector.client % 8));
  }
  return bits;
}

}  // namespace

// Listening starts here, so the port is known before ServeLogin runs. m_link has to be declared
// before m_port, as members are initialised in declaration order.
CScriptedCrossbar::CScriptedCrossbar() : m_port(m_link.Listen()) {}

CScriptedCrossbar::~CScriptedCrossbar() { Drop(); }

void CScriptedCrossbar::ServeLogin(const ScriptedCrossbarSetup& setup) {
  // The previous thread must be joined before the flags are reset: it could still set m_loggedIn,
  // and assigning to a joinable std::thread terminates the program.
  Drop();
  m_stop = false;
  m_loggedIn = false;
  m_pending.clear();
  // The setup is captured by copy, so the caller's may go out of scope while the thread runs.
  m_thread = std::thread([this, setup] { Serve(setup); });
}

bool CScriptedCrossbar::WaitLoggedIn(int timeoutMs) {
  // A failure also ends the wait, so a broken login is reported without using up the time-out; the
  // last test tells the two outcomes apart.
  return WaitFor([this] { return m_loggedIn.load() || !Failure().empty(); }, timeoutMs) && m_loggedIn;
}

void CScriptedCrossbar::Drop() {
  // KeepAlive looks at m_stop between rounds, but Script does not, so a Drop during the login
  // waits for the script to end, up to 20 s if nothing connects.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

std::string CScriptedCrossbar::Failure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

void CScriptedCrossbar::Fail(const std::string& what) {
  std::lock_guard lock(m_mutex);
  // The first failure is kept, since later ones tend to follow from it.
  if (m_failure.empty()) m_failure = what;
}

void CScriptedCrossbar::Serve(ScriptedCrossbarSetup setup) {
  if (Script(setup)) {
    // Set before KeepAlive, which returns only on a stop or a failed send.
    m_loggedIn = true;
    KeepAlive();
  }
  m_link.Close();
}

bool CScriptedCrossbar::Script(const ScriptedCrossbarSetup& setup) {
  if (!m_link.AcceptOne(kConnectWaitMs)) {
    Fail("deskset did not connect");
    return false;
  }
  if (!Expect(Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST))) return false;
  CompatibilityResponsePayload compatible{};
  compatible.applicationId = kApplicationIdCrossbar;
  compatible.packedVersion = CSoftwareVersion(true).GetPacked();
  compatible.compatible = 1;
  if (!Send(Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE), 0, AsBytes(compatible))) return false;
  if (!Expect(Id(MessageId::CLIENT_LOGIN_REQUEST))) return false;

  LoginAcceptedPayload accepted{};
  accepted.serverPackedVersion = CSoftwareVersion(true).GetPacked();
  accepted.clientIndex = static_cast<std::uint16_t>(setup.ownClient);
  accepted.clientType = kDesktopClientType;
  const std::uint16_t own = static_cast<std::uint16_t>(setup.ownClient);
  // The chain stops at the first failed send, whose message id Send has already recorded.
  bool sent = Send(Id(MessageId::CLIENT_LOGIN_ACCEPTED), 0, AsBytes(accepted)) &&
              Send(Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS), 0, SystemOptions(setup, m_audio.Port())) &&
              Send(Id(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS), own, ClientOptions(setup)) &&
              Send(Id(MessageId::CONFIGURATION_DATA_SYSTEM_LIST), 1, SystemList());
  for (const ScriptedSelectorClient& selector : setup.selectors) {
    sent = sent && Send(Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE),
                        static_cast<std::uint16_t>(selector.labelId), Label(selector));
  }
  // The labels go out before the assignments that refer to them by id.
  sent = sent && Send(Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE), 0) &&
         Send(Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS), own, ListenSelectors(setup)) &&
         Send(Id(MessageId::CLIENT_CONNECTION_STATE_CHANGE), 0, OnlineClients(setup)) &&
         Send(Id(MessageId::CLIENT_LOGIN_COMPLETE), 0);
  if (!sent) return false;

  // Any datagram back from the audio port proves the path; the panel sends
  // its test from the address its profile names, which need not be the loopback.
  if (!m_audio.AnswerNext(kMessageWaitMs, 2, {0})) {
    Fail("no audio path test");
    return false;
  }
  return true;
}

// Messages with other ids are read and dropped until the wanted one comes; 0xFFFF ends the wait
// early. The deadline is checked between reads, each with its own full time-out, so the wait can
// exceed kMessageWaitMs.
bool CScriptedCrossbar::Expect(std::uint16_t id) {
  const std::uint64_t until = MonotonicMs() + kMessageWaitMs;
  while (MonotonicMs() < until) {
    const ScriptedMessage message = NextClientMessage(m_link, m_pending, kMessageWaitMs);
    if (message.id == id) return true;
    if (message.id == 0xFFFF) break;
  }
  Fail("deskset did not send message " + std::to_string(id));
  return false;
}

bool CScriptedCrossbar::Send(std::uint16_t id, std::uint16_t parameter, const Bytes& payload) {
  if (m_link.Send(Frame(id, parameter, payload))) return true;
  Fail("message " + std::to_string(id) + " could not be sent");
  return false;
}

void CScriptedCrossbar::KeepAlive() {
  // The longest receive time-out a peer may ask for: a loaded machine's
  // pauses never close the link.
  const Bytes keepAlive = Frame(kKeepAliveMessageId, static_cast<std::uint16_t>(kMaxPeerTimeoutMs));
  while (!m_stop) {
    // A failed send ends the loop without recording a failure, as the login was already complete.
    if (!m_link.Send(keepAlive)) return;
    (void)m_link.ReceiveFor(kKeepAliveEveryMs);
  }
}

}  // namespace orun::test
