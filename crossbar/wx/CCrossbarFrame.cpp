/*
 * Shows the log pane in a read-only text control and turns menu, close and timer events into calls
 * on the window logic. A timer drains the queued lines into the control and looks for a stop
 * signal. Every way of closing ends in OnClose, which asks if it may, shuts the logic down and
 * then destroys the frame.
 */
#include "crossbar/wx/CCrossbarFrame.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "platform/StopSignals.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

constexpr int kDrainMs = 100;
const wxSize kInitialSize(900, 500);  // the client area's, the log pane's room

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

CCrossbarFrame::CCrossbarFrame(CMainWindowLogic& logic, CLogPane& pane, CMainWindowLogic::AskFunction ask)
    : wxFrame(nullptr, wxID_ANY, FromUtf8(CMainWindowLogic::Title())),
      m_logic(logic),
      m_pane(pane),
      m_ask(std::move(ask)),
      m_timer(this) {
  if (!m_ask) {
    // The lambda captures this and is kept in the frame itself, so it does not outlive the window
    // it uses as parent.
    m_ask = [this](const std::string& question, const std::string& caption) {
      return wxMessageBox(FromUtf8(question), FromUtf8(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
  }
  auto* file = new wxMenu;
  file->Append(wxID_EXIT, "E&xit");
  auto* help = new wxMenu;
  help->Append(wxID_ABOUT, "&About ...");
  auto* menus = new wxMenuBar;
  menus->Append(file, "&File");
  menus->Append(help, "&Help");
  SetMenuBar(menus);
  wxAcceleratorEntry keys[2];
  keys[0].Set(wxACCEL_ALT, '?', wxID_ABOUT);
  // Where ? is typed as Shift and /, this second entry opens the box without Shift too.
  keys[1].Set(wxACCEL_ALT, '/', wxID_ABOUT);
  SetAcceleratorTable(wxAcceleratorTable(2, keys));

  m_paneControl = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP | wxBORDER_SUNKEN);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_paneControl, 1, wxEXPAND);
  SetSizer(sizer);
  CWxClientAreas::KeepClientSize(*this, kInitialSize);

  Bind(wxEVT_CLOSE_WINDOW, &CCrossbarFrame::OnClose, this);
  Bind(wxEVT_MENU, &CCrossbarFrame::OnExit, this, wxID_EXIT);
  Bind(wxEVT_MENU, &CCrossbarFrame::OnAbout, this, wxID_ABOUT);
  Bind(wxEVT_TIMER, &CCrossbarFrame::OnTimer, this);
  m_timer.Start(kDrainMs);
}

void CCrossbarFrame::DrainPane() {
  const CLogPane::Update update = m_pane.TakePending();
  // Lines leave the pane only to make room for new ones, so an empty batch needs no change to the
  // control.
  if (update.added.empty()) return;
  wxString text;
  for (const std::string& line : update.added) text << FromUtf8(line) << '\n';
  m_paneControl->AppendText(text);
  if (update.dropped > 0) {
    // Each line ends in one line break and is not wrapped, so row number "dropped" is the first
    // line to keep. With a limit of 5, 4 lines shown and 4 added, dropped is 3 and the text before
    // row 3 goes. XYToPosition gives -1 for a row that does not exist, which the next test skips.
    const long end = m_paneControl->XYToPosition(0, static_cast<long>(update.dropped));
    if (end > 0) m_paneControl->Remove(0, end);
  }
}

void CCrossbarFrame::OnClose(wxCloseEvent& event) {
  // Close(true) makes an event that cannot be vetoed, so the question is skipped; Close(false)
  // asks.
  if (event.CanVeto() && !m_logic.OnCloseRequest(m_ask)) {
    event.Veto();
    return;
  }
  // Destroy deletes a top-level window later, so without this a tick could still reach a frame
  // whose logic has shut down.
  m_timer.Stop();
  m_logic.OnDestroy();
  Destroy();
}

void CCrossbarFrame::OnExit(wxCommandEvent&) { Close(false); }

void CCrossbarFrame::OnAbout(wxCommandEvent&) {
  // Modeless: OK and Cancel hide it, the next Help/About shows it again.
  if (!m_about) m_about = new CCrossbarAboutDlg(this);
  m_about->Show();
  m_about->Raise();
}

void CCrossbarFrame::OnTimer(wxTimerEvent&) {
  DrainPane();
  if (WaitStopSignal(0)) Close(true);  // a signal stops the server without asking
}

}  // namespace orun
