#pragma once
// "Reports": the chooser of the three reports, each opened modally.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>

namespace orun {

class CConsoleSettings;
class CConsoleStore;
class IConsoleViewLink;

class CWxReportsDialog final : public wxDialog {
 public:
  static constexpr int kPartyLines = 1170, kSelectors = 1171, kConnectionStatus = 1173;
  CWxReportsDialog(wxWindow* parent, IConsoleViewLink& link, const CConsoleStore& store, CConsoleSettings& settings);
};

}  // namespace orun
