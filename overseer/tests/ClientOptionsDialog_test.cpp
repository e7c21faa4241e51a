// The client options dialog's logic against the console's store and reply
// routing: what each control of the three layouts writes (bytes compared),
// the address, number, text and position forms, markers, enable rules, the
// sound list and .WAV uploads, and closing when the link goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/records/ClientOptionsRecord.h"
#include "overseer/CClientOptionsLogic.h"
#include "overseer/tests/ClientRecordDialogSupport.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::CByteImage;
using OptionsLogic = CClientOptionsLogic;

constexpr int kPanel = 0, kDesk16 = 1, kPortlink = 2, kSip = 3, kTrunk = 4, kDirect = 5, kRtsp = 6;
constexpr MessageId kOptions = MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS;

class ClientOptionsDialog : public ::testing::Test {
 protected:
  // Every client starts with an all-zero options record, so a byte that is not zero after OK was
  // written by the dialog. The two defaults are zero as well, until a test replaces them.
  ClientOptionsDialog() {
    const int types[] = {10, 16, 50, 100, 105, 104, 150};
    for (int client = 0; client < 7; ++client) {
      tagLabelInfo label = test::LabelRecord(10001 + client, 0, 0, 0, client, types[client]);
      SetWideField(label.selectorName, "Desk " + std::to_string(client));
      SetWideField(label.description, "Room " + std::to_string(client));
      EXPECT_TRUE(m_store->SetLabelRecord(label.labelId, &label, sizeof label));
      m_server.Set(kOptions, static_cast<std::uint16_t>(client), tagClientOptions{}, 550);
    }
    // 0xFFFF keys the default for the 250-byte records and 0xFFFE the one for the 550-byte SIP
    // records.
    m_server.Set(kOptions, 0xFFFF, tagClientOptions{}, 250);
    m_server.Set(kOptions, 0xFFFE, tagClientOptions{}, 550);
    m_server.records[{Id(MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE), 0xFFFF}] = SoundList({});
  }

  // Opens the dialog for a client and lets the server answer.
  OptionsLogic& Open(int client) {
    // The view is reset in place, so messages, enable states and queued picks from an earlier
    // opening are gone. Its address stays the same, which matters because the previous logic still
    // refers to it until the next line replaces that logic.
    m_view = test::CFakeRecordView{};
    m_logic = std::make_unique<OptionsLogic>(m_view, *m_store, m_server, client);
    m_logic->Open();
    // Open by itself leaves its requests unanswered; the controls are filled from the replies
    // delivered here. The link test skips this step on purpose.
    m_server.Answer();
    return *m_logic;
  }
  // OK; the record sent, which the server keeps for the next opening.
  std::vector<std::uint8_t> Ok(int client) {
    // Emptying the list first means that what it holds afterwards, uploads included, came from
    // this press of OK.
    m_server.sent.clear();
    m_logic->OnButton(OptionsLogic::kOk);
    const auto sent = m_server.SentOf(kOptions);
    // An empty result means that OK was refused, and the server's record is then left as it was.
    if (sent.empty()) return {};
    m_server.records[{Id(kOptions), static_cast<std::uint16_t>(client)}] = sent.back().payload;
    return sent.back().payload;
  }
  // A click on a check box, or a list's new selection.
  void Check(int id, int value) {
    // The logic is told just the control's id, so the new value has to be in the view before the
    // call.
    m_view.SetValue(id, value);
    m_logic->OnControlChanged(id);
  }
  void Type(int id, const std::string& text) {
    m_view.SetText(id, text);
    m_logic->OnControlChanged(id);
  }
  // Builds a sound list reply: the count in byte 0, a zero in byte 1, then one fixed-size,
  // zero-padded UTF-16 entry per name. Two names give a count of 2 and entries at offsets 2 and 2
  // + kAdminFileListEntryBytes. The count is a single byte, so at most 255 names can be told, and
  // a name must fit its entry or the copy runs into the next one or past the end.
  static std::vector<std::uint8_t> SoundList(const std::vector<std::string>& names) {
    std::vector<std::uint8_t> payload(2 + names.size() * kAdminFileListEntryBytes, 0);
    payload[0] = static_cast<std::uint8_t>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::u16string wide = Utf8ToUtf16(names[i]);
      std::memcpy(&payload[2 + i * kAdminFileListEntryBytes], wide.data(), wide.size() * 2);
    }
    return payload;
  }

  std::unique_ptr<CConsoleStore> m_store = test::NewStore();
  test::CServerStandIn m_server{*m_store};
  test::CFakeRecordView m_view;
  std::unique_ptr<OptionsLogic> m_logic;
};

// One edit and the bytes it must produce. The expect function marks its changes on a zeroed image
// of the record, which is then compared whole, so a stray write elsewhere fails the case too.
struct FieldCase {
  int client;
  int id;
  const char* input;  // a check box's "1", a list's index, an edit's text
  std::function<void(CByteImage&)> expect;
};

TEST_F(ClientOptionsDialog, EachControlWritesItsFieldAndNothingElseAndShowsItAgain) {
  // The position is a double at offset 201, low half first, so the image takes its bits as two
  // 32-bit values at 201 and 205.
  auto latitude = [](CByteImage& b) {
    const double v = 51.123456;
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    b.U32(201, static_cast<std::uint32_t>(bits)).U32(205, static_cast<std::uint32_t>(bits >> 32));
  };
  // An id means different fields in different layouts: 1042 is bit 0x04 of byte 2 for a panel but
  // bit 0x01 of byte 10 for SIP. Some controls write twice: 1021 with 300 stores 300 at offset 22
  // and the capped 255 in byte 1, while 200 fits both. 1144 also sets bit 0x40 of byte 2 for a
  // panel, but not for kPortlink. Overlong texts are cut: 1031 keeps 25 of 29 digits, 1266 keeps
  // 10 of 11, and 1284 keeps the "*" of "*9".
  const FieldCase cases[] = {
      {kPanel, 1024, "1", [](CByteImage& b) { b.U8(0, 1); }},
      {kPanel, 1038, "1", [](CByteImage& b) { b.U8(3, 1); }},
      {kPanel, 1054, "1", [](CByteImage& b) { b.U8(4, 1); }},
      {kPanel, 1039, "1", [](CByteImage& b) { b.U8(2, 0x01); }},
      {kPanel, 1041, "1", [](CByteImage& b) { b.U8(6, 0x01); }},
      {kPanel, 1042, "1", [](CByteImage& b) { b.U8(2, 0x04); }},
      {kPanel, 1139, "1", [](CByteImage& b) { b.U8(2, 0x10); }},
      {kPanel, 1267, "1", [](CByteImage& b) { b.U8(7, 0x04); }},
      {kPanel, 1268, "1", [](CByteImage& b) { b.U8(7, 0x01); }},
      {kPanel, 1269, "1", [](CByteImage& b) { b.U8(7, 0x02); }},
      {kPanel, 1157, "1", [](CByteImage& b) { b.U8(14, 0x01).U8(2, 0x08); }},
      {kPanel, 1158, "1", [](CByteImage& b) { b.U8(14, 0x02); }},
      {kPanel, 1159, "1", [](CByteImage& b) { b.U8(14, 0x04); }},
      {kPanel, 1160, "1", [](CByteImage& b) { b.U8(14, 0x08); }},
      {kPanel, 1163, "1", [](CByteImage& b) { b.U8(14, 0x40); }},
      {kPanel, 1161, "1", [](CByteImage& b) { b.U8(14, 0x10); }},
      {kPanel, 1162, "1", [](CByteImage& b) { b.U8(14, 0x20); }},
      {kDesk16, 1040, "1", [](CByteImage& b) { b.U8(12, 0x01); }},
      {kPanel, 1141, "1", [](CByteImage& b) { b.U8(12, 0x02); }},
      {kPanel, 1140, "1", [](CByteImage& b) { b.U8(12, 0x04); }},
      {kPanel, 1021, "300", [](CByteImage& b) { b.U16(22, 300).U8(1, 255); }},
      {kPanel, 1021, "200", [](CByteImage& b) { b.U16(22, 200).U8(1, 200); }},
      {kPanel, 1261, "65535", [](CByteImage& b) { b.U16(26, 65535); }},
      {kPanel, 1144, "1", [](CByteImage& b) { b.U8(200, 1).U8(2, 0x40); }},
      {kPortlink, 1144, "1", [](CByteImage& b) { b.U8(200, 1); }},
      {kPanel, 1180, "51.123456", latitude},
      {kSip, 1055, "2", [](CByteImage& b) { b.U8(8, 0x02); }},
      {kSip, 1059, "1", [](CByteImage& b) { b.U8(8, 0x10); }},
      {kSip, 1057, "1", [](CByteImage& b) { b.U8(9, 0x01); }},
      {kSip, 1061, "2", [](CByteImage& b) { b.U8(9, 0x20); }},
      {kSip, 1031, "12345678901234567890123456789",
       [](CByteImage& b) { for (int i = 0; i < 25; ++i) b.U8(11 + i, static_cast<std::uint8_t>('1' + (i % 10 == 9 ? -1 : i % 10))); }},
      {kSip, 1042, "1", [](CByteImage& b) { b.U8(10, 0x01); }},
      {kSip, 1043, "1", [](CByteImage& b) { b.U8(10, 0x02); }},
      {kSip, 1044, "1", [](CByteImage& b) { b.U8(10, 0x08); }},
      {kSip, 1045, "1", [](CByteImage& b) { b.U8(10, 0x10); }},
      {kSip, 1248, "30", [](CByteImage& b) { b.U16(137, 30); }},
      {kSip, 1250, "1", [](CByteImage& b) { b.U8(139, 1); }},
      {kSip, 1252, "127", [](CByteImage& b) { b.U8(140, 127); }},
      {kSip, 1244, "1800", [](CByteImage& b) { b.U16(135, 1800); }},
      {kSip, 1021, "300", [](CByteImage& b) { b.U16(43, 300); }},
      {kSip, 1022, "400", [](CByteImage& b) { b.U16(45, 400); }},
      {kSip, 1025, "2500", [](CByteImage& b) { b.U16(131, 2500); }},
      {kSip, 1266, "12345678901", [](CByteImage& b) { for (int i = 0; i < 10; ++i) b.U8(373 + i, '1' + (i == 9 ? -1 : i)); }},
      {kSip, 1024, "x", [](CByteImage& b) { b.U8(7, 'x'); }},
      {kSip, 1284, "*9", [](CByteImage& b) { b.U8(384, '*'); }},
      {kSip, 1285, "#", [](CByteImage& b) { b.U8(385, '#'); }},
      {kTrunk, 1036, "user", [](CByteImage& b) { b.U32(250, 0x72657375); }},
      {kTrunk, 1039, "host", [](CByteImage& b) { b.U32(291, 0x74736F68); }},
      {kTrunk, 1040, "h2", [](CByteImage& b) { b.U16(332, 0x3268); }},
      {kTrunk, 1034, "10.0.0.1:5070", [](CByteImage& b) { b.U32(3, 0x0100000A).U16(1, 5070); }},
      {kTrunk, 1246, "3600", [](CByteImage& b) { b.U16(133, 3600); }},
      {kTrunk, 1035, "192.168.1.2", [](CByteImage& b) { b.U32(39, 0x0201A8C0); }},
      {kSip, 1233, "ring.wav", [](CByteImage& b) { b.U16(47, 'r').U16(49, 'i').U16(51, 'n').U16(53, 'g').U16(55, '.').U16(57, 'w').U16(59, 'a').U16(61, 'v'); }},
      {kRtsp, 1131, "2", [](CByteImage& b) { b.U8(0, 2).U16(1, 8080); }},
      {kRtsp, 1133, "cam/1", [](CByteImage& b) { b.U32(3, 0x2F6D6163).U8(7, '1'); }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.client) + " control " + std::to_string(c.id));
    Open(c.client);
    // The layout row tells how to operate the control and how to read it back; an id absent from
    // this client's layout ends the test here.
    const OptionRow* row = FindOptionRow(m_logic->Layout(), c.id);
    ASSERT_NE(row, nullptr);
    if (row->control == OptionControl::Check || row->control == OptionControl::List) Check(c.id, std::stoi(c.input));
    else Type(c.id, c.input);
    const std::vector<std::uint8_t> sent = Ok(c.client);
    // The table has no kDirect case, so these two clients cover its 550-byte records.
    const bool sip = c.client == kSip || c.client == kTrunk;
    ASSERT_EQ(sent.size(), sip ? 550u : 250u);
    CByteImage expected(sent.size());
    c.expect(expected);
    // FirstDifference gives the offset of the first unequal byte, or -1 when the images match.
    EXPECT_EQ(expected.FirstDifference(sent.data()), -1);
    // The view's ended value is 1 after OK, 0 after a cancel and -1 while the dialog is still
    // open.
    EXPECT_EQ(m_view.ended, 1);
    // The next opening shows what was saved.
    Open(c.client);
    // Free texts are left out of this check because some are cut when saved and so do not come
    // back as typed.
    if (row->control == OptionControl::Check || row->control == OptionControl::List) {
      EXPECT_EQ(m_view.GetValue(c.id), std::stoi(c.input));
    } else if (row->control == OptionControl::Number) {
      EXPECT_EQ(m_view.GetText(c.id), c.input);
    }
    // Ok has stored this case's record at the server. Without zeroing it, the next case for the
    // same client would find the old bits and fail its comparison.
    m_server.records[{Id(kOptions), static_cast<std::uint16_t>(c.client)}].assign(550, 0);
  }
}

TEST_F(ClientOptionsDialog, AddressFormsAreStoredAndShownAtTheNextOpening) {
  struct Case {
    const char* typed;
    std::uint32_t address;
    std::uint16_t port;
    const char* shown;
  };
  const Case cases[] = {
      {"10.0.0.1", 0x0100000A, 0, "10.0.0.1"},          {"10.0.0.1:5060", 0x0100000A, 5060, "10.0.0.1"},
      {"10.0.0.1:5070", 0x0100000A, 5070, "10.0.0.1:5070"}, {"10.0.0.1:", 0x0100000A, 0, "10.0.0.1"},
      {"proxy.example.org", 0, 0, ""},                   {"", 0, 0, ""},
      {":5070", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open(kTrunk);
    Type(1034, c.typed);
    // The second address field takes a port in its text as well, but comes back without it.
    Type(1035, std::string(c.typed).empty() ? "" : "10.0.0.2:3478");
    const std::vector<std::uint8_t> sent = Ok(kTrunk);
    ASSERT_EQ(sent.size(), 550u);
    tagSipClientOptions record;
    std::memcpy(&record, sent.data(), sizeof record);
    EXPECT_EQ(+record.sipServerAddress, c.address);  // packed fields: compared by value
    EXPECT_EQ(+record.sipServerPort, c.port);
    Open(kTrunk);
    EXPECT_EQ(m_view.GetText(1034), c.shown);
    EXPECT_EQ(m_view.GetText(1035), std::string(c.typed).empty() ? "" : "10.0.0.2");
  }
}

TEST_F(ClientOptionsDialog, RefusedTextsKeepTheDialogOpenAndSendNothing) {
  struct Case {
    int client, id;
    const char* typed;
  };
  // Most cases sit just past a limit or break the form: 65536 and 70000 exceed 16 bits, 128 is one
  // above the 127 accepted for 1252, and the sound name has 21 characters where 20 are allowed. An
  // empty 1021 is refused too, so a number field cannot be cleared to mean 0.
  const Case cases[] = {
      {kPanel, 1261, "70000"}, {kPanel, 1021, "abc"},  {kPanel, 1021, ""},     {kPanel, 1261, "-1"},
      {kSip, 1252, "128"},     {kSip, 1248, "12x"},    {kTrunk, 1034, "10.0.0.1:70000"},
      {kTrunk, 1035, "10.0.0.1:5060             x"},      {kSip, 1233, "a-name-of-21-letters!"},
      {kRtsp, 1132, "65536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open(c.client);
    // The port is written just with choice 2, so that choice is made first to bring the port into
    // play.
    if (c.client == kRtsp) Check(1131, 2);
    Type(c.id, c.typed);
    // Cleared after typing, so the one message and the focus checked below come from OK itself.
    m_view.errors.clear();
    m_view.focused = 0;
    EXPECT_TRUE(Ok(c.client).empty());
    EXPECT_EQ(m_view.errors.size(), 1u);
    EXPECT_EQ(m_view.focused, c.id) << "the refused field takes the focus";
    EXPECT_EQ(m_view.ended, -1);
  }
}

TEST_F(ClientOptionsDialog, KeptBytesPortsAndPositionsFollowTheirRules) {
  tagClientOptions stored{};
  // This prefix is byte 7 of the record, the byte checked after OK.
  stored.sip.internalUserNamePrefix = 'p';
  m_server.Set(kOptions, kSip, stored, 550);
  Open(kSip);
  EXPECT_EQ(m_view.GetText(1024), "p");
  Type(1024, "");  // an emptied prefix keeps the stored one
  EXPECT_EQ(Ok(kSip)[7], 'p');

  // The RTSP port: 8080 for 0, written only with "RTSP and RTP over HTTP".
  Open(kRtsp);
  EXPECT_EQ(m_view.GetText(1132), "8080");
  // With choice 1 the typed 9000 must not reach the record, and the port stays 0. The same text is
  // typed again with choice 2 below.
  Check(1131, 1);
  Type(1132, "9000");
  auto sent = Ok(kRtsp);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(sent[1] | sent[2] << 8, 0);
  Open(kRtsp);
  Check(1131, 2);
  Type(1132, "9000");
  sent = Ok(kRtsp);
  // The port is stored low byte first: 9000 is 0x2328, so sent[1] is 0x28 and sent[2] is 0x23.
  EXPECT_EQ(sent[1] | sent[2] << 8, 9000);

  // Latitude "0" and empty both store 0 and show empty; a position is kept exactly.
  for (const char* typed : {"0", "", "-33.868820"}) {
    SCOPED_TRACE(typed);
    Open(kPanel);
    Type(1180, typed);
    Type(1181, "151.209296");
    sent = Ok(kPanel);
    double latitude = 0;
    // Copied out because offset 201 is not aligned for a double; the longitude follows 8 bytes
    // later at 209.
    std::memcpy(&latitude, &sent[201], 8);
    EXPECT_EQ(latitude, std::string(typed).empty() ? 0.0 : std::stod(typed));
    Open(kPanel);
    // Zero stands for no position, so a typed "0" comes back empty. Other values return with six
    // decimals, which keeps the last 0 of -33.868820.
    EXPECT_EQ(m_view.GetText(1180), std::string(typed) == "0" ? "" : typed);
    EXPECT_EQ(m_view.GetText(1181), "151.209296");
    sent = Ok(kPanel);  // OK again changes nothing
    double longitude = 0;
    std::memcpy(&longitude, &sent[209], 8);
    EXPECT_EQ(longitude, 151.209296);
  }
}

TEST_F(ClientOptionsDialog, AsksBothDefaultsForSipAndMarksAgainstTheSipDefault) {
  // The client agrees with the SIP default on inbound activation (1 and 1) and differs on the
  // detection time (100 against 250), giving one marker of each kind.
  tagClientOptions sipDefault{};
  sipDefault.sip.inboundActivation = 0x01;
  sipDefault.sip.voiceActivityDetectionTimeMs = 250;
  m_server.Set(kOptions, 0xFFFE, sipDefault, 550);
  tagClientOptions client{};
  client.sip.inboundActivation = 0x01;
  client.sip.voiceActivityDetectionTimeMs = 100;
  m_server.Set(kOptions, kSip, client, 550);
  Open(kSip);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> asked = {
      {Id(MessageId::ADMIN_SOUND_FILE_LIST_REQUEST), 0xFFFF},
      {Id(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST), 0xFFFF},
      {Id(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST), 0xFFFE},
      {Id(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST), kSip}};
  auto requests = m_server.requests;
  // Both lists are sorted because the order of the requests is not part of the check; a missing,
  // extra or repeated one still fails.
  std::sort(requests.begin(), requests.end());
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(requests, asked);
  EXPECT_EQ(m_view.GetText(CClientRecordDialogLogic::kSelectedClient), "SIP: Telephone Adapter / Desk 3 / Room 3")
      << "the client type's short name, display text and description";
  EXPECT_TRUE(m_view.IsShown(1026));   // inbound activation equals the SIP default
  EXPECT_FALSE(m_view.IsShown(1020));  // 100 ms against 250
  // Markers follow each edit at once, without OK: 250 now equals the default and shows its marker,
  // and choice 2 against the default's 1 hides the other.
  Type(1021, "250");
  EXPECT_TRUE(m_view.IsShown(1020));
  Check(1055, 2);
  EXPECT_FALSE(m_view.IsShown(1026));
}

TEST_F(ClientOptionsDialog, PanelMarkersCompareWithThePanelDefault) {
  tagClientOptions panelDefault{};
  // The client's own record is all zero, so these two fields start out different from the default
  // while the rest match.
  panelDefault.panel.hideDisabledSelectors = 1;
  panelDefault.panel.connectionTimeoutMs = 5000;
  m_server.Set(kOptions, 0xFFFF, panelDefault, 250);
  Open(kPanel);
  EXPECT_FALSE(m_view.IsShown(1017));
  EXPECT_TRUE(m_view.IsShown(1022));  // byte 0 equals
  Check(1038, 1);
  EXPECT_TRUE(m_view.IsShown(1017));
  EXPECT_FALSE(m_view.IsShown(1263));
  Type(1261, "5000");
  EXPECT_TRUE(m_view.IsShown(1263));
  // A text that is no number counts as different from the default, so the marker goes without a
  // message being needed.
  Type(1261, "x");
  EXPECT_FALSE(m_view.IsShown(1263));
}

TEST_F(ClientOptionsDialog, EnableRulesFollowTheClientTypeAndTheGeoServer) {
  Open(kPanel);
  EXPECT_FALSE(m_view.IsEnabled(1040));
  // These stay disabled until the system options further down are given a geo-mapping server's
  // address and port.
  for (const int id : {1144, 1178, 1179, 1180, 1181}) EXPECT_FALSE(m_view.IsEnabled(id)) << id;
  Open(kDesk16);
  EXPECT_TRUE(m_view.IsEnabled(1040));
  Open(kPortlink);
  for (const int id : {1038, 1054, 1039, 1024, 1041}) EXPECT_FALSE(m_view.IsEnabled(id)) << id;
  EXPECT_TRUE(m_view.IsEnabled(1042));

  // Captions and their edits are listed together, since each pair must change state together. kSip
  // enables none of them, kTrunk all, and kDirect all but 1034, the server address, and its
  // caption 1129.
  const std::vector<int> trunkFields = {1089, 1036, 1090, 1039, 1091, 1040, 1129, 1034, 1245, 1246, 1130, 1035};
  Open(kSip);
  for (const int id : trunkFields) EXPECT_FALSE(m_view.IsEnabled(id)) << id;
  Open(kDirect);
  for (const int id : trunkFields) EXPECT_EQ(m_view.IsEnabled(id), id != 1129 && id != 1034) << id;
  Open(kTrunk);
  for (const int id : trunkFields) EXPECT_TRUE(m_view.IsEnabled(id)) << id;

  // Keep-alive: loading leaves the payload type as it is; a selection decides.
  EXPECT_EQ(m_view.enabled.count(1252), 0u);
  // The check above needs a view on which nothing has set 1252 yet, so it has to come before these
  // selections.
  Check(1250, 0);
  EXPECT_FALSE(m_view.IsEnabled(1252));
  Check(1250, 1);
  EXPECT_TRUE(m_view.IsEnabled(1251));
  EXPECT_TRUE(m_view.IsEnabled(1252));

  // With a geo-mapping server the position follows "Geo Mapping Disable".
  m_store->SystemOptions().geoMappingServerAddress = 0x0100007F;
  m_store->SystemOptions().geoMappingServerPort = 8090;
  Open(kPanel);
  for (const int id : {1144, 1178, 1179, 1180, 1181}) EXPECT_TRUE(m_view.IsEnabled(id)) << id;
  Check(1144, 1);
  for (const int id : {1178, 1179, 1180, 1181}) EXPECT_FALSE(m_view.IsEnabled(id)) << id;
  // The box that disables the position must itself stay enabled, or the user could not untick it
  // again.
  EXPECT_TRUE(m_view.IsEnabled(1144));
}

// Follows a sound file from the pick to the bytes sent. Picks are queued in the fake view, and
// each press of a sound button takes the next one, with nullopt standing for a cancelled file
// choice.
TEST_F(ClientOptionsDialog, SoundListPicksAndUploads) {
  test::CTempFolder folder;
  const std::string wav = folder / "Chime.wav";
  std::string bytes(1000, '\0');
  // A varying pattern makes a shifted, cut or repeated upload show up in the comparison, which
  // equal bytes would hide.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileAtomic(wav, bytes));
  const std::string large = folder / "Large.wav";
  // One byte over the 480,000 allowed.
  ASSERT_TRUE(WriteFileAtomic(large, std::string(480001, 'x')));
  tagClientOptions stored{};
  SetWideField(stored.sip.ringToneFileName, "ring.wav");
  SetWideField(stored.sip.answerSoundFileName, "Gone.wav");
  m_server.Set(kOptions, kSip, stored, 550);
  m_server.records[{Id(MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE), 0xFFFF}] = SoundList({"Alarm.WAV", "Ring.WAV"});

  Open(kSip);
  EXPECT_EQ(m_view.items[OptionsLogic::kRingToneCombo], (std::vector<std::string>{"Alarm.WAV", "Ring.WAV"}));
  EXPECT_EQ(m_view.GetValue(OptionsLogic::kRingToneCombo), 1);        // chosen without regard to case
  EXPECT_EQ(m_view.GetText(OptionsLogic::kAnswerCombo), "Gone.wav");  // a name the server lacks stays

  // A 21-character name is refused; a second pick cancelled withdraws the first upload.
  m_view.picks = {folder / "a-name-of-21-letters!", wav, std::nullopt};
  // No file of this name exists in the folder, so getting the name message alone shows that the
  // length is checked before the file is needed.
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  EXPECT_EQ(m_view.errors, std::vector<std::string>{"Sound File Name cannot be greater than 20 characters!"});
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  EXPECT_EQ(m_view.GetText(OptionsLogic::kRingToneCombo), "Chime.wav");
  EXPECT_EQ(m_view.items[OptionsLogic::kRingToneCombo].front(), "Chime.wav");
  // The cancelled pick leaves the name in the list but drops the pending upload, so the OK below
  // sends no file.
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  EXPECT_EQ(m_view.items[OptionsLogic::kRingToneCombo].front(), "Chime.wav");
  Ok(kSip);
  EXPECT_TRUE(m_server.SentOf(MessageId::ADMIN_SOUND_FILE_UPLOAD).empty());

  // Both picked: the ring tone goes first; a file an upload cannot hold is refused, never cut.
  Open(kSip);
  m_view.errors.clear();
  m_view.picks = {large, wav, folder / "missing.wav"};
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  m_logic->OnButton(OptionsLogic::kAnswerButton);
  m_logic->OnButton(OptionsLogic::kAnswerButton);
  // Opening again without OK throws away the three picks above along with their view, so just the
  // two queued next count.
  Open(kSip);
  m_view.picks = {wav, large};
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  m_logic->OnButton(OptionsLogic::kAnswerButton);
  // One file is sent and one refused, yet the options record still goes out.
  const std::vector<std::uint8_t> sent = Ok(kSip);
  EXPECT_EQ(m_view.errors, std::vector<std::string>{"Sound File cannot be larger than 480,000 bytes!"});
  const auto uploads = m_server.SentOf(MessageId::ADMIN_SOUND_FILE_UPLOAD);
  ASSERT_EQ(uploads.size(), 1u);
  // An upload is a 48-byte head followed by the file's contents, so 1000 bytes of sound make a
  // payload of 1048.
  ASSERT_EQ(uploads[0].payload.size(), 48 + bytes.size());
  AdminFileUploadHead head;
  std::memcpy(&head, uploads[0].payload.data(), sizeof head);
  EXPECT_EQ(Utf16ToUtf8(head.fileName), "Chime.wav");
  EXPECT_EQ(head.unused42[0] | head.unused42[1], 0);
  EXPECT_EQ(head.fileBytes, bytes.size());
  EXPECT_EQ(std::string(uploads[0].payload.begin() + 48, uploads[0].payload.end()), bytes);
  // Ok emptied the list beforehand, so its first entry shows that the file goes out ahead of the
  // options record that names it.
  EXPECT_EQ(m_server.sent.front().id, Id(MessageId::ADMIN_SOUND_FILE_UPLOAD));
  ASSERT_EQ(sent.size(), 550u);
  tagSipClientOptions record;
  std::memcpy(&record, sent.data(), sizeof record);
  EXPECT_EQ(WideFieldToUtf8(record.ringToneFileName), "Chime.wav");
  // Refusing the upload does not undo the choice: the record still carries the name of the file
  // that was too large.
  EXPECT_EQ(WideFieldToUtf8(record.answerSoundFileName), "Large.wav");

  // An unreadable pick: the message, and the options still go.
  Open(kSip);
  m_view.errors.clear();
  m_view.picks = {folder / "missing.wav"};
  m_logic->OnButton(OptionsLogic::kRingToneButton);
  EXPECT_EQ(Ok(kSip).size(), 550u);
  EXPECT_EQ(m_view.errors, std::vector<std::string>{"Unable to open selected file!"});
}

TEST_F(ClientOptionsDialog, ClosesAsCancelWhenTheLinkGoesAndCancelSendsNothing) {
  // Built by hand instead of through Open, so that the link drops while the replies are still
  // outstanding.
  m_view = test::CFakeRecordView{};
  m_logic = std::make_unique<OptionsLogic>(m_view, *m_store, m_server, kPanel);
  m_logic->Open();
  m_server.Drop();
  EXPECT_EQ(m_view.ended, 0);

  m_server.loggedIn = true;
  Open(kPanel);
  // With the link up a timer tick must leave the dialog open.
  m_logic->OnLinkTimer();
  EXPECT_EQ(m_view.ended, -1);
  // Just the flag changes here, without Drop, so it is the next tick that has to notice the loss
  // and close the dialog.
  m_server.loggedIn = false;
  m_logic->OnLinkTimer();
  EXPECT_EQ(m_view.ended, 0);

  m_server.loggedIn = true;
  Open(kPanel);
  Check(1024, 1);
  m_logic->OnButton(OptionsLogic::kCancel);
  EXPECT_EQ(m_view.ended, 0);
  // This test never presses OK, so nothing has cleared the list and the check covers all the
  // openings above.
  EXPECT_TRUE(m_server.sent.empty());
  std::size_t size = 0;
  // The tick on 1024 stands for byte 0, and the store's record still has 0 there: a cancelled edit
  // must not leak into the console's own copy.
  EXPECT_EQ(m_store->GetClientOptionsRecord(kPanel, size)->panel.administratorPrivileges, 0);
}

}  // namespace
}  // namespace orun
