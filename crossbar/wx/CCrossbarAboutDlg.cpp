/*
 * Builds the About box from the texts of CMainWindowLogic: one label for the version line and one
 * for each maker line, stacked above the buttons. The labels are children of the dialog, which
 * deletes them, so m_lines only points at them. Lines reads the texts back from those same labels.
 */
#include "crossbar/wx/CCrossbarAboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "crossbar/CMainWindowLogic.h"

namespace orun {
namespace {

constexpr int kTextWidth = 420;

}  // namespace

CCrossbarAboutDlg::CCrossbarAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(CMainWindowLogic::AboutCaption())) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  std::vector<std::string> texts{CMainWindowLogic::AboutVersionLine()};
  for (const std::string& line : CMainWindowLogic::AboutMakerLines()) texts.push_back(line);
  for (const std::string& text : texts) {
    auto* line = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text));
    line->Wrap(kTextWidth);
    top->Add(line, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    m_lines.push_back(line);
  }
  // The version line went in first, so front() exists and is the one made bold.
  m_lines.front()->SetFont(m_lines.front()->GetFont().Bold());
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 12);
  SetSizerAndFit(top);
}

std::vector<wxString> CCrossbarAboutDlg::Lines() const {
  std::vector<wxString> lines;
  // The label holds the text as wrapped, so a long line comes back with line breaks in it.
  for (const wxStaticText* line : m_lines) lines.push_back(line->GetLabel());
  return lines;
}

}  // namespace orun
