/*
 * Stacks one button for each report above an OK button; pressing a report button runs its dialog
 * modally over this one. The handlers keep references to the link, store and settings, so these
 * must outlive the dialog.
 */
#include "overseer/wx/CWxReportsDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/CWxReportDialog.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {

CWxReportsDialog::CWxReportsDialog(wxWindow* parent, IConsoleViewLink& link, const CConsoleStore& store,
                                   CConsoleSettings& settings)
    : wxDialog(parent, wxID_ANY, Wx(WindowTitle(kProductShortName, "Reports", CConsoleSettings::GetProfileName()))) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const std::tuple<int, const char*, ReportKind> reports[] = {
      {kPartyLines, "Party Line Membership", ReportKind::PartyLineMembership},
      {kSelectors, "Selector Assignments", ReportKind::SelectorAssignments},
      {kConnectionStatus, "Connection Status", ReportKind::ConnectionStatus}};
  for (const auto& [id, label, kind] : reports) {
    auto* button = new wxButton(this, id, label);
    // The kind is copied into the handler because the local table it comes from is gone once the
    // constructor returns, long before a click.
    button->Bind(wxEVT_BUTTON, [this, &link, &store, &settings, kind = kind](wxCommandEvent&) {
      CWxReportDialog report(this, link, store, settings, kind);
      report.ShowModal();
    });
    top->Add(button, 0, wxEXPAND | wxALL, 4);
  }
  top->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
}

}  // namespace orun
