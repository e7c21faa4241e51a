/*
 * Builds three plain-text reports, with names, descriptions and types looked up in the console
 * store by label. Two of them go straight from collected client or selector lists to text.
 * Connection status takes two steps: ConnectionStatusRows joins the store's client labels with the
 * records of a binary statistics answer and sorts them, then ConnectionStatusReport lays the
 * finished rows out in fixed columns without needing the store.
 */
#include "overseer/ReportTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/base/CSoftwareVersion.h"
#include "common/records/ClientStatisticsRecord.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ClientStatisticsTexts.h"
#include "overseer/ConsoleClientTexts.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

constexpr const char* kIndent = "      ";

std::string Left(const std::string& text, int width) { return FitText(text, width, -1, true); }

// Types other than 1 and 2 give an empty text, so such a selector shows no restriction.
const char* SelectorTypeText(std::uint8_t type) {
  return type == 1 ? "(TALK only)" : type == 2 ? "(LISTEN only)" : "";
}

}  // namespace

std::string ReportDate(const LocalTime& when) {
  char text[32];
  // The remainders keep each field to two digits, so the year 2031 prints as 31 and the text
  // always fits the buffer.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", when.month % 100, when.day % 100,
                when.year % 100, when.hour % 100, when.minute % 100, when.second % 100);
  return text;
}

std::string PartyLineMembershipReport(const CConsoleStore& store, const PartyLineMembers& members,
                                      const LocalTime& when) {
  std::string text = "PARTY LINE MEMBERSHIP REPORT as of " + ReportDate(when) + "\n";
  // The array index is the party line number itself; lines without members leave no heading. A
  // client listed twice would be both counted and printed twice.
  for (int line = 0; line < static_cast<int>(members.size()); ++line) {
    const std::vector<int>& clients = members[line];
    if (clients.empty()) continue;
    const int label = store.GetLabelId(kKindPartyLine, line);
    const std::string name = store.GetLabelText(label, 0, true);
    const std::string description = store.GetDescription(label);
    const std::string count = std::to_string(clients.size());
    text += description.empty() ? "\n'" + name + "' ... " + count + " members\n\n"
                                : "\n'" + name + "' / " + description + " ... " + count + " members\n\n";
    for (int client : clients) {
      const int member = store.GetLabelId(kKindClient, client);
      text += kIndent + Left(store.GetLabelText(member, 0, true), 20) + " / " + Left(store.GetDescription(member), 50) +
              " / " + LabelTypeText(store, member) + "\n";
    }
  }
  return text;
}

std::string SelectorAssignmentsReport(const CConsoleStore& store, const std::map<int, ClientSelectors>& clients,
                                      const LocalTime& when) {
  std::string text = "SELECTOR ASSIGNMENTS REPORT as of " + ReportDate(when) + "\n";
  for (const auto& [client, selectors] : clients) {
    // The heading prints this count, which includes layout entries, while the loop below leaves
    // those out. With 10 entries of which 2 are spacers, it says 10 selectors above 8 rows.
    if (selectors.count <= 0) continue;
    const int label = store.GetLabelId(kKindClient, client);
    const std::string name = store.GetLabelText(label, 0, true);
    const std::string description = store.GetDescription(label);
    const std::string type = LabelTypeText(store, label);
    const std::string count = std::to_string(selectors.count);
    text += description.empty() ? "\n'" + name + "' / " + type + " ... " + count + " selectors\n\n"
                                : "\n'" + name + "' / " + description + " / " + type + " ... " + count + " selectors\n\n";
    for (const SelectorEntryInfo& entry : selectors.entries) {
      if (entry.labelId == -1) continue;  // spacers and page breaks
      text += kIndent + Left(store.GetLabelText(entry.labelId, 0, true), 20) + " " +
              Left(SelectorTypeText(entry.type), 13) + " / " + Left(store.GetDescription(entry.labelId), 50) + " / " +
              LabelTypeText(store, entry.labelId) + "\n";
    }
  }
  return text;
}

std::vector<ConnectionStatusRow> ConnectionStatusRows(const CConsoleStore& store, const std::uint8_t* answer,
                                                      std::size_t bytes) {
  std::vector<ConnectionStatusRow> rows;
  ClientStatisticsHead head{};
  std::size_t records = 0;
  if (bytes >= sizeof head) {
    std::memcpy(&head, answer, sizeof head);
    // The low 16 bits of the head's spare field give the record count. It is limited to the whole
    // records that the received bytes can hold, which keeps the copy below inside the answer, and
    // to kMaxClients. An answer shorter than the head leaves 0 records.
    records = std::min<std::size_t>({head.spare & 0xFFFF, (bytes - sizeof head) / sizeof(ClientStatisticsRecord),
                                     std::size_t{kMaxClients}});
  }
  std::int16_t key = -1;
  while (store.GetNextLabel(key, kKindClient, 0) >= 0) {
    std::int16_t number = -1;
    std::uint8_t type = 0;
    // The number is the record's position in the answer, so a label without a valid one gets no
    // row.
    if (!store.GetLabelNumber(key, number) || number < 0) continue;
    (void)store.GetClientType(key, type);
    // Stays all zero for a client beyond the received records: its row still appears, as Off-Line
    // with duration, address and version blank.
    ClientStatisticsRecord record{};
    if (static_cast<std::size_t>(number) < records)
      std::memcpy(&record, answer + sizeof head + number * sizeof record, sizeof record);
    ConnectionStatusRow row;
    row.client = number;
    row.family = ClientFamilyOf(type);
    row.texts[0] = ClientFamilyName(type);
    row.texts[1] = ClientTalkListenText(store, key);
    row.texts[2] = store.GetDescription(key);
    row.texts[3] = (record.flags & 0x01) != 0 ? "On-Line" : "Off-Line";
    // Zero means no change is recorded and leaves the text blank. Both times come from the answer,
    // so the console's own clock does not matter: 1000 - 940 gives 60 seconds.
    if (record.lastChangeSeconds != 0)
      row.texts[4] = FormatStatisticsDuration(head.administrationTime - record.lastChangeSeconds, false);
    if (record.addressNet != 0) row.texts[5] = Ipv4ToText(record.addressNet);
    // SIP and RTSP clients keep a blank version even when their record carries a value.
    if (record.packedVersion != 0 && !IsSipType(type) && !IsRtspType(type)) {
      CSoftwareVersion version;
      version.SetPacked(record.packedVersion);
      row.texts[6] = version.Format();
    }
    rows.push_back(std::move(row));
  }
  // Names compare without regard to case, so "alpha" precedes "Bravo" within a family. Being
  // stable, the sort leaves equal names in the order of the store's walk.
  std::stable_sort(rows.begin(), rows.end(), [](const ConnectionStatusRow& a, const ConnectionStatusRow& b) {
    if (a.family != b.family) return a.family < b.family;
    return strcasecmp(a.texts[1].c_str(), b.texts[1].c_str()) < 0;
  });
  return rows;
}

std::string ConnectionStatusReport(const std::vector<ConnectionStatusRow>& rows, const LocalTime& when) {
  std::string text = "CONNECTION STATUS REPORT as of " + ReportDate(when) + "\n";
  text += "\nType   Client                Description                                         State     Duration       "
          "IP Address       Version\n\n";
  for (const ConnectionStatusRow& row : rows) {
    const std::array<std::string, 7>& t = row.texts;
    // The widths and the two-space gaps must match the heading above: Client starts after 5 + 2 =
    // 7 characters, Description after 7 + 20 + 2 = 29. Changing one width means respacing the
    // heading too.
    text += FitText(t[0], 5, 5, true) + "  " + FitText(t[1], 20, 20, true) + "  " + FitText(t[2], 50, 50, true) + "  " +
            FitText(t[3], 8, 8, false) + "  " + FitText(t[4], 13, 13, false) + "  " + FitText(t[5], 15, 15, true) +
            "  " + FitText(t[6], 30, 30, true) + "\n";
  }
  return text;
}

}  // namespace orun
