/*
 * Turns each polled statistics answer into a fresh set of table rows. StoreStatistics walks the
 * client labels in the store, pairs each with its record in the answer, has BuildRow format it,
 * then sorts and shows the result. What must survive between answers stays in the object: the
 * per-client history that rates and losses are computed from, the selection and the sort order.
 * Header clicks only re-sort the rows already built, while filter changes wait for the next
 * answer.
 */
#include "overseer/CClientStatisticsLogic.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/ClientTexts.h"
#include "common/base/CSoftwareVersion.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleClientTexts.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

constexpr std::int16_t kNotReported = -1;
constexpr std::uint8_t kNoFigure = 255;
constexpr const char* kMissing = "-";

template <class... Args>
std::string Format(const char* format, Args... args) {
  // Longer results are cut at 127 characters by snprintf, not overrun.
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string JitterText(std::uint16_t peak, std::uint16_t buffer, bool rateShown) {
  // The wire fields are unsigned; the cast makes 0xFFFF read as -1, the "not reported" mark. A
  // peak of 12 with a buffer of 40 gives "12 (40)", or "- (40)" while no rate is shown.
  const auto peakMs = static_cast<std::int16_t>(peak), bufferMs = static_cast<std::int16_t>(buffer);
  const std::string first = peakMs == kNotReported ? "n/a" : rateShown ? std::to_string(peakMs) : kMissing;
  const std::string second = bufferMs == kNotReported ? "n/a" : std::to_string(bufferMs);
  return first + " (" + second + ")";
}

// Rate and losses of one direction into columns rate, rate + 1 .. rate + 3;
// true when the losses raise the row to "packet loss".
bool PutDirection(StatisticsRow& row, int rateColumn, const PacketLossFigures& f, bool onLine, bool sinceLoginCounts,
                  bool& rateShown) {
  // kbps may hold no value yet, so it is tested before it is read. An off-line row keeps the "-"
  // that BuildRow filled in.
  rateShown = onLine && f.kbps && *f.kbps != 0.0;
  if (onLine) row.texts[rateColumn] = rateShown ? Format("%6.3f", *f.kbps) : kMissing;
  // The three loss columns appear together or not at all: one figure worth showing brings out the
  // others, even as "0.00". Since-login loss counts only from 0.1 up, so a trace of old loss does
  // not keep them visible.
  const bool shown = rateShown || f.lastRefresh != 0.0 || f.lastMinute != 0.0 || f.sinceLogin >= 0.1;
  const double values[] = {f.lastRefresh, f.lastMinute, f.sinceLogin};
  for (int i = 0; i < 3; ++i) row.texts[rateColumn + 1 + i] = shown ? Format("%3.2f", values[i]) : kMissing;
  return f.lastRefresh != 0.0 || f.lastMinute != 0.0 || (sinceLoginCounts && f.sinceLogin >= 0.1);
}

int CompareText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

}  // namespace

CClientStatisticsLogic::CClientStatisticsLogic(IConsoleViewLink& link, IClientStatisticsView& view,
                                               const CConsoleStore& store, bool debugMode)
    : m_link(link), m_view(view), m_store(store), m_debug(debugMode),
      m_poll(link, this, MessageId::ADMIN_CLIENT_STATISTICS_REQUEST, MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE,
             [this](const ConsoleMessage& reply) { return StoreStatistics(reply); }) {}

CClientStatisticsLogic::~CClientStatisticsLogic() { m_link.Cancel(this); }

void CClientStatisticsLogic::OnTimer(int id) {
  // When the poll returns false the view is finished. m_ended is set before CloseView so that a
  // later tick does nothing.
  if (m_ended || m_poll.OnTimer(id)) return;
  m_ended = true;
  m_view.CloseView();
}

bool CClientStatisticsLogic::IsVisible(int type, bool used) const {
  // The unused filter comes first and applies to all types. A type outside the three families
  // below has no switch of its own and is shown.
  if (!used && !m_show.unused) return false;
  if (IsPanelType(type)) return m_show.desksets;
  if (IsPortlinkType(type)) return m_show.portlinks;
  if (IsSipType(type)) return m_show.sipDevices;
  return true;
}

// Restarts the loss and rate figures but keeps the last known address, which a reset does not make
// wrong.
void CClientStatisticsLogic::ClearHistory(int client) {
  m_history[client].send.Clear();
  m_history[client].receive.Clear();
  m_history[client].clearedOffLine = false;
}

bool CClientStatisticsLogic::StoreStatistics(const ConsoleMessage& reply) {
  const std::uint8_t* bytes = reply.payload.data();
  const std::size_t length = reply.payload.size();
  if (length < sizeof(ClientStatisticsHead)) return false;
  ClientStatisticsHead head;
  std::memcpy(&head, bytes, sizeof head);
  // Takes the smallest of the count in the low 16 bits of the head, the whole records that really
  // fit in the payload, and the table size. A head that claims 1000 records over a payload holding
  // 400 gives 400, so the copy below stays inside the payload. The length check above keeps the
  // subtraction from wrapping.
  const std::size_t records = std::min<std::size_t>(
      {head.spare & 0xFFFF, (length - sizeof head) / sizeof(ClientStatisticsRecord), std::size_t{kClients}});
  m_rows.clear();
  std::int16_t key = -1;
  while (m_store.GetNextLabel(key, kKindClient, 0) >= 0) {
    std::int16_t number = -1;
    std::uint8_t type = 0;
    // The number indexes both the answer's records and m_history, so a label without a usable
    // number is skipped.
    if (!m_store.GetLabelNumber(key, number) || number < 0 || number >= kClients) continue;
    (void)m_store.GetClientType(key, type);
    // Records are placed by client number, not by label. The copy avoids reading the payload at an
    // unaligned address.
    ClientStatisticsRecord record{};
    const bool known = static_cast<std::size_t>(number) < records;
    if (known) std::memcpy(&record, bytes + sizeof head + number * sizeof record, sizeof record);
    // A client that has no record, or whose last change is zero, counts as unused. Skipping it
    // here also means that its history is not fed by this answer.
    if (!IsVisible(type, known && record.lastChangeSeconds != 0)) continue;
    m_rows.push_back(BuildRow(key, number, type, known ? &record : nullptr, head.administrationTime));
  }
  Sort();
  m_view.ShowRows(m_rows);
  // The list was just replaced, so the highlight has to be put back.
  m_view.SelectClient(m_selected);
  return false;
}

StatisticsRow CClientStatisticsLogic::BuildRow(std::int16_t label, int client, int type,
                                               const ClientStatisticsRecord* record, std::int64_t serverTime) {
  StatisticsRow row;
  row.client = client;
  row.family = ClientFamilyOf(type);
  // Columns that no later step writes, such as the processor load of an off-line client, keep "-".
  row.texts.fill(kMissing);
  row.texts[0] = ClientFamilyName(type);
  row.texts[1] = ClientTalkListenText(m_store, label);
  row.texts[20] = m_store.GetDescription(label);
  const bool sipOrVideo = IsSipType(type) || IsRtspType(type);
  if (sipOrVideo) row.texts[17] = row.texts[19] = "n/a";
  History& history = m_history[client];
  // An all-zero record stands in for a missing one: its on-line bit is clear and its counters are
  // zero, so the row comes out as "Off-Line" without further checks.
  const ClientStatisticsRecord r = record != nullptr ? *record : ClientStatisticsRecord{};
  const bool onLine = (r.flags & 0x01) != 0;
  row.onLine = onLine;
  row.texts[2] = onLine ? "On-Line" : "Off-Line";
  // Grows with severity: 1 on line, 2 packet loss, 3 off line after at least one disconnect. The
  // max calls below keep a lower value from replacing a higher one.
  int state = 0;
  // A client found off line starts with a fresh history when it comes back.
  if (!onLine && !history.clearedOffLine) {
    ClearHistory(client);
    history.clearedOffLine = true;
  }
  if (onLine) history.clearedOffLine = false;
  if (r.lastChangeSeconds != 0) {
    // Times from the wire: no overflow however far apart they are.
    const std::int64_t last = r.lastChangeSeconds;
    // A change time at or after the server's time gives 0. The subtraction is unsigned, and a
    // difference too large for the signed type turns negative and is raised to 0 as well.
    row.secondsSinceChange =
        serverTime > last
            ? std::max<std::int64_t>(0, static_cast<std::int64_t>(static_cast<std::uint64_t>(serverTime) -
                                                                  static_cast<std::uint64_t>(last)))
            : 0;
    row.texts[3] = FormatStatisticsDuration(row.secondsSinceChange, false);
  }
  if (r.disconnectCount >= 1) {
    row.texts[4] = std::to_string(r.disconnectCount);
    std::int64_t off = static_cast<std::int64_t>(r.disconnectedSeconds);
    if (!onLine) {
      // While the client is off line the time since its last change is added to the stored total:
      // 300 stored and 60 since the change show as 360 seconds. The sum stops at the largest value
      // instead of overflowing.
      const std::int64_t since = row.secondsSinceChange > 0 ? row.secondsSinceChange : 0;
      off = off > std::numeric_limits<std::int64_t>::max() - since ? std::numeric_limits<std::int64_t>::max()
                                                                   : off + since;
      state = 3;
    }
    row.texts[5] = FormatStatisticsDuration(off, true);
  }
  bool sendRate = false, receiveRate = false;
  // Without a record nothing is fed, since zero counters would enter the history as if they had
  // been measured.
  if (record != nullptr) {
    const PacketLossFigures send = history.send.Feed(r.clientBytesSent, r.serverPacketsReceived, r.serverPacketsLost);
    const PacketLossFigures receive =
        history.receive.Feed(r.clientBytesReceived, r.clientPacketsReceived, r.clientPacketsLost);
    // Since-login loss does not raise the state for the send direction, but it does for the
    // receive direction. The rate flags set here decide whether the jitter texts show a peak.
    if (PutDirection(row, 6, send, onLine, false, sendRate)) state = std::max(state, 2);
    if (PutDirection(row, 11, receive, onLine, true, receiveRate)) state = std::max(state, 2);
  }
  if (onLine) {
    state = std::max(state, 1);
    row.texts[10] = JitterText(r.peakArrivalDeviationMs, r.jitterBufferMs, sendRate);
    row.texts[15] = JitterText(r.clientPeakDeviationMs, r.clientJitterBufferMs, receiveRate);
    if (r.processorLoad == kNoFigure) row.texts[16] = "n/a";
    else if (m_debug) row.texts[16] = Format("%d%c (%d%c)", r.processorLoad, '%', r.secondProcessorLoad, '%');
    else row.texts[16] = Format("%d%c", r.processorLoad, '%');
    if (!sipOrVideo) {
      if (r.batteryLevel == kNoFigure) {
        row.texts[17] = "n/a";
      } else {
        // Level 80 with state 1 reads "80%(-)"; states 2 and 3 both give "(+)".
        row.texts[17] = Format("%d%c%s", r.batteryLevel, '%',
                               r.batteryState == 1 ? "(-)" : r.batteryState == 2 || r.batteryState == 3 ? "(+)" : "");
        // The number is kept beside the text because column 17 sorts by it; as text, "100%" would
        // come before "20%".
        if (IsPanelType(type) || IsPortlinkType(type)) row.battery = r.batteryLevel;
      }
    }
    const int debugValues[] = {r.receiveFillBlocks, r.sendFillBlocks, r.receiveUnderruns, r.clippedSamples,
                               r.droppedFrames};
    for (int i = 0; i < 5; ++i) row.texts[21 + i] = std::to_string(debugValues[i]);
  }
  // A zero address leaves the remembered one in place, so a client that went off line still shows
  // where it was last seen.
  if (r.addressNet != 0) history.address = Ipv4ToText(r.addressNet);
  if (!history.address.empty()) row.texts[18] = history.address;
  if (!sipOrVideo && r.packedVersion != 0) {
    CSoftwareVersion version;
    version.SetPacked(r.packedVersion);
    row.texts[19] = version.Format();
  }
  row.state = static_cast<StatisticsRowState>(state);
  return row;
}

void CClientStatisticsLogic::Sort() {
  // Until a header is clicked, rows stay in the order of the store's labels.
  if (m_sortColumn < 0) return;
  const int column = m_sortColumn;
  const auto byName = [](const StatisticsRow& a, const StatisticsRow& b) { return CompareText(a.texts[1], b.texts[1]); };
  // Three-way compare in ascending order, with ties in most columns settled by name. Columns
  // without a case of their own, such as rates and losses, fall back to the client number.
  const auto compare = [&](const StatisticsRow& a, const StatisticsRow& b) -> int {
    switch (column) {
      case 0: return a.family != b.family ? a.family - b.family : byName(a, b);
      case 1: return byName(a, b);
      case 2: return a.onLine != b.onLine ? (a.onLine ? -1 : 1) : byName(a, b);
      case 3: {
        // Never connected sorts after any time.
        const std::int64_t x = a.secondsSinceChange < 0 ? INT64_MAX : a.secondsSinceChange;
        const std::int64_t y = b.secondsSinceChange < 0 ? INT64_MAX : b.secondsSinceChange;
        return x != y ? (x < y ? -1 : 1) : byName(a, b);
      }
      case 17: return a.battery != b.battery ? a.battery - b.battery : byName(a, b);
      case 18:
      case 19:
      case 20: return CompareText(a.texts[column], b.texts[column]);
      default: return a.client - b.client;
    }
  };
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const StatisticsRow& a, const StatisticsRow& b) {
    const int order = compare(a, b);
    // Descending flips the strict comparison instead of negating the ascending one, so equal rows
    // still compare as equal, which the sort requires.
    return m_sortDescending ? order > 0 : order < 0;
  });
}

void CClientStatisticsLogic::OnHeaderClicked(int column) {
  // A newly chosen column starts ascending.
  m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
  m_sortColumn = column;
  Sort();
  m_view.ShowRows(m_rows);
  m_view.SelectClient(m_selected);
}

void CClientStatisticsLogic::OnRowClicked(int client) {
  m_selected = client == m_selected ? -1 : client;
  m_view.SelectClient(m_selected);
}

void CClientStatisticsLogic::OnReset() {
  // A selected client is reset without a question; only the reset of all clients asks first. The
  // local history goes too, or the next answer would be measured against counters from before the
  // reset.
  if (m_selected >= 0 && m_selected < kClients) {
    const auto client = static_cast<std::uint16_t>(m_selected);
    (void)m_link.Send(MessageId::ADMIN_CLIENT_STATISTICS_RESET, 0, &client, sizeof client);
    ClearHistory(m_selected);
    return;
  }
  const std::string caption = std::string(kProductShortName) + " Client Statistics Reset";
  if (!m_view.Confirm(kResetAllText, caption)) return;
  const std::uint16_t all = kAllClients;
  (void)m_link.Send(MessageId::ADMIN_CLIENT_STATISTICS_RESET, 0, &all, sizeof all);
  for (int client = 0; client < kClients; ++client) ClearHistory(client);
}

void CClientStatisticsLogic::OnLegend() { m_view.ShowInformation(StatisticsLegendText(), kStatisticsLegendTitle); }

}  // namespace orun
