// The reports' walks and texts on a fake link and a real store, as golden
// strings from synthetic answers: a party line heard only through talk-only
// selectors is left out, a client of layout entries only is listed without
// entry lines, an on-line client reads " On-Line" and an unseen address is
// blank; an answer that does not come says so; the saved file's bytes; the
// pages of a printed report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/records/ClientStatisticsRecord.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CReportLogic.h"
#include "overseer/ReportOutput.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/ConsoleViewFakes.h"

namespace orun {
namespace {

// Every walk here gets this fixed clock, so headings can be compared as whole strings: it prints
// as "02/03/26 07:05:09", with a two-digit year and padded fields.
constexpr LocalTime kWhen{2026, 2, 3, 7, 5, 9, 0};

// Each ShowReport replaces the text held so far, so a test sees the report as last shown, not a
// joined history. The text is copied because a string_view does not own its characters.
struct CFakeReportView final : IReportView {
  void ShowReport(std::string_view t) override { text = t; }
  void CloseView() override { ++closed; }
  std::string text;
  int closed = 0;
};

// A selector block as the server sends it: the header and count entries.
std::vector<std::uint8_t> Block(const std::vector<std::pair<std::int16_t, std::uint8_t>>& entries) {
  // Zeroed before the inserts, so whatever InsertSelectorEntry leaves unset is sent as zero.
  auto block = std::make_unique<tagSelectorAssignments>();
  std::memset(block.get(), 0, sizeof *block);
  for (const auto& [label, type] : entries) (void)InsertSelectorEntry(*block, -1, label, type);
  // The length follows the number of entries passed in, not a count read from the block, because
  // insert results are ignored. An empty list gives the header alone.
  const std::size_t bytes = offsetof(tagSelectorAssignments, entries) + entries.size() * sizeof(tagSelectorAssignment);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(block.get());
  return std::vector<std::uint8_t>(raw, raw + bytes);
}

// Builds one store for the three report kinds: clients at indexes 0 to 3 and two party lines. The
// expected texts depend on the type numbers given here, for instance 10 prints as a Deskset and 50
// as a Portlink.
class Reports : public ::testing::Test {
 protected:
  Reports() {
    desk = Client(0, 10, "Desk One", "Front desk");
    wire = Client(1, 50, "Wire", "");
    phone = Client(2, 100, "Phone", "Lobby");
    (void)Client(3, 150, "Camera", "");  // a video source: not asked
    line0 = store->AllocateLabel(kKindPartyLine, 0);
    (void)store->SetSelectorNames(line0, kSelectorNameMain, "Crew");
    (void)store->SetDescription(line0, "Stage crew");
    line1 = store->AllocateLabel(kKindPartyLine, 1);
    (void)store->SetSelectorNames(line1, kSelectorNameMain, "Talkback");
  }
  std::int16_t Client(int index, std::uint8_t type, const char* name, const char* description) {
    const std::int16_t id = store->AllocateLabel(kKindClient, index);
    (void)store->SetClientType(id, type);
    (void)store->SetSelectorNames(id, kSelectorNameMain, name);
    (void)store->SetDescription(id, description);
    return id;
  }
  // Runs the walk, answering each request with the next block.
  std::string Walk(ReportKind kind, const std::vector<std::vector<std::uint8_t>>& blocks) {
    // One tick sends a request and Answer completes it before the next tick. Blocks must therefore
    // match the asked clients in number and store order: three here, for desk, wire and phone. The
    // walk must be done after the closing tick.
    CReportLogic logic(link, view, *store, kind, [] { return kWhen; });
    for (const auto& block : blocks) {
      logic.OnTimer(CReportLogic::kWalkTimer);
      EXPECT_TRUE(link.Answer(0, block));
    }
    logic.OnTimer(CReportLogic::kWalkTimer);
    EXPECT_TRUE(logic.IsDone());
    return view.text;
  }
  // Member initializers run before the constructor's body, which already allocates labels in this
  // store.
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  test::CFakeViewLink link;
  CFakeReportView view;
  std::int16_t desk = -1, wire = -1, phone = -1, line0 = -1, line1 = -1;
};

TEST_F(Reports, PartyLineMembership) {
  // line1 appears only with type 1, at the desk and the phone, so it gets no section. line0 has
  // types 3 and 2, which gives its two members.
  const std::string text = Walk(ReportKind::PartyLineMembership,
                                {Block({{line0, 3}, {line1, 1}, {-1, 0}}), Block({{line0, 2}}), Block({{line1, 1}})});
  // The clients asked in store order, each by its index; the camera is not.
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(link.sent[2].id, Id(MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST));
  // The request carries the client's index, not its label id.
  EXPECT_EQ(link.sent[2].parameter, 2);
  EXPECT_EQ(text,
            "PARTY LINE MEMBERSHIP REPORT as of 02/03/26 07:05:09\n"
            "\n'Crew' / Stage crew ... 2 members\n\n"
            "      Desk One             / Front desk                                         / Orun Deskset: Windows Desktop\n"
            "      Wire                 /                                                    / Orun Portlink: Four-Wire Interface\n");
}

TEST_F(Reports, SelectorAssignments) {
  // Entries with label -1 count in the heading but print no line: the desk shows "3 selectors"
  // above two lines. The phone's block has no entries at all, so the phone is missing from the
  // report.
  const std::string text =
      Walk(ReportKind::SelectorAssignments, {Block({{line0, 3}, {-1, 0}, {phone, 1}}), Block({{-1, 0}, {-1, 0}}), Block({})});
  EXPECT_EQ(text,
            "SELECTOR ASSIGNMENTS REPORT as of 02/03/26 07:05:09\n"
            "\n'Desk One' / Front desk / Orun Deskset: Windows Desktop ... 3 selectors\n\n"
            "      Crew                               / Stage crew                                         / Party Line\n"
            "      Phone                (TALK only)   / Lobby                                              / "
            "SIP Device: Analog Telephony Adapter (FXS)\n"
            "\n'Wire' / Orun Portlink: Four-Wire Interface ... 2 selectors\n\n");
}

TEST_F(Reports, ConnectionStatusAndAnAnswerThatDoesNotCome) {
  // Records are matched to clients by index, so records[2] is the phone. Records 0 and 3 stay zero
  // and must print a blank duration and address.
  ClientStatisticsRecord records[4]{};
  records[2].flags = 1;
  records[2].lastChangeSeconds = 1000;
  records[2].addressNet = 0x0501A8C0;  // 192.168.1.5
  records[2].packedVersion = 0x12345678;
  // Durations are the head's time less this value: 1065 - 1000 = 65 s prints "1m, 5s". Here it is
  // 90065 s, which prints "1d, 1h, 1m" with the last 5 seconds dropped.
  records[1].lastChangeSeconds = 1000 - 3600 * 25;
  records[1].packedVersion = 0;
  ClientStatisticsHead head{4, 1000 + 65};
  std::vector<std::uint8_t> answer(sizeof head + sizeof records);
  std::memcpy(answer.data(), &head, sizeof head);
  std::memcpy(answer.data() + sizeof head, records, sizeof records);
  CReportLogic logic(link, view, *store, ReportKind::ConnectionStatus, [] { return kWhen; });
  logic.OnTimer(CReportLogic::kWalkTimer);
  // A second tick while the answer is outstanding must not send a second request.
  logic.OnTimer(CReportLogic::kWalkTimer);
  EXPECT_EQ(link.Count(MessageId::ADMIN_CLIENT_STATISTICS_REQUEST), 1);
  ASSERT_TRUE(link.Answer(0, answer));
  EXPECT_EQ(view.text,
            std::string("CONNECTION STATUS REPORT as of 02/03/26 07:05:09\n"
            "\nType   Client                Description                                         State     Duration       "
            "IP Address       Version\n\n") +
            "Orun   Desk One              Front desk                                          Off-Line" +
                std::string(64, ' ') +
                "\nOrun   Wire                                                                      Off-Line     1d, 1h, 1m" +
                std::string(49, ' ') +
                "\nSIP D  Phone                 Lobby                                                On-Line         1m, 5s"
                "  192.168.1.5    " +
                std::string(32, ' ') +
                "\nRTSP   Camera                                                                    Off-Line" +
                std::string(64, ' ') + "\n");

  // A separate view keeps the failed walk's text apart from the finished report above.
  CFakeReportView lost;
  CReportLogic other(link, lost, *store, ReportKind::PartyLineMembership, [] { return kWhen; });
  other.OnTimer(CReportLogic::kWalkTimer);
  ASSERT_TRUE(link.Answer(nullptr));
  EXPECT_EQ(lost.text, "\nNo answer from Crossbar: the report could not be completed.\n");
  link.loggedIn = false;
  other.OnTimer(CReportLogic::kLinkTimer);
  EXPECT_EQ(lost.closed, 1);
}

TEST(ReportOutput, FileBytesAndPages) {
  // UTF-16 little-endian after a byte order mark, with each newline written as CR LF. The literal
  // is split so that "A" is not read as part of the hex escape, and the length is explicit because
  // the string contains zeros.
  EXPECT_EQ(ReportFileBytes("A\nb\n"), std::string("\xFF\xFE" "A\0\r\0\n\0b\0\r\0\n\0", 14));
  // A last line without a newline still gets CR LF: 2 + 2 + 4 = 8 bytes.
  EXPECT_EQ(ReportFileBytes("x"), std::string("\xFF\xFE" "x\0\r\0\n\0", 8));
  // The empty middle line is kept, but the final newline does not start a fourth line.
  EXPECT_EQ(ReportLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  // 11 in. at 300 dpi, half-inch margins, 40-dot lines: (3300 - 300) / 40 = 75 whole lines a page.
  const ReportPageMetrics letter{3300, 150, 40};
  EXPECT_EQ(ReportLinesPerPage(letter), 75);
  // An empty report still takes one page.
  EXPECT_EQ(ReportPageCount(0, letter), 1);
  EXPECT_EQ(ReportPageCount(75, letter), 1);
  EXPECT_EQ(ReportPageCount(76, letter), 2);
  // The margins exceed the page, 100 - 2 * 80 = -60, yet the result is held at one line.
  EXPECT_EQ(ReportLinesPerPage({100, 80, 10}), 1);
}

}  // namespace
}  // namespace orun
