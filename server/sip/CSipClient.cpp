/*
 * Runs one SIP label on its own thread, from registration through its calls to the final detach.
 * Thread reads the label's settings, registers, waits until the registration holds, logs the
 * session in and stays in RunSessions until a stop, a disabled label or a failed registration; it
 * then logs out and starts over. The steps share m_state, and m_registered with m_retryDueMs tells
 * the outer loop whether to build an agent, wait or tear it down. Other threads only set an atomic
 * flag and signal the wake descriptor, which cuts short the waits here.
 */
#include "server/sip/CSipClient.h"

#include <string>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/ControlMutexes.h"
#include "server/sip/CSipCallWait.h"
#include "server/sip/CSipMediaSession.h"

namespace orun {
namespace {

constexpr std::uint8_t kDirectIpTrunk = 104;
constexpr std::uint8_t kRegisteredTrunk = 105;
constexpr std::uint16_t kDefaultSipPort = 5060;
constexpr std::uint16_t kDefaultStunPort = 3478;
// Bounds the wait for each control mutex separately; two are taken in a row, so a logout can wait
// up to 10 s before it proceeds.
constexpr std::uint32_t kControlWaitMs = 5000;

std::uint32_t TraceId(int client) { return TraceCode(kTraceSipClient, static_cast<std::uint32_t>(client)); }

// Addresses of the options are stored as they lie on the wire, first byte lowest.
std::uint32_t HostOrder(std::uint32_t stored) { return __builtin_bswap32(stored); }

std::string Dotted(std::uint32_t stored) { return Ipv4FieldToText(stored); }

std::string Ipv4HostText(std::uint32_t addressHost) { return Dotted(HostOrder(addressHost)); }

}  // namespace

// On success the running thread owns the object and may already have deleted it when this returns,
// so a caller may compare the result with nullptr but not rely on it staying valid.
CSipClient* CSipClient::Launch(const SipClientServices& services, int client, const SipDeviceAddress& device) {
  CClientSession* session = services.sessions ? services.sessions->Find(client) : nullptr;
  if (session == nullptr) return nullptr;
  auto* sipClient = new CSipClient(services, client, device);
  sipClient->m_state.session = session;
  // Attaching comes before the thread starts, so a second client for the same label is turned away
  // before it can register. Deleting the refused one also takes it off the live count.
  if (!session->SipClient().Attach(sipClient)) {
    delete sipClient;
    return nullptr;
  }
  // Has to be set before Start, because a thread that ends at once must already know to delete its
  // object.
  sipClient->SetAutoDelete();
  if (!sipClient->Start()) {
    session->SipClient().Detach(sipClient);
    delete sipClient;
    return nullptr;
  }
  return sipClient;
}

CSipClient::CSipClient(const SipClientServices& services, int client, const SipDeviceAddress& device)
    : m_state(services, client, device) {
  // Counting in the constructor pairs with the destructor, so the failure paths of Launch need no
  // count handling of their own.
  if (services.liveCount) services.liveCount->fetch_add(1, std::memory_order_acq_rel);
  m_state.agent.SetWake(&m_state.wake);
}

CSipClient::~CSipClient() {
  // The agent is shut down before the count falls, so a thread that reads a count of zero knows
  // that every agent has finished its shutdown.
  m_state.agent.Shutdown();
  if (m_state.services.liveCount) m_state.services.liveCount->fetch_sub(1, std::memory_order_acq_rel);
}

void CSipClient::RequestStop() {
  // The flag is stored before the signal; the other way round, the thread could wake, find nothing
  // and go back to waiting.
  m_state.stopRequest.store(true, std::memory_order_release);
  m_state.wake.Signal();
}

void CSipClient::RequestEndSession() {
  m_state.endSessionRequest.store(true, std::memory_order_release);
  m_state.wake.Signal();
}

// The microseconds go into 32 bits, so ms must not exceed 4,294,967 (about 71 minutes). A signal
// ends the wait early, so callers check their conditions again afterwards.
void CSipClient::WaitMs(std::uint64_t ms) { (void)m_state.wake.WaitUs(static_cast<std::uint32_t>(ms * 1000)); }

void CSipClient::Thread() {
  CConfigurationData& configuration = *m_state.services.configuration;
  CClientSession& session = *m_state.session;
  {
    const CConfigurationEditLock lock(configuration);
    (void)CClientRecordEditor(configuration).ApplyClientTemplates(m_state.client);
  }
  session.ResetSessionState();
  while (!m_state.ShouldStop()) {
    // Cleared before the settings are read: a change signalled after the read leaves the
    // descriptor set, and the next wait returns at once instead of missing it.
    m_state.wake.Clear();
    m_state.label = ReadSipLabelSettings(configuration, m_state.client);
    if (!m_state.label.found || m_state.label.disabled) {
      // Dropping the registration here also clears m_registered, so a label that is enabled again
      // registers with the settings read then.
      if (m_registered) m_state.agent.Shutdown();
      m_registered = false;
      WaitMs(kIdleWaitMs);
      continue;
    }
    if (!m_registered && !Register()) {
      WaitMs(kIdleWaitMs);
      continue;
    }
    if (!AwaitRegistration()) continue;
    LogIn();
    RunSessions();
    LogOut();
  }
  if (m_state.IsDevice()) {
    if (m_state.services.statistics)
      m_state.services.statistics->RecordClientDisconnect(m_state.client, CalendarTimeNow());
    (void)configuration.SetLastConnectTime(m_state.client, 0);
  }
  if (m_registered) m_state.agent.Shutdown();
  // From here another client may attach to the session. This object lives on until the thread
  // ends, so the trace below can still use its members.
  session.SipClient().Detach(this);
  TraceInfo(TraceId(m_state.client), "[%s]: Client Shutdown Complete", m_state.label.labelName.c_str());
}

bool CSipClient::Register() {
  const SipLabelSettings& label = m_state.label;
  const tagSipClientOptions& sip = label.sip;
  const SipClientServices& services = m_state.services;
  SipAgentSettings settings;
  // These defaults register with this server itself; the registered trunk branch below replaces
  // them with the far registrar's address and port.
  settings.ownAddress = services.ownAddressHost;
  settings.proxyAddress = services.ownAddressHost;
  settings.sipPort = services.sipPort;
  settings.outboundProxy = true;
  // A login name may carry a separate authentication user after a bar: "1001|auth7" gives user
  // 1001 and authentication user auth7. Without a bar, substr takes the whole name.
  const std::string::size_type bar = label.loginName.find('|');
  settings.user = label.loginName.substr(0, bar);
  if (bar != std::string::npos) settings.authenticationUser = label.loginName.substr(bar + 1);
  settings.password = label.password;
  const char* name = label.labelName.c_str();
  if (label.clientType == kRegisteredTrunk || label.clientType == kDirectIpTrunk) {
    settings.stunAddress = HostOrder(sip.stunServerAddress);
    settings.stunPort = sip.stunServerPort != 0 ? sip.stunServerPort : kDefaultStunPort;
  }
  if (label.clientType == kRegisteredTrunk) {
    m_state.agent.SetRegistrationExpiry(sip.registrationExpirationSeconds);
    settings.hostName = NarrowFieldToString(m_state.hostIndex == 1 ? sip.targetSecondaryHost : sip.targetPrimaryHost);
    settings.proxyAddress = HostOrder(sip.sipServerAddress);
    settings.sipPort = sip.sipServerPort != 0 ? sip.sipServerPort : kDefaultSipPort;
    settings.outboundProxy = sip.sipServerAddress != 0;
    // Leaves m_registered false, so Thread waits kIdleWaitMs, reads the label again and retries
    // until a host is configured.
    if (settings.hostName.empty()) return false;
    if (services.statistics) services.statistics->SetClientIdentity(m_state.client, sip.sipServerAddress, 0);
    if (sip.sipServerAddress != 0) {
      LogActivity("[%s]: SIP Registered Trunk registering with SIP Registrar ... SIP User Name: %s, SIP Host Name: "
                  "%s, Proxy IP Address: %s",
                  name, label.loginName.c_str(), settings.hostName.c_str(), Dotted(sip.sipServerAddress).c_str());
    } else {
      LogActivity("[%s]: SIP Registered Trunk registering with SIP Registrar ... SIP User Name: %s, SIP Host Name: %s",
                  name, label.loginName.c_str(), settings.hostName.c_str());
    }
  } else if (label.clientType == kDirectIpTrunk) {
    settings.hostName = Ipv4HostText(services.ownAddressHost);
  } else {
    settings.hostName = m_state.device.host;
    settings.prefix = sip.internalUserNamePrefix;
    if (services.statistics)
      services.statistics->SetClientIdentity(m_state.client, HostOrder(m_state.device.contactAddressHost), 0);
  }
  m_state.agent.SetSessionExpiry(sip.sessionExpirationSeconds);
  if (!m_state.agent.Initialize(settings)) {
    // Tried again as a refused registration is.
    m_registered = true;
    // With m_registered set and a due time running, AwaitRegistration waits the delay out, shuts
    // the agent down and clears m_registered, which brings Thread back to Register.
    m_retryDueMs = MonotonicMs() + m_state.services.registrationRetryMs;
    return true;
  }
  m_registered = true;
  m_retryDueMs = 0;
  return true;
}

// Makes one look per call and returns false after waiting, so Thread reads the label again between
// looks and notices a stop or a disabled label while registration is pending.
bool CSipClient::AwaitRegistration() {
  CResiprocateHandler* handler = m_state.agent.Handler();
  if (handler != nullptr && handler->Registered()) return true;
  const std::uint64_t now = MonotonicMs();
  int code = 0;
  // A failure is taken only while no retry is waiting, so each attempt is logged once and switches
  // the host once, however often the loop passes here.
  if (m_retryDueMs == 0 && handler != nullptr && handler->RegistrationFailed(&code)) {
    LogActivity("[%s]: SIP Registration failed ... Response code: %d, Reason: %s", m_state.label.labelName.c_str(),
                code, handler->RegistrationReason().c_str());
    m_retryDueMs = now + m_state.services.registrationRetryMs;
    if (m_state.label.clientType == kRegisteredTrunk) {
      const bool secondary = m_state.label.sip.targetSecondaryHost[0] != '\0';
      // With a secondary host the attempts alternate 0, 1, 0, 1; without one the index stays at 0.
      m_state.hostIndex = m_state.hostIndex == 1 ? 0 : (secondary ? 1 : 0);
    }
  } else if (m_retryDueMs != 0 && now >= m_retryDueMs) {
    m_retryDueMs = 0;
    m_state.agent.Shutdown();
    m_registered = false;
    return false;
  }
  // The subtraction cannot go below zero, since a retry already due returned above. With a retry
  // due at 50,000 and now at 20,000 it waits 30,000 ms, or less if signalled.
  WaitMs(m_retryDueMs != 0 ? m_retryDueMs - now : kIdleWaitMs);
  return false;
}

void CSipClient::LogIn() {
  const SipLabelSettings& label = m_state.label;
  CClientSession& session = *m_state.session;
  if (label.clientType == kRegisteredTrunk) {
    LogActivity("[%s]: SIP Registered Trunk ready for session activation ... Address of Record: %s@%s",
                label.labelName.c_str(), label.loginName.c_str(),
                NarrowFieldToString(m_state.hostIndex == 1 ? label.sip.targetSecondaryHost
                                                           : label.sip.targetPrimaryHost).c_str());
  }
  session.SetPeerAddress(m_state.device.contactAddressHost);
  session.OnLogin();
  if (m_state.IsDevice()) {
    if (m_state.services.statistics)
      m_state.services.statistics->RecordClientConnect(m_state.client, CalendarTimeNow());
    (void)m_state.services.configuration->SetLastConnectTime(m_state.client, 0);
  }
  if (m_state.services.statistics) m_state.services.statistics->Reset(m_state.client);
  m_state.bytesSent = 0;
  m_state.bytesReceived = 0;
}

// Each pass waits for one call, runs its audio if one came up, and then resets the session, even
// when the wait ended without a call.
void CSipClient::RunSessions() {
  CClientSession& session = *m_state.session;
  CConfigurationData& configuration = *m_state.services.configuration;
  while (!m_state.ShouldStop()) {
    m_state.label = ReadSipLabelSettings(configuration, m_state.client);
    const int activation = CSipCallWait(m_state).Run();
    if (activation != kSipNoActivation) CSipMediaSession(m_state).Run(activation);
    if (session.IsInterfaceActivationRequested()) session.BroadcastReleaseRemoteTalk();
    // Cleared after the call, so a request meant for this session does not end the next one.
    m_state.endSessionRequest.store(false, std::memory_order_release);
    m_state.agent.EndSession();
    {
      // The mixer and data processing read the rings and sets this resets.
      const CControlMutex::CLock processing = DataProcessingControlMutex().AcquireControl(kControlWaitMs);
      // Taken second, as in LogOut; taking the two in opposite orders could leave two threads
      // waiting for each other.
      const CControlMutex::CLock mixer = MixerControlMutex().AcquireControl(kControlWaitMs);
      session.OnDeactivated();
    }
    CResiprocateHandler* handler = m_state.agent.Handler();
    // Leaving the loop keeps m_registered set, so Thread's next pass either shuts the agent down
    // for a disabled label or lets AwaitRegistration schedule the retry. A missing handler does
    // not count as a failure.
    if (IsSipLabelDisabled(configuration, m_state.client) || (handler && handler->RegistrationFailed())) break;
  }
}

void CSipClient::LogOut() {
  const CControlMutex::CLock processing = DataProcessingControlMutex().AcquireControl(kControlWaitMs);
  const CControlMutex::CLock mixer = MixerControlMutex().AcquireControl(kControlWaitMs);
  m_state.session->OnLogout();
}

}  // namespace orun
