#pragma once
// The About box of the client programs: the program's icon, its product and
// version line, the legal text, the copyright line and a "Support" group,
// and OK. The texts are MakeAboutBoxTexts's, so each program shows its own
// names. User-interface thread only.
#include <wx/dialog.h>

#include "client/ClientTexts.h"

class wxStaticText;

namespace orun {

class CAboutDlg final : public wxDialog {
 public:
  // icon: the program's icon picture (may be invalid: no picture shown).
  CAboutDlg(wxWindow* parent, const AboutBoxTexts& texts, const wxBitmap& icon);

  wxString ProductLine() const;
  wxString CopyrightLine() const;

 private:
  wxStaticText* m_product = nullptr;
  wxStaticText* m_copyright = nullptr;
};

}  // namespace orun
