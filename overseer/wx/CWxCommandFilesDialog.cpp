/*
 * Builds the modeless window that lists the scheduler's files and keeps it current. The
 * constructor lays out the list, restores the window's placement, fills the list once and then
 * starts a timer; a tick refills the list only if the file collection reports a change. Closing
 * stops the timer and destroys the window, and the destructor saves the placement before it tells
 * the owner through the callback.
 */
#include "overseer/wx/CWxCommandFilesDialog.h"

#include <string>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "client/wx/WxListColumns.h"
#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CommandFileTime.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr const char* kPositionName = "CommandFilesDialog";

std::string StatusText(const CCommandFile& file) {
  // The line that refused the file, so the administrator knows what to mend.
  if (!file.IsValid()) return "Format or ID error in line " + std::to_string(file.RefusedLine());
  return file.IsStarted() ? "Processing" : "Pending";
}

}  // namespace

CWxCommandFilesDialog::CWxCommandFilesDialog(wxWindow* parent, CCommandFiles& files, CConsoleSettings& settings,
                                             std::function<void()> closed)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, "Command Files", CConsoleSettings::GetProfileName())),
               wxDefaultPosition, wxSize(940, 360), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_files(files), m_settings(settings), m_closed(std::move(closed)), m_position(*this, kPositionName, true),
      m_fillTimer(this, kFillTimer) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Command Files List");
  m_list = new wxListCtrl(group->GetStaticBox(), 1124, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  LetListScroll(*m_list);
  // The widths asked for add up to 920 of the window's initial 940 pixels. FillList must give its
  // cells in this same order.
  const std::pair<const char*, int> columns[] = {{"Command File", 200},
                                                 {"Command File Description", 400},
                                                 {"Processing Time", 140},
                                                 {"File Status", 180}};
  for (const auto& [header, width] : columns) AppendWholeColumn(*m_list, header, width);
  group->Add(m_list, 1, wxEXPAND | wxALL, 2);
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, 4);
  top->Add(close, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_files.TakeListChanged()) FillList();
  });
  // The toolkit's own handling would only hide a modeless dialog. Destroy makes the destructor
  // run, and with it the saving of the placement and the callback.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    m_fillTimer.Stop();
    Destroy();
  });
  RestoreConsoleWindow(m_position, m_settings, kPositionName);
  // The first fill does not wait for a reported change, so files already known show at once.
  FillList();
  m_fillTimer.Start(kFillTimerMs);
}

CWxCommandFilesDialog::~CWxCommandFilesDialog() {
  m_fillTimer.Stop();
  SaveConsoleWindow(m_position, m_settings, kPositionName);
  if (m_closed) m_closed();
}

void CWxCommandFilesDialog::FillList() {
  std::vector<std::vector<std::string>> rows;
  for (const auto& file : m_files.Files())
    rows.push_back({file->Name(), file->Description(), DueTimeText(file->DueTime()), StatusText(*file)});
  ShowListRows(*m_list, rows);
}

}  // namespace orun
