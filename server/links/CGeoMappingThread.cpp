/*
 * Runs a thread that tells a geo-mapping server, through libcurl, which clients are on line and
 * where they are. The link goes from idle to connecting once a server address and port are
 * configured, and to connected when a connection succeeds; a command that cannot be delivered
 * takes it back to connecting. While connected, a pass first merges newly configured positions
 * into the CGeoMappingPositions table, then walks the clients and turns raised marks into
 * commands. SendCommand opens a connection for each command, and the mark of an undelivered change
 * is put back for a later walk.
 */
#include "server/links/CGeoMappingThread.h"

#include <curl/curl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/ConfigurationLimits.h"
#include "platform/CWakeFd.h"
#include "platform/Clock.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LocalClients.h"

namespace orun {

namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceGeoMapping);
constexpr std::size_t kReplyBytes = 2048;
// The most of one reply read: the service answers each command in a line.
constexpr std::size_t kMostReplyBytes = 64 * 1024;

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

// libcurl's own lines (asked for with CURLOPT_VERBOSE) go to the trace, not
// to the program's standard error.
int TraceCurlText(CURL*, curl_infotype type, char* data, std::size_t size, void*) {
  // libcurl also hands headers and data to this callback; only its informational text is traced.
  // The callback has to return 0 in every case.
  if (type != CURLINFO_TEXT) return 0;
  while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --size;
  // The text comes without a terminating zero, so the length left after trimming the line ends is
  // passed as the precision.
  TraceDetail(kCode, "CGeoMappingThread: curl: %.*s", static_cast<int>(size), data);
  return 0;
}

}  // namespace

// What the commands need to know of one client, copied out under the configuration read lock so
// that no network work is done while holding it.
struct CGeoMappingThread::ClientFacts {
  bool disabled = false;
  bool addUser = false;  // a panel client showing the geo-mapping button
  std::string device;    // device name before encoding
  std::string password;
  double latitude = 0.0;
  double longitude = 0.0;
};

CGeoMappingThread::CGeoMappingThread(CGeoMappingPositions& positions)
    : CThread("Geo Mapping"), m_positions(positions) {}

CGeoMappingThread::~CGeoMappingThread() = default;

void CGeoMappingThread::Thread() {
  m_stopWake.Clear();  // the last run's stop
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    TraceError(kCode, "***ERROR*** Failed to Initialize CURL!");
    return;
  }
  m_curl = curl;
  // The traces below print this buffer even before libcurl has been given it, so it must already
  // be a terminated string.
  m_errorText[0] = '\0';
  CURLcode code = curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, TraceCurlText);
  if (code != CURLE_OK) {
    // The options are set as a chain: the first failure is traced, the rest are skipped, and the
    // code then keeps the loop from starting while the cleanup at the end still runs.
    TraceError(kCode, "***ERROR*** Set option CURLOPT_VERBOSE failed ... Code: %d, Message: %s", code, m_errorText);
  } else if ((code = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorText)) != CURLE_OK) {
    TraceError(kCode, "***ERROR*** Set option CURLOPT_ERRORBUFFER failed ... Code: %d, Message: %s", code, m_errorText);
  } else if ((code = curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L)) != CURLE_OK) {
    TraceError(kCode, "***ERROR*** Set option CURLOPT_FOLLOWLOCATION failed ... Code: %d, Message: %s", code,
               m_errorText);
  }
  if (code == CURLE_OK) {
    // Each command opens its own connection; one old one is kept at most.
    // A connection attempt lasts no longer than a socket wait, so a stop
    // never waits behind one for libcurl's default of minutes.
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kSocketWaitMs));
    m_commands = CGeoMappingCommands{};
    // Due at once, so the first pass does not wait out a period.
    std::uint64_t nextPassMs = MonotonicMs();
    while (!IsStopRequested()) {
      const std::uint64_t now = MonotonicMs();
      // Connection attempts keep their one-second pace; on line, a feed
      // that leaves work brings the pass forward.
      if (now >= nextPassMs || m_state == CGeoMappingPositions::kConnected) {
        Pass();
        // Counted from the end of the pass, so a slow pass is not followed by several others to
        // catch up.
        nextPassMs = MonotonicMs() + kPassMs;
      }
      const std::uint64_t after = MonotonicMs();
      // Comparing first keeps the unsigned subtraction from wrapping when the time has already
      // gone by; the result is then 0 and the loop goes on without waiting.
      const int waitMs = nextPassMs > after ? static_cast<int>(nextPassMs - after) : 0;
      // A wake ends the wait early. On line this leads straight to a pass; while connecting the
      // loop comes round, finds the time not yet reached and waits for the rest.
      if (waitMs > 0) m_positions.Wake().WaitFor(waitMs);
    }
  }
  // Reached after a stop and after a failed option alike. The idle state makes the table ignore
  // further feeds while no thread is there to take them.
  StopObserving();
  m_state = CGeoMappingPositions::kIdle;
  m_positions.SetLinkState(m_state);
  m_curl = nullptr;
  curl_easy_cleanup(curl);
}

void CGeoMappingThread::Pass() {
  if (m_state == CGeoMappingPositions::kIdle) {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::string mission;
    if (!ReadServer(address, port, mission) || address == 0 || port == 0) return;
    m_state = CGeoMappingPositions::kConnecting;
    m_positions.SetLinkState(m_state);
  }
  // The states are tested one after another rather than as alternatives, so a single pass can go
  // from idle through connecting to connected and make the first walk.
  if (m_state == CGeoMappingPositions::kConnecting) ConnectStep();
  if (m_state == CGeoMappingPositions::kConnected) ConnectedStep();
}

void CGeoMappingThread::ConnectStep() {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::string mission;
  // The settings are read again for each attempt, so a corrected address is used on the next one,
  // and a cleared address or port returns the link to idle.
  if (!ReadServer(address, port, mission) || address == 0 || port == 0) {
    StopObserving();
    m_state = CGeoMappingPositions::kIdle;
    m_positions.SetLinkState(m_state);
    return;
  }
  CURL* curl = Handle(m_curl);
  m_serverText = Ipv4ToText(address) + ":" + std::to_string(port);
  const std::string url = "http://" + m_serverText + "/geomapping/";
  // The URL stays set on the handle, and every later SendCommand connects to it. libcurl keeps its
  // own copy, so the local string may go.
  CURLcode code = curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (code != CURLE_OK) {
    TraceError(kCode, "***ERROR*** Set option CURLOPT_URL failed ... Code: %d", code);
    return;
  }
  // With this option the perform call below makes the connection and transfers nothing; the
  // command bytes are sent separately by SendCommand.
  code = curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  if (code != CURLE_OK) {
    TraceError(kCode, "***ERROR*** Set option CURLOPT_CONNECT_ONLY failed ... Code: %d, Message: %s", code,
               m_errorText);
    return;
  }
  if (curl_easy_perform(curl) != CURLE_OK) {
    LogActivity("***ERROR*** Failed to establish connection with GeoMapping server ... IP Address %s",
                m_serverText.c_str());
    // The state is left at connecting, so the next pass tries again.
    return;
  }
  m_commands.SetMission(mission);
  const GeoCommand addMission = m_commands.AddMission();
  // A failure here is traced and does not hold the link back: the state still becomes connected
  // below.
  if (const int failed = SendCommand(addMission); failed != 0) {
    TraceError(kCode, "CGeoMappingThread::Thread: AddMission: code: %d, msg: %s", failed, m_errorText);
  }
  m_connectionFailed = false;
  // The observer is started once and stays registered through a lost connection, so configuration
  // changes made meanwhile are still there to be taken after reconnecting.
  if (!m_observing && m_configuration != nullptr) {
    m_observing = m_configuration->ChangeTracker().StartObserver(kObserverGeoMapping);
  }
  LogActivity("Server connection established with GeoMapping server ... IP Address %s", m_serverText.c_str());
  m_state = CGeoMappingPositions::kConnected;
  m_positions.SetLinkState(m_state);
}

void CGeoMappingThread::ConnectedStep() {
  TakeConfiguredPositions();
  // The flag is taken before the walk, and after the configured positions have had their chance to
  // raise it, so those go out in this same pass.
  if (!m_positions.TakeUpdatePending()) return;
  for (int client = 0; client < CGeoMappingPositions::kClients; ++client) {
    if (IsStopRequested() || !WalkClient(client)) return;
  }
}

// Client options and label records stored while on line: a configured
// position that moved is sent for a client on the map.
void CGeoMappingThread::TakeConfiguredPositions() {
  if (m_configuration == nullptr || !m_observing) return;
  CConfigurationChangeTracker& tracker = m_configuration->ChangeTracker();
  // Both summary marks are cleared before the walks below, so the clearing cannot wipe a mark set
  // during them. Both calls are made before the test, so neither mark is left over when the other
  // is set.
  const bool options = tracker.TestAndClear(kObserverGeoMapping, ChangeItem::SomeClientOptions, -1);
  const bool labels = tracker.TestAndClear(kObserverGeoMapping, ChangeItem::SomeLabel, -1);
  if (!options && !labels) return;
  auto apply = [this](int client) {
    ClientFacts facts;
    if (!ReadClient(client, facts) || facts.disabled) return;
    if (facts.latitude == 0.0 && facts.longitude == 0.0) return;  // none configured: the reported one stays
    // A client that is not on the map is left alone here; its configured position is applied by
    // WalkClient when it comes on line.
    if (m_positions.IsPresent(client))
      m_positions.ApplyConfiguredPosition(client, facts.latitude, facts.longitude, true);
  };
  for (int client = tracker.TakeNext(kObserverGeoMapping, ChangeItem::ClientOptions, 0); client >= 0;
       client = tracker.TakeNext(kObserverGeoMapping, ChangeItem::ClientOptions, client + 1)) {
    apply(client);
  }
  for (int label = tracker.TakeNext(kObserverGeoMapping, ChangeItem::Label, 0); label >= 0;
       label = tracker.TakeNext(kObserverGeoMapping, ChangeItem::Label, label + 1)) {
    int client = -1;
    {
      const CConfigurationReadLock lock(*m_configuration);
      // The tracker counts labels from 0 while the configuration counts them from kFirstLabelId,
      // hence the sum. The lock ends with this block because apply takes it again in ReadClient.
      client = LocalClientNumber(*m_configuration, label + kFirstLabelId);
    }
    if (client >= 0) apply(client);
  }
}

bool CGeoMappingThread::WalkClient(int client) {
  // Returns a copy in which both marks read as they were, while in the table only the presence
  // mark is cleared. The position mark is taken further down, when the position is about to be
  // sent.
  const tagGeoMappingPosition record = m_positions.TakePresenceChange(client);
  tagGeoMappingPosition moved{};
  const bool positionChanged = record.positionChanged != 0;
  if (!record.presenceChanged && !positionChanged) return true;
  ClientFacts facts;
  if (!ReadClient(client, facts) || facts.disabled) {
    // Takes and discards the position mark as well, so a client disabled for geo mapping does not
    // come up again until something new changes.
    m_positions.TakePositionChange(client, moved);  // never reported
    return true;
  }
  if (record.presenceChanged) {
    bool sent = true;
    if (record.present) {
      // The user goes before the device, and each command is sent only if the one before it did
      // not lose the link.
      if (facts.addUser) {
        sent = Send(m_commands.AddUser(facts.device, facts.password),
                    "CGeoMappingThread::Thread: AddUser: code: %d, msg: %s", true) &&
               Send(m_commands.AddMissionUser(facts.device),
                    "CGeoMappingThread::Thread: AddMissionUser: code: %d, msg: %s", true);
      }
      sent =
          sent &&
          Send(m_commands.AddDevice(facts.device), "CGeoMappingThread::Thread: AddDevice: code: %d, msg: %s", false) &&
          Send(m_commands.AddMissionDevice(facts.device),
               "CGeoMappingThread::Thread: AddMissionDevice: code: %d, msg: %s", false);
      if (sent) {
        if (facts.latitude != 0.0 || facts.longitude != 0.0) {
          // Marks the position instead of sending it. A client coming on line with 52.5/13.4
          // configured has its device added first, and then TakePositionChange below finds the
          // mark and sends those numbers in the same walk. Without a configured position, the
          // location is given by the client's address instead.
          m_positions.ApplyConfiguredPosition(client, facts.latitude, facts.longitude, false);
        } else {
          sent = Send(m_commands.AddLocationByAddress(facts.device, record.address),
                      "CGeoMappingThread::Thread: code: %d, msg: %s", false);
        }
      }
    } else {
      sent = Send(m_commands.EditDevice(facts.device), "CGeoMappingThread::Thread: code: %d, msg: %s", false);
    }
    if (!sent) {
      // The position mark has not been taken yet, so only presence is restored. The next walk
      // repeats the client's whole series of commands, including those that had already succeeded.
      m_positions.RestoreChange(client, true, false);
      LoseConnection();
      return false;
    }
  }
  // Reads the record afresh, so a position reported while the commands above were being sent goes
  // out now with its latest numbers.
  if (m_positions.TakePositionChange(client, moved)) {
    const GeoCommand location = m_commands.AddLocationByPosition(facts.device, moved.latitude, moved.longitude,
                                                                 moved.altitude, moved.heading, moved.speed);
    if (!Send(location, "CGeoMappingThread::Thread: code: %d, msg: %s", false)) {
      // Only the mark is put back, not the old numbers, so the retry sends whatever position the
      // record holds by then.
      m_positions.RestoreChange(client, false, true);
      LoseConnection();
      return false;
    }
  }
  return true;
}

// False only when the command could not reach the service; other failures
// are traced and the change is not sent again.
bool CGeoMappingThread::Send(const GeoCommand& command, const char* failureFormat, bool warning) {
  const int code = SendCommand(command);
  if (code == 0) return true;
  if (warning) {
    // Each failureFormat must take an int and then a string, as the code and the error text are
    // passed in that order.
    TraceWarning(kCode, failureFormat, code, m_errorText);
  } else {
    TraceError(kCode, failureFormat, code, m_errorText);
  }
  return !m_connectionFailed;
}

// The service went away: connect again each second; slot 9 keeps its marks
// meanwhile, and the walk resumes where it stopped.
void CGeoMappingThread::LoseConnection() {
  // Connecting is not idle, so the table goes on accepting feeds while the service is away.
  m_state = CGeoMappingPositions::kConnecting;
  m_positions.SetLinkState(m_state);
}

void CGeoMappingThread::StopObserving() {
  if (m_observing && m_configuration != nullptr) m_configuration->ChangeTracker().StopObserver(kObserverGeoMapping);
  m_observing = false;
}

bool CGeoMappingThread::ReadServer(std::uint32_t& address, std::uint16_t& port, std::string& mission) const {
  if (m_configuration == nullptr) return false;
  const CConfigurationReadLock lock(*m_configuration);
  const tagSystemOptions& options = m_configuration->System().Options();
  address = options.geoMappingServerAddress;
  port = options.geoMappingServerPort;
  // The field is a fixed array that may be filled to its last byte, so the length is bounded by
  // its size instead of trusting a terminator.
  mission.assign(options.geoMappingMissionName,
                 strnlen(options.geoMappingMissionName, sizeof options.geoMappingMissionName));
  return true;
}

bool CGeoMappingThread::ReadClient(int client, ClientFacts& facts) const {
  if (m_configuration == nullptr) return false;
  const CConfigurationReadLock lock(*m_configuration);
  const CConfigurationData& config = *m_configuration;
  const tagPanelClientOptions* options = config.ClientOptions().Panel(client);
  // A client without panel options counts as disabled and is left out of the map.
  facts.disabled = options == nullptr || (options->geoFlags & kGeoMappingDisable) != 0;
  bool button = false;
  // The button must be both readable and on; a failed lookup counts as off.
  facts.addUser = config.IsPanelClient(client) &&
                  config.ClientOptions().GetButtonEnable(client, kGeoMappingButton, button) && button;
  bool equalsDefault = false;
  // A number that cannot be read becomes 0.0, and the callers take 0/0 as no position configured.
  if (!config.ClientOptions().GetGeoMappingLatitude(client, facts.latitude, equalsDefault)) facts.latitude = 0.0;
  if (!config.ClientOptions().GetGeoMappingLongitude(client, facts.longitude, equalsDefault)) facts.longitude = 0.0;
  const tagClientCredentials* credentials = config.Credentials().Get(client);
  std::string login;
  if (credentials != nullptr) {
    login = FieldToUtf8(credentials->loginName, std::size(credentials->loginName));
    facts.password = FieldToUtf8(credentials->loginPassword, std::size(credentials->loginPassword));
  }
  facts.device = GeoDeviceName(login, client);
  return true;
}

int CGeoMappingThread::SendCommand(const GeoCommand& command) {
  CURL* curl = Handle(m_curl);
  // Assumed failed until the whole request has been handed over, so each early return below leaves
  // it set, and Send reports that to its caller as a lost link.
  m_connectionFailed = true;
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) return code;
  curl_socket_t socket = CURL_SOCKET_BAD;
  code = curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
  if (code != CURLE_OK) return code;
  // A stop also ends this wait, so a command cut short by a stop returns the same timeout code as
  // a slow service.
  if (!WaitOnSocket(socket, false, kSocketWaitMs)) return CURLE_OPERATION_TIMEDOUT;
  const std::string request = GeoRequestLine(command.text);
  // The byte count is that of the request as sent, while the text shown is built from traceText,
  // so the two need not agree in length.
  TraceDetail(kCode, "CGeoMappingThread::SendCommand(): Sending %zu bytes\n\r%s", request.size(),
              GeoRequestLine(command.traceText).c_str());
  std::size_t sent = 0;
  while (sent < request.size()) {
    std::size_t n = 0;
    code = curl_easy_send(curl, request.data() + sent, request.size() - sent, &n);
    // The socket is not ready for more at the moment: wait for it and repeat the call from the
    // same offset, as nothing has been added to sent.
    if (code == CURLE_AGAIN) {
      if (WaitOnSocket(socket, false, kSocketWaitMs)) continue;
      code = CURLE_OPERATION_TIMEDOUT;
    }
    if (code != CURLE_OK) {
      TraceError(kCode, "CGeoMappingThread::SendCommand(): curl_easy_send() failed ... Code: %d, Message: '%s'", code,
                 m_errorText);
      return code;
    }
    // One call may take part of the request. If 50 of 120 bytes went out, the next call starts at
    // offset 50 with the other 70.
    sent += n;
  }
  // From here the command counts as delivered: whatever happens to the reply, the result is 0 and
  // the change is not sent again.
  m_connectionFailed = false;
  if (!command.readReply) return 0;
  // A reply is read until the service closes, but never longer than the
  // socket wait nor past kMostReplyBytes: a service that keeps sending
  // would otherwise hold the link, and a stop waiting for it, for ever.
  char reply[kReplyBytes];
  bool received = false;
  std::size_t total = 0;
  // One deadline for the whole reply: each wait below gets only the time still left, so a service
  // sending a little at a time does not extend it.
  const std::uint64_t untilMs = MonotonicMs() + kSocketWaitMs;
  while (total < kMostReplyBytes && !IsStopRequested()) {
    const std::uint64_t now = MonotonicMs();
    if (now >= untilMs || !WaitOnSocket(socket, true, static_cast<int>(untilMs - now))) break;
    std::size_t n = 0;
    code = curl_easy_recv(curl, reply, sizeof reply, &n);
    // No data after all, which is neither an error nor the end of the reply; the deadline still
    // limits the repeats.
    if (code == CURLE_AGAIN) continue;
    if (code != CURLE_OK || n == 0) break;  // the service closed the connection
    received = true;
    total += n;
    TraceDetail(kCode, "CGeoMappingThread::SendCommand: Received %zu bytes\n\r%.*s", n, static_cast<int>(n), reply);
  }
  if (!received) {
    TraceError(kCode, "CGeoMappingThread::SendCommand(): ***ERROR*** curl_easy_recv() failed ... Code: %d, Message: %s",
               code, m_errorText);
  }
  return 0;
}

bool CGeoMappingThread::WaitOnSocket(int socket, bool forReading, int timeoutMs) {
  const SocketWait wait = WaitForSocket(socket, forReading ? SocketInterest::Input : SocketInterest::Output,
                                        &m_stopWake, nullptr, timeoutMs);
  if (wait == SocketWait::Failed)
    TraceError(kCode, "CGeoMappingThread::WaitOnSocket(): ***ERROR*** poll() failed ... res: %d", errno);
  // A timeout, a failed poll and a stop all give false. The stop is tested even when the socket is
  // ready, so that no further transfer begins after one.
  return wait == SocketWait::SocketReady && !IsStopRequested();
}

}  // namespace orun
