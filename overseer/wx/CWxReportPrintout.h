#pragma once
// A report on paper: its lines laid on pages as a line printer does it
// (half-inch margins, a fixed-pitch 10-point font, made smaller when the
// widest line would not fit between the margins), each page headed by
// the program's title on the left, the page number on the right and a red
// rule above the text.
//
// Threads: the user-interface thread.
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/print.h>

#include "overseer/ReportOutput.h"

namespace orun {

class CWxReportPrintout final : public wxPrintout {
 public:
  CWxReportPrintout(const std::string& title, std::vector<std::string> lines);

  void OnPreparePrinting() override;
  bool HasPage(int page) override { return page >= 1 && page <= m_pages; }
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool OnPrintPage(int page) override;
  int PageCount() const { return m_pages; }

 private:
  // The widest line (or the title) in the DC's font, device units.
  int WidestLine(wxDC& dc) const;

  std::string m_title;
  std::vector<std::string> m_lines;
  wxFont m_font;
  ReportPageMetrics m_metrics;
  int m_leftMargin = 0, m_rightMargin = 0, m_pageWidth = 0, m_ruleWidth = 1;
  int m_pages = 1;
};

}  // namespace orun
