/*
 * Describes the controls of the client options dialog as constant tables, one for each layout, and
 * selects among them. Small builder functions turn a short argument list into an OptionRow, so a
 * table line names just what its kind of control needs. A client type leads to a layout, the
 * layout to its rows, and a control id to one row. Some ids, such as 1021, 1024 and 1042, occur in
 * more than one layout with different fields, so an id means something only together with its
 * layout. The offsets fix which record bytes a control edits, so changing one changes how existing
 * records are read.
 */
#include "overseer/ClientOptionsLayout.h"

#include <iterator>

#include "common/records/ClientTypes.h"

namespace orun {
namespace {

using C = OptionControl;
using F = OptionField;

// Group rows share id 0, which is why FindOptionRow has to pass over them.
constexpr OptionRow Group(const char* text) { return {0, C::Group, text}; }
constexpr OptionRow Check(int id, const char* text, F field, std::uint16_t at, std::uint8_t mask, int marker = 0,
                          std::uint16_t at2 = 0, std::uint8_t mask2 = 0) {
  // The values follow the member order of OptionRow, here and in the other builders; reordering
  // that struct would silently move numbers into the wrong members.
  return {id, C::Check, text, 0, field, at, mask, at2, mask2, 0, marker};
}
constexpr OptionRow Flag(int id, const char* text, std::uint16_t at, std::uint8_t mask, int marker = 0) {
  return Check(id, text, F::Flag, at, mask, marker);
}
// The default limit admits the full 16 bits; a row that edits a single byte has to pass a smaller
// one, as the 127 at offset 140 does.
constexpr OptionRow Number(int id, const char* text, F field, std::uint16_t at, int marker = 0, int labelId = 0,
                           std::uint16_t limit = 0xFFFF, std::uint16_t at2 = 0) {
  return {id, C::Number, text, labelId, field, at, 0, at2, 0, limit, marker};
}
// A list with two entries leaves the third item nullptr.
constexpr OptionRow List(int id, const char* text, F field, std::uint16_t at, int marker, const char* a,
                         const char* b, const char* c = nullptr) {
  return {id, C::List, text, 0, field, at, 0, 0, 0, 0, marker, {a, b, c}};
}
// The size includes the terminator and becomes the row's limit. The dial sequence with 26 bytes at
// offset 11 holds 25 bytes of text and ends at 36, right before the port at 37.
constexpr OptionRow Text(int id, const char* text, std::uint16_t at, std::uint16_t bytes, int labelId = 0,
                         C control = C::Text) {
  return {id, control, text, labelId, F::Text8, at, 0, 0, 0, bytes};
}
constexpr OptionRow Char(int id, const char* text, std::uint16_t at) { return {id, C::Char, text, 0, F::Char, at}; }
// The limit counts UTF-16 units, not bytes: 21 units take 42 bytes, so the sound at 47 ends at 88
// and the next one starts at 89.
constexpr OptionRow Sound(int id, const char* text, std::uint16_t at) {
  return {id, C::SoundCombo, text, 0, F::Wide, at, 0, 0, 0, 21};
}
// An address row uses at2 for the port's offset and limit for the default port, so limit is no
// upper bound here.
constexpr OptionRow Address(int id, const char* text, int labelId, std::uint16_t at, std::uint16_t portAt,
                            std::uint16_t defaultPort) {
  return {id, C::Text, text, labelId, F::Address, at, 0, portAt, 0, defaultPort};
}

// Geographic fields of every layout; a panel client also copies the disable bit.
constexpr OptionRow kGeoRows[] = {
    Check(1144, "Geo Mapping Disable", F::GeoDisable, 200, 0x01),
    {1180, C::Text, "Geo Mapping Latitude (Fixed Position)", 1178, F::Double, 201},
    {1181, C::Text, "Geo Mapping Longitude (Fixed Position)", 1179, F::Double, 209},
};

// Rows with mask 0 own a whole byte, the others share one. Byte 2 is the most crowded: besides its
// own bits 0x01, 0x04 and 0x10 it holds the party line copy in 0x08 and the geo mapping copy in
// 0x40, so a new flag there must avoid all five. The detection time fills bytes 22 and 23, with a
// capped copy in byte 1. The shared geo rows take byte 200 for the flag, 201 to 208 for the
// latitude and 209 to 216 for the longitude.
constexpr OptionRow kPanelRows[] = {
    Group("Deskset Options"),
    Flag(1024, "Allow Disable Client Login / Connection", 0, 0, 1022),
    Flag(1038, "Hide disabled selectors", 3, 0, 1017),
    Flag(1054, "Hide selector legends", 4, 0, 1018),
    Flag(1039, "Voice Activity Indication", 2, 0x01, 1019),
    Flag(1041, "Split Selector Center Zone", 6, 0x01, 1023),
    Flag(1042, "Ring Tone Disable", 2, 0x04, 1028),
    Flag(1139, "Automatic Page Switch On Call Notification", 2, 0x10),
    Flag(1267, "Play Selector Activation Messages", 7, 0x04),
    Flag(1268, "Play Connection Sounds", 7, 0x01),
    Flag(1269, "Play Battery Status Messages", 7, 0x02),
    Group("Deskset Function Buttons"),
    Check(1157, "Enable Party Line Assignment Button", F::Flag, 14, 0x01, 0, 2, 0x08),
    Flag(1158, "Enable Selector Volume Buttons", 14, 0x02),
    Flag(1159, "Enable Dial Pad Button", 14, 0x04),
    Flag(1160, "Enable Selector Assignment Button", 14, 0x08),
    Flag(1163, "Enable Selector Relocation Button", 14, 0x40),
    Flag(1161, "Enable Reveal Inactive Selectors Button", 14, 0x10),
    Flag(1162, "Enable Launch Geo Mapping Button", 14, 0x20),
    Group("Deskset for iOS Options"),
    Flag(1040, "Restart in Background if Previously Active", 12, 0x01, 1025),
    Flag(1141, "Operate as a Beltpack", 12, 0x02),
    Flag(1140, "Headset Only (Speakerphone disabled)", 12, 0x04),
    Group("Deskset / Portlink Options"),
    Number(1021, "Voice Activity Detection Time In Ms", F::VadWord, 22, 1020, 0, 0xFFFF, 1),
    Number(1261, "Connection Timeout In Ms", F::Word, 26, 1263),
    Group("Geo Mapping "),
    kGeoRows[0], kGeoRows[1], kGeoRows[2],
};

// The fields lie back to back although the rows follow the dialog's order: proxy port 1 to 2, its
// address 3 to 6, prefix 7, then on to the byte at 140, and again from 250 to 385. Making one
// longer would overwrite its neighbour; the 41 bytes at 250 end exactly where 291 begins.
// Activation and deactivation lists share a byte by nibbles: inbound activation 2 with
// deactivation 1 makes byte 8 equal 0x12.
constexpr OptionRow kSipRows[] = {
    Group("SIP Options"),
    List(1055, "Inbound Session Activation", F::LowNibble, 8, 1026, "Disabled", "On Call Received (Auto-Answer)",
         "On Talk Selector Activation"),
    List(1059, "Inbound Session Deactivation", F::HighNibble, 8, 1033, "Disabled", "On Forced Disconnect",
         "On Talk Selector Deactivation"),
    List(1057, "Outbound Session Activation", F::LowNibble, 9, 1027, "Disabled", "On Registration",
         "On Talk Selector Activation"),
    List(1061, "Outbound Session Deactivation", F::HighNibble, 9, 1030, "Disabled", "On Forced Disconnect Request",
         "On Talk Selector Deactivation"),
    Text(1031, "Automatic Dial Sequence", 11, 26),
    Flag(1042, "Send SDP With Invite Request", 10, 0x01, 1028),
    Flag(1043, "Use SDP for RTP Destination", 10, 0x02, 1029),
    Flag(1044, "Use RTP Packets for Voice Activity Detection", 10, 0x08, 1134),
    Number(1248, "RTP Timeout In Seconds", F::Word, 137),
    List(1250, "RTP Keep Alive Method", F::Byte, 139, 0, "None", "Unknown RTP Payload Type"),
    Number(1252, "Type", F::Byte, 140, 0, 1251, 127),
    Number(1244, "SIP Session Expiration Time In Seconds", F::Word, 135),
    Number(1021, "Voice Activity Detection Validation Time In Ms", F::Word, 43, 1020),
    Number(1022, "Voice Activity Detection Off Delay Time In Ms", F::Word, 45),
    Sound(1233, "Call Notification Ring Tone", 47),
    Sound(1235, "Auto-Answer Notification Message", 89),
    Number(1025, "Auto-Answer DelayTime In Ms", F::Word, 131, 1047),
    Text(1266, "Auto-Answer Access Code", 373, 11, 0, C::Digits),
    Flag(1045, "Use 16 KHz for G.722 Timestamp", 10, 0x10),
    Char(1024, "Internal SIP Client User Name Prefix", 7),
    Char(1284, "Digits to send on Talk Activation / Deactivation", 384),
    Char(1285, "", 385),
    Group("SIP Direct IP Trunk / Registered Trunk Options"),
    Text(1036, "SIP Target User Name", 250, 41, 1089),
    Text(1039, "SIP Target Primary Host Name", 291, 41, 1090),
    Text(1040, "SIP Target Secondary Host Name", 332, 41, 1091),
    Address(1034, "SIP Target Proxy Server IP Address (optional)", 1129, 3, 1, 5060),
    Number(1246, "SIP Registration Expiration Time In Seconds", F::Word, 133, 0, 1245),
    Address(1035, "STUN Server or Proxy IP Address", 1130, 39, 37, 3478),
    Group("Geo Mapping"),
    kGeoRows[0], kGeoRows[1], kGeoRows[2],
};

// Method in byte 0, port in bytes 1 and 2, URI in bytes 3 to 63, which leaves 60 bytes for its
// text. StoreOptionValue writes the port without looking at the method, so a caller that wants it
// for method 2 alone must test that itself.
constexpr OptionRow kRtspRows[] = {
    Group("RTSP Client Options"),
    List(1131, "RTSP Streaming Method", F::Byte, 0, 0, "RTSP with RTP over RTSP", "RTSP with RTP over UDP",
         "RTSP and RTP over HTTP"),
    Number(1132, "IP Port for RTSP and RTP over HTTP ", F::RtspPort, 1),
    {1090, C::FixedText, "rtsp://"},
    Text(1133, "RTSP URI", 3, 61),
    Group("Geo Mapping"),
    kGeoRows[0], kGeoRows[1], kGeoRows[2],
};

}  // namespace

// The span points into static tables, so it stays valid for the whole run and nobody frees it.
std::span<const OptionRow> OptionsLayoutRows(OptionsDialogLayout layout) {
  switch (layout) {
    case OptionsDialogLayout::Sip: return kSipRows;
    case OptionsDialogLayout::Rtsp: return kRtspRows;
    case OptionsDialogLayout::Panel: break;
  }
  // Panel shares this return with any value outside the enumerators, so the result is never empty.
  return kPanelRows;
}

// Matches a row's own id, not its label or marker ids: 1024 is found in the panel layout, but its
// marker 1022 gives nullptr. Group boxes and fixed texts are passed over because they edit no
// field.
const OptionRow* FindOptionRow(OptionsDialogLayout layout, int id) {
  for (const OptionRow& row : OptionsLayoutRows(layout))
    if (row.id == id && row.control != OptionControl::Group && row.control != OptionControl::FixedText) return &row;
  return nullptr;
}

OptionsDialogLayout OptionsLayoutForClientType(int clientType) {
  if (IsRtspType(clientType)) return OptionsDialogLayout::Rtsp;
  if (IsSipType(clientType)) return OptionsDialogLayout::Sip;
  // Types that are neither RTSP nor SIP end here, unknown ones included.
  return OptionsDialogLayout::Panel;
}

}  // namespace orun
