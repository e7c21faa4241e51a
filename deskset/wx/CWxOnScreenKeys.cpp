#include "deskset/wx/CWxOnScreenKeys.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace orun {
namespace {

// The rows by key id: digits, top letters, home row, bottom row, then Shift,
// Space, Backspace and the right Shift.
constexpr int kKeyRows[][2] = {{2001, 2013}, {2014, 2026}, {2027, 2037}, {2038, 2047}};
constexpr int kLastRowKeys[] = {2048, 2050, 2051, 2049};

// Button captions treat '&' as a mnemonic mark; a lone one is written twice.
wxString ButtonLabel(std::string_view text) {
  wxString label = wxString::FromUTF8(text.data(), text.size());
  label.Replace("&", "&&");
  return label;
}

}  // namespace

CWxOnScreenKeys::CWxOnScreenKeys(wxWindow* parent, std::function<void(int keyId)> onPress)
    : wxPanel(parent, wxID_ANY), m_onPress(std::move(onPress)) {
  auto* rows = new wxBoxSizer(wxVERTICAL);
  auto addKey = [&](wxSizer& row, int id) {
    auto* key = new wxButton(this, id, "", wxDefaultPosition, wxSize(id >= 2048 ? 120 : 56, 48));
    key->SetCanFocus(false);
    key->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { m_onPress(id); });
    m_keys[static_cast<std::size_t>(id - COnScreenKeyboard::kFirstKeyId)] = key;
    row.Add(key, 0, wxALL, 2);
  };
  for (const auto& range : kKeyRows) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int id = range[0]; id <= range[1]; ++id) addKey(*row, id);
    rows->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
  }
  auto* last = new wxBoxSizer(wxHORIZONTAL);
  for (const int id : kLastRowKeys) addKey(*last, id);
  rows->Add(last, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(rows);
}

wxButton* CWxOnScreenKeys::Key(int keyId) const {
  const int index = keyId - COnScreenKeyboard::kFirstKeyId;
  if (index < 0 || index >= COnScreenKeyboard::kKeyCount) return nullptr;
  return m_keys[static_cast<std::size_t>(index)];
}

void CWxOnScreenKeys::SetKeyLabel(int keyId, std::string_view label) {
  if (wxButton* key = Key(keyId)) key->SetLabel(ButtonLabel(label));
}

}  // namespace orun
