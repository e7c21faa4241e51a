/*
 * Builds the About box once, in the constructor, from ready-made UTF-8 texts and an optional
 * picture. Nested sizers place the picture beside the text lines, with the support group and the
 * button below, and the dialog is finally fitted around them. The two accessors read back from the
 * labels themselves, so they report what is really displayed.
 */
#include "client/wx/CAboutDlg.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace orun {
namespace {

constexpr int kTextWidth = 360;

// wxWidgets returns an empty string for invalid UTF-8, so a badly encoded text shows as blank.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent, const AboutBoxTexts& texts, const wxBitmap& icon)
    : wxDialog(parent, wxID_ANY, FromUtf8(texts.caption)) {
  if (icon.IsOk()) {
    wxIcon small;
    small.CopyFromBitmap(icon);
    SetIcon(small);
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  if (icon.IsOk()) head->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxRIGHT, 12);
  auto* lines = new wxBoxSizer(wxVERTICAL);
  m_product = new wxStaticText(this, wxID_ANY, FromUtf8(texts.productLine));
  m_product->SetFont(m_product->GetFont().Bold());
  lines->Add(m_product, 0, wxBOTTOM, 6);
  m_copyright = new wxStaticText(this, wxID_ANY, FromUtf8(texts.copyright));
  lines->Add(m_copyright, 0, wxBOTTOM, 6);
  auto* legal = new wxStaticText(this, wxID_ANY, FromUtf8(texts.legal));
  // Wrapping puts line breaks into the label and changes its size, so it has to come before the
  // final fit.
  legal->Wrap(kTextWidth);
  lines->Add(legal);
  head->Add(lines, 1);
  top->Add(head, 0, wxALL, 12);

  auto* support = new wxStaticBoxSizer(wxVERTICAL, this, "Support");
  auto* supportText = new wxStaticText(support->GetStaticBox(), wxID_ANY, FromUtf8(texts.support));
  supportText->Wrap(kTextWidth);
  support->Add(supportText, 0, wxALL, 6);
  top->Add(support, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

  // The standard OK identifier lets wxDialog close the box itself, without a handler here.
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  top->Add(ok, 0, wxALIGN_CENTER | wxALL, 12);
  SetSizerAndFit(top);
}

wxString CAboutDlg::ProductLine() const { return m_product->GetLabel(); }
wxString CAboutDlg::CopyrightLine() const { return m_copyright->GetLabel(); }

}  // namespace orun
