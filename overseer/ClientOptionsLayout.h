#pragma once
// The three layouts of the client options dialog as tables: each row is a
// control (id, kind, text, label id) with the field of the options record
// it edits (byte offset, bit or size, second place) and its "(DEFAULT)"
// marker. The dialog's logic loads, saves and compares by these rows; the
// window builds its controls from them.
#include <cstdint>
#include <span>

namespace orun {

enum class OptionsDialogLayout { Panel = 129, Rtsp = 636, Sip = 637 };

enum class OptionControl : std::uint8_t {
  Group,       // a group box; its rows follow
  Check,       // check box
  List,        // drop-down list of `items`
  Number,      // decimal number edit
  Digits,      // edit taking digits only
  Text,        // edit
  Char,        // one-character edit
  SoundCombo,  // combo with an edit field and a "..." button (id + 1)
  FixedText,   // a text before the next control
};

enum class OptionField : std::uint8_t {
  None,
  Flag,        // byte `at`: bit `mask`, or 0/1 when mask is 0; `at2`/`mask2` carry a copy
  GeoDisable,  // byte `at` bit `mask`; a panel client's copy in byte 2 bit 6
  LowNibble,   // list index in the low four bits of `at`
  HighNibble,  // list index in the high four bits of `at`
  Byte,        // byte `at`, 0..limit
  Word,        // 16 bits at `at`
  VadWord,     // 16 bits at `at`, and byte `at2` keeps the value (255 when larger)
  Text8,       // 8-bit text of `limit` bytes with terminator at `at`
  Char,        // one character at `at`; empty keeps it
  Wide,        // UTF-16 text of 21 units at `at`
  Address,     // IPv4 (network order) at `at`, port at `at2`; `limit` the default port not shown
  Double,      // 64-bit floating point at `at`, "%f", empty when 0
  RtspPort,    // 16 bits at `at`, 8080 shown for 0, written only for method 2
};

struct OptionRow {
  int id = 0;
  OptionControl control = OptionControl::Group;
  const char* text = "";
  int labelId = 0;  // the label's control id, 0 without one
  OptionField field = OptionField::None;
  std::uint16_t at = 0;
  std::uint8_t mask = 0;
  std::uint16_t at2 = 0;
  std::uint8_t mask2 = 0;
  std::uint16_t limit = 0;
  int marker = 0;
  const char* items[3] = {nullptr, nullptr, nullptr};
};

std::span<const OptionRow> OptionsLayoutRows(OptionsDialogLayout layout);
// The row of a control id, nullptr when the layout has none.
const OptionRow* FindOptionRow(OptionsDialogLayout layout, int id);
// The layout for a client type: 150 RTSP, 100-149 SIP, any other panel.
OptionsDialogLayout OptionsLayoutForClientType(int clientType);

}  // namespace orun
