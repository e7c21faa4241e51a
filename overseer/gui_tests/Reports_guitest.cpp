// Overseer's reports as real windows over a console session logged in to a
// real Crossbar (a station on line): the three reports collected and
// photographed, the connection status saved as a file, and a two-page
// report's printout drawn on bitmaps: the title and page numbers, the red
// rule, nothing outside the half-inch margins; the same printout drawn into
// a PDF and read back with pdftotext and pdftoppm; the widest reports on A4,
// every column within the margins.
#include <gtest/gtest.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/defs.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/base/CSoftwareVersion.h"
#include "common/link/CLink.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/ConsoleClientTexts.h"
#include "platform/wx/CWxClientAreas.h"
#include "client/LabelTypeNames.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ReportOutput.h"
#include "overseer/ReportTexts.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/wx/CWxReportDialog.h"
#include "overseer/wx/CWxReportPrintout.h"
#include "platform/File.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

const std::string kSystem =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\n"
    "SELECTOR = pl1\n"
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n";

TEST(ReportWindows, TheThreeReportsFromCrossbarAndTheSavedFile) {
  test::CTempFolder folder;
  test::CCrossbar crossbar(folder, "crossbar", kSystem);
  test::CConsole console("Reports", crossbar.port);
  console.session.SetWake([&console] { wxTheApp->CallAfter([&console] { console.session.ProcessMessages(); }); });
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  const char* stationProgram = std::getenv("ORUN_STATION");
  ASSERT_NE(stationProgram, nullptr);
  test::CDaemonProcess station;
  station.Start({stationProgram, "--port", std::to_string(crossbar.port), "--name", "desk1", "--password", "one",
                 "--stay"},
                {}, folder / "station.log");
  ASSERT_TRUE(test::WaitFor([&] { return station.LogTail().find("ready for commands") != std::string::npos; },
                            test::kWaitMs))
      << station.LogTail();
  CConsoleViewLink link(console.session);
  const std::pair<ReportKind, const char*> reports[] = {
      {ReportKind::PartyLineMembership, "overseer-report-party-lines.png"},
      {ReportKind::SelectorAssignments, "overseer-report-selectors.png"},
      {ReportKind::ConnectionStatus, "overseer-report-connection-status.png"}};
  for (const auto& [kind, picture] : reports) {
    SCOPED_TRACE(picture);
    auto* report = new CWxReportDialog(nullptr, link, console.store, console.settings, kind);
    report->Show();
    ASSERT_TRUE(test::PumpUntil([&] { return report->Logic().IsDone(); }));
    const std::string text = report->Pane().GetValue().utf8_string();
    EXPECT_EQ(text, report->Logic().Text());
    // The fixture's reports as golden texts below their dated first line.
    const std::string body = text.substr(text.find('\n') + 1);
    const std::string blank50(50, ' ');
    if (kind == ReportKind::PartyLineMembership) {
      EXPECT_EQ(body, "\n'Line One' ... 1 members\n\n      Desk One             / " + blank50 +
                          " / Orun Deskset: Windows Desktop\n");
    } else if (kind == ReportKind::SelectorAssignments) {
      EXPECT_EQ(body, "\n'Desk One' / Orun Deskset: Windows Desktop ... 1 selectors\n\n      Line One             " +
                          std::string(13, ' ') + " / " + blank50 + " / Party Line\n");
    } else {
      const std::size_t row = body.find("Orun   Desk One");
      ASSERT_NE(row, std::string::npos) << body;
      const std::string line = body.substr(row, body.find('\n', row) - row);
      // Type, client, description, state; then the duration (13 wide); then address and version.
      EXPECT_EQ(line.substr(0, 91), "Orun   Desk One              " + blank50 + "   On-Line  ") << line;
      EXPECT_EQ(line.substr(104), "  127.0.0.1        " + FitText(CSoftwareVersion(true).Format(), 30, 30, true));
    }
    test::PhotographWindow(*report, picture);
    if (kind == ReportKind::ConnectionStatus) {
      const std::string path = folder / "ConnectionStatus.txt";
      ASSERT_TRUE(report->SaveTo(path));
      const std::string bytes = ReadWholeFile(path).value_or("");
      EXPECT_EQ(bytes, ReportFileBytes(text));
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
      EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    }
    report->Destroy();
    test::PumpFor(50);
  }
  station.Stop();
  console.session.Logout();
  CLink::ShutdownLinks();
}

// Dark pixels in a rectangle of the page.
int DarkPixels(const wxImage& page, int left, int top, int right, int bottom) {
  int dark = 0;
  for (int y = std::max(0, top); y < std::min(page.GetHeight(), bottom); ++y)
    for (int x = std::max(0, left); x < std::min(page.GetWidth(), right); ++x)
      dark += page.GetRed(x, y) < 128 && page.GetGreen(x, y) < 128 && page.GetBlue(x, y) < 128;
  return dark;
}

TEST(ReportWindows, ATwoPageReportPrintsHeadersRulesAndStaysInsideTheMargins) {
  constexpr int kDpi = 100, kWidth = 850, kHeight = 1100;  // letter at 100 dots per inch
  std::vector<std::string> lines;
  for (int i = 1; i <= 90; ++i) lines.push_back("Line " + std::to_string(i) + " of the report");
  CWxReportPrintout printout("Orun Overseer", lines);
  std::vector<wxImage> pages;
  wxBitmap bitmap(kWidth, kHeight, 24);
  wxMemoryDC dc(bitmap);
  printout.SetDC(&dc);
  printout.SetPPIPrinter(kDpi, kDpi);
  printout.SetPPIScreen(kDpi, kDpi);
  printout.SetPageSizePixels(kWidth, kHeight);
  printout.OnPreparePrinting();
  ASSERT_EQ(printout.PageCount(), 2);
  EXPECT_FALSE(printout.HasPage(3));
  for (int page = 1; page <= 2; ++page) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    ASSERT_TRUE(printout.OnPrintPage(page));
    dc.SelectObject(wxNullBitmap);
    pages.push_back(bitmap.ConvertToImage());
    test::SaveGuiImage(pages.back(), "overseer-report-page-" + std::to_string(page) + ".png");
    dc.SelectObject(bitmap);
  }
  const int margin = kDpi / 2;
  for (const wxImage& page : pages) {
    // The red rule across the text width, above the first line.
    int red = 0;
    for (int y = 0; y < margin; ++y)
      for (int x = margin; x < kWidth - margin; ++x) red += page.GetRed(x, y) > 200 && page.GetGreen(x, y) < 60;
    EXPECT_GE(red, kWidth - 2 * margin - 2);
    // Nothing drawn left or right of the margins, nor below the last line's room.
    EXPECT_EQ(DarkPixels(page, 0, 0, margin, kHeight), 0);
    EXPECT_EQ(DarkPixels(page, kWidth - margin + 1, 0, kWidth, kHeight), 0);
    EXPECT_GT(DarkPixels(page, margin, margin, kWidth - margin, kHeight - margin), 0);
  }
  // The page number sits right of the title on each page's header: the
  // headers differ only there.
  EXPECT_GT(DarkPixels(pages[0], kWidth / 2, 0, kWidth - margin, margin), 0);
}

// The printout of `lines` as a printer gets it: drawn through wxGCDC on a
// cairo PDF surface of the given size in points (72 an inch); its page count.
int PrintToPdf(const std::vector<std::string>& lines, const std::string& pdf, int width, int height) {
  constexpr int kPoints = 72;
  CWxReportPrintout printout("Orun Overseer", lines);
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), width, height);
  cairo_t* cairo = cairo_create(surface);
  {
    wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
    printout.SetDC(&dc);
    printout.SetPPIPrinter(kPoints, kPoints);
    printout.SetPPIScreen(kPoints, kPoints);
    printout.SetPageSizePixels(width, height);
    printout.OnPreparePrinting();
    for (int page = 1; page <= printout.PageCount(); ++page) {
      EXPECT_TRUE(printout.OnPrintPage(page));
      dc.GetGraphicsContext()->Flush();
      cairo_show_page(cairo);
    }
  }
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  return printout.PageCount();
}

// A printout on letter paper, read back as a person would:
// pdftotext for the words, pdftoppm for the pages' pictures.
TEST(ReportWindows, APrintedReportReadsBackFromItsPdf) {
  constexpr int kPoints = 72, kWidth = 612, kHeight = 792;
  test::CTempFolder folder;
  const std::string pdf = folder / "report.pdf";
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back("Line " + std::to_string(i) + " of the report");
  ASSERT_EQ(PrintToPdf(lines, pdf, kWidth, kHeight), 2);

  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = ReadWholeFile(pdf + ".txt").value_or("");
  // Each page: the title with its number on the header line, then its lines in order, each once.
  const std::size_t second = text.find('\f');
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.substr(0, second).find("Orun Overseer"), std::string::npos);
  std::size_t at = 0;
  for (int page = 1; page <= 2; ++page) {
    const std::size_t header = text.find("Orun Overseer", at);
    ASSERT_NE(header, std::string::npos) << text;
    const std::string headerLine = text.substr(header, text.find('\n', header) - header);
    EXPECT_EQ(headerLine.substr(headerLine.find_last_not_of(' ') == std::string::npos ? 0 : headerLine.find_last_of(' ') + 1),
              std::to_string(page))
        << headerLine;
    at = header + 1;
  }
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line + "\n", from);
    ASSERT_NE(found, std::string::npos) << line;
    EXPECT_EQ(text.find(line + "\n", found + 1), std::string::npos) << line << " twice";
    from = found + line.size();
  }

  // The pages as pictures (kept): the red rule, and nothing outside the half-inch margins.
  const std::string prefix = test::GuiOutputFolder() + "/overseer-report-pdf";
  ASSERT_TRUE(CreateFolders(test::GuiOutputFolder()));
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png '" + pdf + "' '" + prefix + "'").c_str()), 0);
  for (int page = 1; page <= 2; ++page) {
    wxImage image;
    ASSERT_TRUE(image.LoadFile(prefix + "-" + std::to_string(page) + ".png", wxBITMAP_TYPE_PNG)) << page;
    const int margin = kPoints / 2;
    int red = 0;
    for (int y = 0; y < margin; ++y)
      for (int x = margin; x < image.GetWidth() - margin; ++x) red += image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80;
    EXPECT_GE(red, image.GetWidth() - 2 * margin - 4) << page;
    EXPECT_EQ(DarkPixels(image, 0, 0, margin - 1, image.GetHeight()), 0) << page;
    EXPECT_EQ(DarkPixels(image, image.GetWidth() - margin + 2, 0, image.GetWidth(), image.GetHeight()), 0) << page;
    EXPECT_EQ(DarkPixels(image, 0, image.GetHeight() - margin + 2, image.GetWidth(), image.GetHeight()), 0) << page;
  }
}

// One word of pdftotext -bbox: its box in points and its text.
struct PdfWord {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  const std::string html = pdf + ".html";
  EXPECT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + html + "'").c_str()), 0);
  const std::string text = ReadWholeFile(html).value_or("");
  std::vector<PdfWord> words;
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return words;
}

// The three reports at their widest: every name, description and type text as
// long as the store holds them, printed on A4 (72 points an inch) into a PDF
// and read back word by word with their boxes: every column is there and no
// word crosses the half-inch margins.
TEST(ReportWindows, TheWidestReportsPrintWithinAnA4Page) {
  constexpr int kPoints = 72, kWidth = 595, kHeight = 842;
  // The longest client type name, and texts that fill their fields.
  int longestType = 10;
  for (int code = 0; code < 256; ++code)
    if (GetClientTypeName(code, true).size() > GetClientTypeName(longestType, true).size()) longestType = code;
  CConsoleStore store;
  std::map<int, ClientSelectors> selectors;
  PartyLineMembers members;
  for (int client = 0; client < 2; ++client) {
    const std::int16_t label = store.AllocateLabel(kKindClient, client);
    (void)store.SetClientType(label, static_cast<std::uint8_t>(longestType));
    (void)store.SetSelectorNames(label, kSelectorNameMain, "N" + std::to_string(client) + std::string(18, 'n'));
    (void)store.SetDescription(label, "D" + std::to_string(client) + std::string(48, 'd'));
    members[0].push_back(client);
    selectors[client] = {1, {SelectorEntryInfo{static_cast<std::int16_t>(label), 2}}};
  }
  const std::int16_t partyLine = store.AllocateLabel(kKindPartyLine, 0);
  (void)store.SetSelectorNames(partyLine, kSelectorNameMain, std::string(20, 'P'));
  (void)store.SetDescription(partyLine, std::string(50, 'Q'));
  ConnectionStatusRow row;
  row.texts = {"SIP D", "N0" + std::string(18, 'n'), "D0" + std::string(48, 'd'), "Off-Line", "99d, 23h, 59m",
               "255.255.255.255", "V" + std::string(29, 'v')};
  const LocalTime when{};
  const std::string typeText = GetClientTypeName(longestType, true);
  const std::string lastTypeWord = typeText.substr(typeText.find_last_of(' ') + 1);
  const std::pair<std::string, std::vector<std::string>> reports[] = {
      {PartyLineMembershipReport(store, members, when), {"N0nnnnnnnnnnnnnnnnnn", std::string(50, 'Q'), lastTypeWord}},
      {SelectorAssignmentsReport(store, selectors, when), {"N1nnnnnnnnnnnnnnnnnn", "(LISTEN", lastTypeWord}},
      // Every column's head and every column of a row.
      {ConnectionStatusReport({row, row}, when),
       {"Type", "Client", "Description", "State", "Duration", "IP", "Address", "Version", "SIP", "D",
        "N0" + std::string(18, 'n'), "D0" + std::string(48, 'd'), "Off-Line", "99d,", "23h,", "59m",
        "255.255.255.255", "V" + std::string(29, 'v')}}};
  test::CTempFolder folder;
  int index = 0;
  for (const auto& [report, expected] : reports) {
    SCOPED_TRACE(report);
    const std::string pdf = folder / ("report" + std::to_string(index++) + ".pdf");
    ASSERT_GE(PrintToPdf(ReportLines(report), pdf, kWidth, kHeight), 1);
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    for (const PdfWord& word : words) {
      EXPECT_GE(word.xMin, kPoints / 2 - 0.5) << word.text;
      EXPECT_LE(word.xMax, kWidth - kPoints / 2 + 0.5) << word.text;
      EXPECT_LE(word.yMax, kHeight - kPoints / 2 + 0.5) << word.text;
    }
    for (const std::string& text : expected) {
      const bool found = std::any_of(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
      EXPECT_TRUE(found) << text;
    }
  }
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
