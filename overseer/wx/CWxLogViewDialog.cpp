/*
 * Feeds a read-only text pane from CLogViewLogic, which the window's timers drive and which calls
 * back with text to add or a request to close. New text can go in at either end, and the pane
 * either follows the log's end or holds the reader's place. Every way of closing leads to the
 * destructor, which saves the position, tells the logic and then calls the closed callback.
 */
#include "overseer/wx/CWxLogViewDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stc/stc.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/CWxDebugFilterDialog.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr int kFilterButton = 1104;

wxString Title(LogViewKind kind) {
  return Wx(WindowTitle(kProductShortName, kind == LogViewKind::Activity ? "Activity Log" : "Debug Log",
                        CConsoleSettings::GetProfileName()));
}

}  // namespace

CWxLogViewDialog::CWxLogViewDialog(wxWindow* parent, LogViewKind kind, IConsoleViewLink& link, CConsoleStore& store,
                                   CConsoleSettings& settings, std::function<void()> closed)
    : wxDialog(parent, wxID_ANY, Title(kind), wxDefaultPosition, wxSize(800, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_kind(kind), m_link(link), m_store(store), m_settings(settings), m_closed(std::move(closed)),
      m_position(*this, CLogViewLogic::WindowName(kind), true),
      m_logic(link, *this, kind),
      m_timers(this) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Log");
  m_pane = new wxStyledTextCtrl(group->GetStaticBox(), wxID_ANY);
  m_pane->SetReadOnly(true);
  m_pane->SetWrapMode(wxSTC_WRAP_NONE);
  // A line longer than the pane scrolls sideways, as far as the longest
  // line shown so far.
  m_pane->SetUseHorizontalScrollBar(true);
  // Tracking only ever widens the scroll range, so it starts from the smallest width.
  m_pane->SetScrollWidth(1);
  m_pane->SetScrollWidthTracking(true);
  m_pane->SetMarginWidth(1, 0);
  group->Add(m_pane, 1, wxEXPAND | wxALL, 2);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  if (kind == LogViewKind::Debug) {
    auto* filter = new wxButton(this, kFilterButton, "Filter");
    filter->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      CWxDebugFilterDialog dialog(this, m_link, m_store, m_settings);
      dialog.ShowModal();
    });
    buttons->Add(filter, 0, wxALL, 4);
  }
  buttons->AddStretchSpacer();
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  // Goes through the close event, which destroys the window; wxDialog's default Cancel handling
  // would only hide a modeless one.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  buttons->Add(close, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, 4);
  top->Add(buttons, 0, wxEXPAND);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // No tick may reach the logic between here and the window's deletion.
    m_timers.Stop();
    Destroy();
  });
  RestoreConsoleWindow(m_position, m_settings, CLogViewLogic::WindowName(kind));
  m_timers.Start();
}

// Also covers a parent deleting the window without a close event. Ticks stop before the logic is
// told, and m_closed comes last.
CWxLogViewDialog::~CWxLogViewDialog() {
  SaveConsoleWindow(m_position, m_settings, CLogViewLogic::WindowName(m_kind));
  m_timers.Stop();
  m_logic.OnClose();
  if (m_closed) m_closed();
}

// Tests the text position at the pane's bottom right corner: of 1000, position 500 counts as the
// lower half and 499 does not. An empty pane gives 0 >= 0, so it follows.
bool CWxLogViewDialog::ShowsLowerHalf() const {
  const wxSize size = m_pane->GetClientSize();
  const int corner = m_pane->PositionFromPoint(wxPoint(size.x - 1, size.y - 1));
  return corner >= m_pane->GetLength() / 2;
}

void CWxLogViewDialog::AddText(std::string_view text, bool atEnd) {
  // Place, sizes and selection are taken before the insertion, since it changes them all.
  const bool follow = ShowsLowerHalf();
  const int firstLine = m_pane->GetFirstVisibleLine();
  const int lines = m_pane->GetLineCount();
  const int length = m_pane->GetLength();
  long from = 0, to = 0;
  m_pane->GetSelection(&from, &to);
  m_pane->Freeze();
  // Read-only blocks changes made by code as well, so it is lifted just for the insertion.
  m_pane->SetReadOnly(false);
  if (atEnd) m_pane->AppendText(Wx(text));
  else m_pane->InsertText(0, Wx(text));
  m_pane->SetReadOnly(true);
  if (follow) {
    m_pane->GotoPos(m_pane->GetLength());
  } else {
    const int shift = atEnd ? 0 : m_pane->GetLength() - length;
    m_pane->SetSelection(from + shift, to + shift);
    m_pane->SetFirstVisibleLine(firstLine + (atEnd ? 0 : m_pane->GetLineCount() - lines));
  }
  m_pane->Thaw();
}

void CWxLogViewDialog::CloseView() { Close(); }

}  // namespace orun
