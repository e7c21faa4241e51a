/*
 * Feeds a tally display from the link's idle passes. OnConnected starts the two timers, registers
 * the wake and, for a display that takes descriptions, joins the fan-out that collects renamed
 * labels. OnIdle then does at most one piece of timed work per pass, with any renames after it,
 * and TimedWorkDueWithinMs gives the time left to the next piece. Messages are built in the member
 * buffers, entries first and the count afterwards, and pushed to the outgoing queue once the
 * configuration lock is released. The create function enters the handler family and the destructor
 * leaves it.
 */
#include "server/links/CDudurovUdivoradozaConnectionHandler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/audio/CClientLevelMeters.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/TallyPhoneLines.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceTallyHandler);
constexpr std::uint16_t Id(TallyMessageId id) { return static_cast<std::uint16_t>(id); }
constexpr std::size_t kDescriptionsBytes =
    kTallyDescriptionHeaderBytes + kTallyMaxEntries * sizeof(TallyDescriptionEntry);

// Later than 4.0.0: major above 4, or 4 with a non-zero minor or third number.
bool TakesDescriptions(const CSoftwareVersion& v) {
  // 4.0.0 fails both tests, 4.0.1 passes by its third number, 4.1.0 by its minor and 5.0.0 by its
  // major.
  return v.GetMajor() > 4 || (v.GetMajor() == 4 && (v.GetMinor() != 0 || v.GetThird() != 0));
}

// The comparison comes first because the values are unsigned: with a period of 100, 30 elapsed
// gives 70, and 130 elapsed gives 0 instead of a wrapped, huge number.
int Remaining(const CTimeout& timer) {
  const std::uint64_t elapsed = timer.GetElapsed();
  return elapsed >= timer.GetPeriod() ? 0 : static_cast<int>(timer.GetPeriod() - elapsed);
}

}  // namespace

// The description buffer gets its full size here, room for the header and kTallyMaxEntries
// entries, so the sends can copy into it without growing it.
CDudurovUdivoradozaConnectionHandler::CDudurovUdivoradozaConnectionHandler(CHandlerFamily& family,
                                                                           CConfigurationData& config,
                                                                           CClientSessionTable& sessions,
                                                                           CClientLevelMeters& meters)
    : m_family(family), m_config(config), m_sessions(sessions), m_meters(meters), m_descriptions(kDescriptionsBytes) {}

CDudurovUdivoradozaConnectionHandler::~CDudurovUdivoradozaConnectionHandler() {
  // The fan-out holds a pointer to m_pendingLabels and the family one to the link's wake, so both
  // are withdrawn before the members go. Leaving the family comes last, because the handler counts
  // as alive until then.
  StopTakingDescriptions();
  if (m_wakeRegistered) m_family.RemoveWake(&LinkWake());
  m_family.Leave();
}

void CDudurovUdivoradozaConnectionHandler::OnConnected() {
  CConnectionHandler::OnConnected();
  m_stateTimer.Start(kStatePeriodMs);
  m_levelTimer.Start(kLevelPeriodMs);
  // Registered once, however often the link connects; the destructor removes it, not
  // OnDisconnected.
  if (!m_wakeRegistered) m_family.AddWake(&LinkWake());
  m_wakeRegistered = true;
  // The first display is "TIF Tally"; others carry their address.
  m_sessionName = m_family.LiveCount() > 1 ? "TIF Tally @ " + GetPeerText() : "TIF Tally";
  m_version.SetPackedBitFields(GetPeerVersion());
  LogActivity("[TIF Tally]: Dudurov Udivoradoza Client login ... Version: %s,  IP Address: %s",
              m_version.Format().c_str(), GetPeerText().c_str());
  if (TakesDescriptions(m_version) && !m_takesDescriptions) {
    // Joining comes before the full list is read, so a rename made in between is still collected
    // and sent as a single entry afterwards.
    TallyDescriptionFanOut().Join(m_config.ChangeTracker(), &m_pendingLabels);
    m_takesDescriptions = true;
    m_descriptionsPending = true;
  }
}

void CDudurovUdivoradozaConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t, const std::uint8_t*, int length) {
  switch (id) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 7:
    case Id(TallyMessageId::PI_CLIENT_MESSAGE):
      // These ids are accepted without a trace line and without any effect; other ids are only
      // traced, and the link stays open.
      return;
    default:
      TraceError(kCode, "[%s] Message ID %d not recognized (Size of message: %d bytes)", m_sessionName.c_str(), id,
                 length);
  }
}

void CDudurovUdivoradozaConnectionHandler::OnIdle() {
  if (m_family.IsShuttingDown()) {
    RequestClose();  // protocol state -1 with it
    return;
  }
  // One branch runs per pass, in order of priority. If both timers have expired, this pass sends
  // the levels and a later one the states, once the level timer is not due again. Each timer is
  // restarted after its work.
  if (m_descriptionsPending) {
    SendPhoneLineDescriptions(-1);
    m_descriptionsPending = false;
  } else if (m_levelTimer.IsExpired()) {
    LevelPass();
    m_levelTimer.Restart();
  } else if (m_stateTimer.IsExpired()) {
    SendConnectionStates();
    m_stateTimer.Restart();
  }
  // Outside the chain above, so renames go out on any pass, whichever branch ran.
  if (m_takesDescriptions) SendChangedDescriptions();
}

int CDudurovUdivoradozaConnectionHandler::TimedWorkDueWithinMs() const {
  if (!IsConnected()) return -1;
  // Zero asks for a pass at once for the first description list. Otherwise the nearer timer
  // decides: 60 ms left for the levels and 700 ms for the states give 60.
  if (m_descriptionsPending) return 0;
  return std::min(Remaining(m_levelTimer), Remaining(m_stateTimer));
}

void CDudurovUdivoradozaConnectionHandler::OnDisconnected() {
  LogActivity("[%s]: Dudurov Udivoradoza Client logout", m_sessionName.c_str());
  StopTakingDescriptions();
  m_descriptionsPending = false;
  CConnectionHandler::OnDisconnected();
}

void CDudurovUdivoradozaConnectionHandler::StopTakingDescriptions() {
  // Makes a second call harmless: a disconnect leaves the fan-out, and the destructor calls this
  // again.
  if (!m_takesDescriptions) return;
  TallyDescriptionFanOut().Leave(m_config.ChangeTracker(), &m_pendingLabels);
  m_takesDescriptions = false;
}

bool CDudurovUdivoradozaConnectionHandler::ReadLevels(int client, float& averageDb, float& peakDb) {
  // Both results are set before anything can fail. A line with one readable side is still sent,
  // and its other side then carries kTallyLevelNotRead.
  averageDb = kTallyLevelNotRead;
  peakDb = kTallyLevelNotRead;
  const CClientSession* session = client >= 0 ? m_sessions.Find(client) : nullptr;
  if (session == nullptr || !session->IsAudioActive()) return false;
  // The first read only arms the client's meter; levels follow from the next pass.
  double average = 0.0;
  double peak = 0.0;
  if (!m_meters.ReadClientAudioLevels(client, kLevelWindowMs, average, peak)) return false;
  averageDb = static_cast<float>(average);
  peakDb = static_cast<float>(peak);
  return true;
}

void CDudurovUdivoradozaConnectionHandler::LevelPass() {
  std::uint16_t count = 0;
  {
    const CConfigurationReadLock lock(m_config);
    int lines = 0;
    ForEachTallyPhoneLine(m_config, [&](const TallyPhoneLine& line) {
      // Counts the lines visited, not the entries written, so a line beyond the first
      // kTallyMaxEntries is not read even when earlier lines gave no entry. The return leaves the
      // lambda only; the enumeration itself goes on.
      if (lines++ >= kTallyMaxEntries) return;
      TallyLevelEntry entry{};
      entry.client = static_cast<std::uint16_t>(line.client);
      // Both sides are read before the test below, so that a silent receive side does not keep the
      // transmit side's meter from being read.
      const bool receive = ReadLevels(line.client, entry.receiveAverageDb, entry.receivePeakDb);
      const bool transmit = ReadLevels(line.fourWireClient, entry.transmitAverageDb, entry.transmitPeakDb);
      if (!receive && !transmit) return;
      // Entries are packed from just behind the space for the header, with no gap for skipped
      // lines. Copying bytes avoids any need for the buffer to be aligned for the entry type.
      std::memcpy(m_levels.data() + sizeof(TallyLevelHeader) + count * sizeof entry, &entry, sizeof entry);
      ++count;
      TraceDetail(TraceCode(kTraceTallyHandler, static_cast<std::uint32_t>(line.client)),
                  "Audio Signal Level ... Phone Line Index: %d, Tx Avg: %f, Tx Peak: %f, Rx Avg: %f, Rx Peak: %f",
                  line.client, entry.transmitAverageDb, entry.transmitPeakDb, entry.receiveAverageDb,
                  entry.receivePeakDb);
    });
  }
  if (count == 0) return;
  // The header can be filled in only now that the number of entries is known.
  const TallyLevelHeader header{count, 0};
  std::memcpy(m_levels.data(), &header, sizeof header);
  const auto size = static_cast<std::uint32_t>(sizeof header + count * sizeof(TallyLevelEntry));
  (void)GetOutgoingQueue()->PushMessage(Id(TallyMessageId::PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS), 0, m_levels.data(),
                                        size);
  TraceInfo(kCode, "Sending PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS (Size: %u) # of audio levels: %u", size, count);
}

void CDudurovUdivoradozaConnectionHandler::SendConnectionStates() {
  std::array<std::uint8_t, kTallyStateClients> states{};
  int active = 0;
  for (int client = 0; client < kTallyStateClients; ++client) {
    const CClientSession* session = m_sessions.Find(client);
    // One byte per client, 1 while its session has active audio, with the client number as the
    // index; a client without a session gives 0.
    states[static_cast<std::size_t>(client)] = session != nullptr && session->IsAudioActive() ? 1 : 0;
    active += states[static_cast<std::size_t>(client)];
  }
  (void)GetOutgoingQueue()->PushMessage(Id(TallyMessageId::PI_PHONE_LINE_CONNECTION_STATES), kTallyStateClients,
                                        states.data(), states.size());
  TraceInfo(kCode, "Sending PI_PHONE_LINE_CONNECTION_STATES (Size: %d) Active clients: %d", kTallyStateClients, active);
}

void CDudurovUdivoradozaConnectionHandler::SendChangedDescriptions() {
  // The labels are first taken into m_changedLabels, and the sends, which take the configuration
  // read lock, then work from that list.
  TallyDescriptionFanOut().Take(m_config.ChangeTracker(), &m_pendingLabels, m_changedLabels);
  for (const std::int16_t label : m_changedLabels) SendPhoneLineDescriptions(label);
}

void CDudurovUdivoradozaConnectionHandler::SendPhoneLineDescriptions(int label) {
  std::uint16_t count = 0;
  auto add = [&](const TallyPhoneLine& line) {
    // Holds the buffer to the size given in the constructor; further lines are passed over.
    if (count >= kTallyMaxEntries) return;
    TallyDescriptionEntry entry;
    FillTallyDescription(m_config, line, entry);
    std::memcpy(m_descriptions.data() + kTallyDescriptionHeaderBytes + count * sizeof entry, &entry, sizeof entry);
    ++count;
    TraceDetail(TraceCode(kTraceTallyHandler, static_cast<std::uint32_t>(line.client)),
                "Phone Line ... ID: %d, Name: %s, Number: %s", line.client,
                FieldToUtf8(entry.name, kTallyTextUnits).c_str(), FieldToUtf8(entry.number, kTallyTextUnits).c_str());
  };
  {
    // Held while entries are copied out of the configuration, and released before the message is
    // queued.
    const CConfigurationReadLock lock(m_config);
    TallyPhoneLine line;
    if (label == -1) {
      ForEachTallyPhoneLine(m_config, add);
    } else if (FindTallyPhoneLine(m_config, label, line)) {
      add(line);
    }
  }
  // A label that belongs to no phone line ends here, so a rename of another kind of label sends
  // nothing.
  if (count == 0) return;
  // The count goes to the start of the header; any header bytes behind it keep the zeros the
  // vector was created with.
  std::memcpy(m_descriptions.data(), &count, sizeof count);
  const auto size = static_cast<std::uint32_t>(kTallyDescriptionHeaderBytes + count * sizeof(TallyDescriptionEntry));
  (void)GetOutgoingQueue()->PushMessage(Id(TallyMessageId::PI_PHONE_LINE_DESCRIPTIONS), 0, m_descriptions.data(), size);
  TraceInfo(kCode, "Sending PI_PHONE_LINE_DESCRIPTIONS (Size: %u) # of descriptions: %u", size, count);
}

CConnectionHandler* CreateDudurovUdivoradozaConnectionHandler() {
  CHandlerFamily& family = TallyHandlerFamily();
  const SessionEnvironment& environment = ProcessSessionEnvironment();
  // Enter is tested last, so a return for a missing configuration or session table has no family
  // count to give back.
  if (environment.configuration == nullptr || environment.sessions == nullptr || !family.Enter()) return nullptr;
  auto* handler = new (std::nothrow) CDudurovUdivoradozaConnectionHandler(family, *environment.configuration,
                                                                          *environment.sessions, ClientLevelMeters());
  if (handler == nullptr) {
    // With no handler there is no destructor to leave the family, so the count taken by Enter is
    // given back here.
    family.Leave();
    TraceError(kCode, "***ERROR*** Unable to allocate a VU Meter Connection handler");
  }
  return handler;
}

}  // namespace orun
