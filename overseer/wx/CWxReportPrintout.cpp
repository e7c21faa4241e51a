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
  // The font at 10 points of this device.
  m_font = wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
  m_font.SetPixelSize(wxSize(0, std::max(1, kFontPoints * ppiY / 72)));
  dc->SetFont(m_font);
  m_metrics.pageHeight = height;
  m_metrics.topMargin = ppiY / 2;
  m_metrics.lineHeight = std::max(1, static_cast<int>(dc->GetCharHeight()));
  m_leftMargin = ppiX / 2;
  m_rightMargin = ppiX / 2;
  m_pageWidth = width;
  m_ruleWidth = std::max(1, ppiX / 100);
  m_pages = ReportPageCount(m_lines.size(), m_metrics);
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
  const int headerY = top - line * 3 / 2;
  dc->DrawText(Wx(m_title), m_leftMargin, headerY);
  const wxString number = wxString::Format("%d", page);
  dc->DrawText(number, right - dc->GetTextExtent(number).GetWidth(), headerY);
  dc->SetPen(wxPen(*wxRED, m_ruleWidth, wxPENSTYLE_SOLID));
  dc->DrawLine(m_leftMargin, top - line / 2, right, top - line / 2);
  const std::size_t perPage = static_cast<std::size_t>(ReportLinesPerPage(m_metrics));
  const std::size_t first = static_cast<std::size_t>(page - 1) * perPage;
  int y = top;
  for (std::size_t i = first; i < std::min(m_lines.size(), first + perPage); ++i, y += line)
    dc->DrawText(Wx(m_lines[i]), m_leftMargin, y);
  return true;
}

}  // namespace orun
