#pragma once
// Crossbar's About box: modeless, with the version line and the maker's
// four lines under it; OK and Cancel close it. User-interface thread only.
#include <wx/dialog.h>

#include <vector>

class wxStaticText;

namespace orun {

class CCrossbarAboutDlg final : public wxDialog {
 public:
  explicit CCrossbarAboutDlg(wxWindow* parent);

  // The version line, then the maker's lines, as shown.
  std::vector<wxString> Lines() const;

 private:
  std::vector<wxStaticText*> m_lines;
};

}  // namespace orun
