/*
 * Measures a report once for the printing device and then draws it page by page. OnPreparePrinting
 * leaves the margins, font, line metrics and page count in the members, and the page queries and
 * OnPrintPage only read them. Preparation therefore has to come before the first page: until then
 * the page count stays at its initial 1 and no font has been chosen.
 */
#include "overseer/wx/CWxReportPrintout.h"

#include <algorithm>

#include <wx/dc.h>

#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr int kFontPoints = 10;

}  // namespace

CWxReportPrintout::CWxReportPrintout(const std::string& title, std::vector<std::string> lines)
    : wxPrintout(Wx(title)), m_title(title), m_lines(std::move(lines)) {}

void CWxReportPrintout::OnPreparePrinting() {
  wxDC* dc = GetDC();
  if (dc == nullptr) return;
  int ppiX = 0, ppiY = 0;
  GetPPIPrinter(&ppiX, &ppiY);
  if (ppiX <= 0 || ppiY <= 0) GetPPIScreen(&ppiX, &ppiY);
  // The page as the printing system gives it; a device of its own size else.
  int width = 0, height = 0;
  GetPageSizePixels(&width, &height);
  if (width <= 0 || height <= 0) dc->GetSize(&width, &height);
  m_leftMargin = ppiX / 2;
  m_rightMargin = ppiX / 2;
  m_pageWidth = width;
  // The font at 10 points of this device, smaller when the widest line
  // would run past the right margin: every column stays on the paper.
  const int room = std::max(1, width - m_leftMargin - m_rightMargin);
  // A point is 1/72 inch, so 10 points at 600 pixels an inch give 6000 / 72 = 83 pixels, and at 96
  // give 13.
  int pixels = std::max(1, kFontPoints * ppiY / 72);
  m_font = wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
  // Each pass scales by room / widest and drops at least one pixel, so the loop ends: 83 pixels
  // with room 4000 and widest 5000 become 66. One pixel is accepted even if the line is still too
  // wide.
  for (;;) {
    m_font.SetPixelSize(wxSize(0, pixels));
    dc->SetFont(m_font);
    const int widest = WidestLine(*dc);
    if (widest <= room || pixels == 1) break;
    // Text width follows the font size closely; the loop takes any rounding.
    pixels = std::clamp(static_cast<int>(static_cast<long long>(pixels) * room / widest), 1, pixels - 1);
  }
  m_metrics.pageHeight = height;
  m_metrics.topMargin = ppiY / 2;
  m_metrics.lineHeight = std::max(1, static_cast<int>(dc->GetCharHeight()));
  m_ruleWidth = std::max(1, ppiX / 100);
  m_pages = ReportPageCount(m_lines.size(), m_metrics);
}

int CWxReportPrintout::WidestLine(wxDC& dc) const {
  wxCoord widest = dc.GetTextExtent(Wx(m_title)).GetWidth();
  for (const std::string& line : m_lines) widest = std::max(widest, dc.GetTextExtent(Wx(line)).GetWidth());
  return widest;
}

void CWxReportPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = *pageFrom = 1;
  *maxPage = *pageTo = m_pages;
}

bool CWxReportPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (dc == nullptr || !HasPage(page)) return false;
  dc->SetFont(m_font);
  dc->SetTextForeground(*wxBLACK);
  dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int top = m_metrics.topMargin, line = m_metrics.lineHeight, right = m_pageWidth - m_rightMargin;
  // The header starts one and a half lines above the text and the rule lies half a line above it,
  // so the header's line ends at the rule.
  const int headerY = top - line * 3 / 2;
  dc->DrawText(Wx(m_title), m_leftMargin, headerY);
  const wxString number = wxString::Format("%d", page);
  dc->DrawText(number, right - dc->GetTextExtent(number).GetWidth(), headerY);
  dc->SetPen(wxPen(*wxRED, m_ruleWidth, wxPENSTYLE_SOLID));
  dc->DrawLine(m_leftMargin, top - line / 2, right, top - line / 2);
  const std::size_t perPage = static_cast<std::size_t>(ReportLinesPerPage(m_metrics));
  // Pages count from 1 and lines from 0: at 50 lines a page, page 3 starts at index 100.
  const std::size_t first = static_cast<std::size_t>(page - 1) * perPage;
  int y = top;
  for (std::size_t i = first; i < std::min(m_lines.size(), first + perPage); ++i, y += line)
    dc->DrawText(Wx(m_lines[i]), m_leftMargin, y);
  return true;
}

}  // namespace orun
