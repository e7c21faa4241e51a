#include "deskset/CDialPadLogic.h"

#include "platform/Text.h"

namespace orun {
namespace {

// UTF-16 units of text: what the dial request's field counts.
std::size_t Utf16Units(std::string_view text) { return Utf8ToUtf16(text).size(); }

// Bytes of the last whole character of UTF-8 text (continuation bytes are 10xxxxxx).
std::size_t LastCharacterBytes(std::string_view text) {
  std::size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

void CDialPadLogic::Open() {
  m_typed = false;
  m_view.ShowText(m_text);
}

void CDialPadLogic::PressKey(int controlId) {
  if (controlId == kBackspaceId) {
    if (m_touchLayout) Backspace();
    return;
  }
  for (const DigitKey& key : kDigitKeys) {
    if (key.id == controlId) {
      Append(key.character);
      return;
    }
  }
}

void CDialPadLogic::Append(char character) {
  if (!m_typed) {
    // The first key replaces the digits kept from the last dial.
    m_text.assign(1, character);
    m_typed = true;
  } else if (Utf16Units(m_text) < kMaxDigits) {
    m_text.push_back(character);
  }
  m_view.ShowText(m_text);
}

void CDialPadLogic::Backspace() {
  if (m_text.empty()) return;
  m_text.resize(m_text.size() - LastCharacterBytes(m_text));
  m_typed = true;
  m_view.ShowText(m_text);
}

void CDialPadLogic::OnEditFocusLost(std::string_view editText) {
  m_text.assign(editText.substr(0, Utf8PrefixBytes(editText, kMaxDigits)));
}

void CDialPadLogic::OnDial(std::string_view editText) {
  OnEditFocusLost(editText);
  m_view.PostDial();
  m_view.EndWithOk();
}

void CDialPadLogic::OnClose() {
  m_text.clear();
  // Emptied on screen too: the edit's focus loss as the pad hides would store its digits again.
  m_view.ShowText(m_text);
  m_view.PostDial();
}

}  // namespace orun
