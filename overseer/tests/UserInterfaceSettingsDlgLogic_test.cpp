// The user interface settings window's logic on a real store with a
// recorded session and view: schemes, "Transparent" and chosen colours
// with the enable rules, the graphics list (received, empty, lost), the
// checksums kept or zeroed, uploads and refusals; and the file list's
// reader against malformed and random payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/records/RecordFields.h"
#include "overseer/AdminFileList.h"
#include "overseer/CConsoleStore.h"
#include "overseer/CUserInterfaceSettingsDlgLogic.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/SettingsDlgFakes.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using InterfaceLogic = CUserInterfaceSettingsDlgLogic;

// Builds the payload a graphics list reply carries: a head that starts with a 16-bit count, then
// one fixed-size entry per name. The buffer starts zeroed and the count always matches the
// entries, so a test that wants a malformed list has to damage the result afterwards.
std::vector<std::uint8_t> FileList(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes(kAdminFileListHeadBytes + names.size() * kAdminFileListEntryBytes, 0);
  const auto count = static_cast<std::uint16_t>(names.size());
  std::memcpy(bytes.data(), &count, sizeof count);
  for (std::size_t i = 0; i < names.size(); ++i) {
    char16_t field[kAdminFileNameUnits];
    Utf8ToField(names[i], field, kAdminFileNameUnits);
    std::memcpy(bytes.data() + kAdminFileListHeadBytes + i * kAdminFileListEntryBytes, field, sizeof field);
  }
  return bytes;
}

// Each test starts from a store with three graphics whose checksums all differ, so a checksum kept
// under the wrong graphic shows up. The constructor body runs after logic is built, so logic sees
// these names only because it reads the store at Open() or later.
class UserInterfaceSettingsDlg : public ::testing::Test {
 protected:
  UserInterfaceSettingsDlg() {
    (void)store->SetUserInterfaceFile(InterfaceLogic::kWindowGraphic, "back.png", 0x1234);
    (void)store->SetUserInterfaceFile(InterfaceLogic::kSelectorGraphic, "button.png", 0x2345);
    (void)store->SetUserInterfaceFile(InterfaceLogic::kLogoGraphic, "logo.png", 0x3456);
  }
  // Answers the list request that Open() left waiting. The tests look at the graphics straight
  // afterwards, so the handler has to finish inside Complete().
  void Reply(const std::vector<std::string>& names) {
    ConsoleMessage reply{6055, 0, FileList(names)};
    session.Complete(&reply);
  }
  // Decodes the last message and checks that the store holds the same record byte for byte, so
  // console and server cannot drift apart. The reference is to a fixture member, which the next
  // call overwrites.
  const tagUserInterfaceSettings& Sent() {
    EXPECT_EQ(session.sent.back().id, 2018);
    EXPECT_EQ(session.sent.back().payload.size(), sizeof sent);
    std::memcpy(&sent, session.sent.back().payload.data(), sizeof sent);
    EXPECT_EQ(std::memcmp(&sent, &store->UserInterfaceSettings(), sizeof sent), 0);
    return sent;
  }
  static std::string Name(const tagUserInterfaceSettings& s, int g) { return WideFieldToUtf8(s.files[g].fileName); }

  test::CTempFolder folder;
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  test::CFakeRequests session;
  test::CFakeSettingsView view;
  // Has to stay declared after store and session: it is built from references to both and is
  // destroyed before them.
  InterfaceLogic logic{*store, session};
  tagUserInterfaceSettings sent{};
};

TEST_F(UserInterfaceSettingsDlg, SchemesColoursAndTheEnableRules) {
  logic.Open();
  ASSERT_EQ(session.SentIds(), std::vector<std::uint16_t>{6054});
  EXPECT_EQ(session.sent[0].parameter, 0xFFFF);
  EXPECT_STREQ(InterfaceLogic::SchemeName(logic.Scheme()), "Choose one ...");
  EXPECT_TRUE(logic.IsChooserEnabled(InterfaceLogic::kWindowGraphic));  // window background not set
  // With no colour set the selector window is already transparent, so only a set colour enables
  // this. The graphic's chooser follows the opposite rule.
  EXPECT_FALSE(logic.IsTransparentEnabled(InterfaceLogic::kSelectorWindow));
  // A scheme, then a spacing edit: "Choose one ..." again, colours kept.
  logic.OnSchemeChosen(2);
  EXPECT_STREQ(InterfaceLogic::SchemeName(logic.Scheme()), "Gray Scheme");
  EXPECT_EQ(logic.Colour(InterfaceLogic::kSelectorWindow), 0xFFF8F8F8u);
  EXPECT_FALSE(logic.IsChooserEnabled(InterfaceLogic::kWindowGraphic));
  EXPECT_TRUE(logic.IsTransparentEnabled(InterfaceLogic::kDisabledBackground));
  logic.OnSpacingEdited(true, "6");
  EXPECT_EQ(logic.Scheme(), InterfaceLogic::kChooseOne);
  EXPECT_EQ(logic.Colour(InterfaceLogic::kDisabledBackground), 0xFFEBEBEBu);
  // "Transparent" for the selector window: 0, its chooser enabled.
  logic.OnSchemeChosen(2);
  // Choosing scheme 2 again replaced the edited spacing 6 with the scheme's 4. From here only
  // single values change, and each change drops the scheme name but leaves its other values.
  logic.OnTransparent(InterfaceLogic::kSelectorWindow);
  EXPECT_EQ(logic.Scheme(), InterfaceLogic::kChooseOne);
  EXPECT_TRUE(logic.IsChooserEnabled(InterfaceLogic::kWindowGraphic));
  EXPECT_FALSE(logic.IsTransparentEnabled(InterfaceLogic::kSelectorWindow));
  // Pure black is a colour, not "not set".
  logic.OnColourChosen(InterfaceLogic::kNormalBackground, 0x000000);
  EXPECT_FALSE(logic.IsChooserEnabled(InterfaceLogic::kSelectorGraphic));
  logic.OnSpacingEdited(false, "7");
  ASSERT_TRUE(logic.OnOk(view));
  const auto& s = Sent();
  EXPECT_EQ(s.selectorWindowBackgroundColor, 0u);
  EXPECT_EQ(s.normalTextBackgroundColor, 0xFF000000u);
  EXPECT_EQ(s.topBorderBackgroundColor, 0xFF3C3C3Cu);
  EXPECT_EQ(s.selectorVerticalSpacing, 4);  // the scheme's, chosen again after the edit
  EXPECT_EQ(s.selectorHorizontalSpacing, 7);
}

TEST_F(UserInterfaceSettingsDlg, ChecksumsFollowTheNames) {
  logic.Open();
  Reply({"other.png", "back.png", "button.png", "logo.png"});
  EXPECT_EQ(logic.Graphic(InterfaceLogic::kWindowGraphic).items.size(), 4u);
  // The stored name stays selected although it is second in the list, so receiving a list does not
  // change the setting.
  EXPECT_EQ(logic.Graphic(InterfaceLogic::kWindowGraphic).text, "back.png");
  logic.OnGraphicText(InterfaceLogic::kSelectorGraphic, "other.png");  // another name: 0
  const std::string path = folder / "logo.png";
  // The 8 signature bytes and 1000 filler bytes make 1008, the size expected below. The distinct
  // first and last bytes show that the file follows the head whole.
  ASSERT_TRUE(WriteFileAtomic(path, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, '\x55')));
  ASSERT_TRUE(logic.OnFileChosen(InterfaceLogic::kLogoGraphic, path, view));  // the same name again: uploaded, 0
  EXPECT_EQ(logic.Graphic(InterfaceLogic::kLogoGraphic).items.front(), "logo.png");
  ASSERT_TRUE(logic.OnOk(view));
  const auto& s = Sent();
  // An untouched name keeps its checksum. A changed name, or the same name with a newly chosen
  // file, gets 0 because the old checksum describes other content.
  EXPECT_EQ(s.files[0].checksum, 0x1234);
  EXPECT_EQ(Name(s, 1), "other.png");
  EXPECT_EQ(s.files[1].checksum, 0);
  EXPECT_EQ(Name(s, 2), "logo.png");
  EXPECT_EQ(s.files[2].checksum, 0);
  // The upload goes out before the record that names the file.
  ASSERT_EQ(session.SentIds(), (std::vector<std::uint16_t>{6054, 6056, 2018}));
  const auto& upload = session.sent[1].payload;
  ASSERT_EQ(upload.size(), 48u + 1008u);
  AdminFileUploadHead head;
  std::memcpy(&head, upload.data(), sizeof head);
  EXPECT_EQ(FieldToUtf8(head.fileName, kAdminFileNameUnits), "logo.png");
  EXPECT_EQ(head.unused42[0], 0);
  EXPECT_EQ(head.unused42[1], 0);
  EXPECT_EQ(head.fileBytes, 1008u);
  EXPECT_EQ(upload[48], 0x89);
  EXPECT_EQ(upload.back(), 0x55);
}

TEST_F(UserInterfaceSettingsDlg, ALostListKeepsTheStoredNamesAnEmptyOneStoresEmptyNames) {
  logic.Open();
  session.Complete(nullptr);  // no reply in time
  EXPECT_EQ(logic.Graphic(InterfaceLogic::kLogoGraphic).text, "logo.png");
  ASSERT_TRUE(logic.OnOk(view));
  EXPECT_EQ(Name(Sent(), 2), "logo.png");
  EXPECT_EQ(Sent().files[2].checksum, 0x3456);

  InterfaceLogic again(*store, session);
  again.Open();
  // An empty list is a real answer, unlike a missing reply: the names are cleared and their
  // checksums with them.
  Reply({});
  EXPECT_TRUE(again.Graphic(InterfaceLogic::kLogoGraphic).items.empty());
  ASSERT_TRUE(again.OnOk(view));
  for (int g = 0; g < InterfaceLogic::kGraphicCount; ++g) {
    EXPECT_EQ(Name(Sent(), g), "");
    EXPECT_EQ(Sent().files[g].checksum, 0);
  }
  // A list whose count exceeds its bytes is no list.
  InterfaceLogic third(*store, session);
  (void)store->SetUserInterfaceFile(InterfaceLogic::kLogoGraphic, "logo.png", 0x3456);
  third.Open();
  ConsoleMessage bad{6055, 0, FileList({"a.png"})};
  // Changes the low byte of the count, so the list claims two entries but carries one. It must act
  // like a lost reply; if it were read as empty, the stored name would vanish.
  bad.payload[0] = 2;
  session.Complete(&bad);
  EXPECT_EQ(third.Graphic(InterfaceLogic::kLogoGraphic).text, "logo.png");
}

TEST_F(UserInterfaceSettingsDlg, RefusalsAndFilesThatCannotBeSent) {
  logic.Open();
  Reply({"back.png"});
  // A name of 21 characters is refused as soon as the file is chosen, whereas typed text is
  // checked only at OK.
  EXPECT_FALSE(logic.OnFileChosen(InterfaceLogic::kWindowGraphic, "/tmp/" + std::string(21, 'n'), view));
  EXPECT_EQ(view.messages.back(), std::string("Orun Overseer: ") + kGraphicNameTooLongText);
  EXPECT_EQ(logic.Graphic(InterfaceLogic::kWindowGraphic).text, "back.png");
  logic.OnGraphicText(InterfaceLogic::kSelectorGraphic, std::string(21, 't'));
  EXPECT_FALSE(logic.OnOk(view));
  EXPECT_EQ(view.focused, 1229);
  // Clears the overlong name so that the refusals below can come only from the spacing.
  logic.OnGraphicText(InterfaceLogic::kSelectorGraphic, "");
  // Empty, one above the 16-bit maximum of 65535, and not a number.
  for (const char* spacing : {"", "65536", "x"}) {
    logic.OnSpacingEdited(true, spacing);
    EXPECT_FALSE(logic.OnOk(view));
    EXPECT_EQ(view.focused, InterfaceLogic::kVerticalSpacing);
  }
  EXPECT_EQ(session.SentIds(), std::vector<std::uint16_t>{6054});
  logic.OnSpacingEdited(true, "4");
  const std::string big = folder / "big.png";
  ASSERT_TRUE(WriteFileAtomic(big, std::string(80001, 'b')));
  // Choosing succeeds even for a file that is too large or missing, because the file is examined
  // only at OK.
  ASSERT_TRUE(logic.OnFileChosen(InterfaceLogic::kWindowGraphic, big, view));
  ASSERT_TRUE(logic.OnFileChosen(InterfaceLogic::kLogoGraphic, folder / "gone.png", view));
  // Drops the earlier refusals so that the count of two covers this OK alone.
  view.messages.clear();
  ASSERT_TRUE(logic.OnOk(view));
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_EQ(view.messages[1], std::string("Orun Overseer: ") + kGraphicUnreadableText);
  EXPECT_EQ(view.messages[0], "Orun Overseer: \"big.png\" is larger than 80,000 bytes and is not sent!");
  // Neither sent, and the record keeps the names and checksums it had: the
  // server has no file under the refused names.
  EXPECT_EQ(session.SentIds(), (std::vector<std::uint16_t>{6054, 2018}));
  EXPECT_EQ(Name(Sent(), 0), "back.png");
  EXPECT_EQ(Sent().files[0].checksum, 0x1234);
  EXPECT_EQ(Name(Sent(), 2), "logo.png");
  EXPECT_EQ(Sent().files[2].checksum, 0x3456);
}

TEST(AdminFileList, MalformedAndRandomPayloads) {
  std::vector<std::string> names;
  const auto two = FileList({"a.png", "b.png"});
  EXPECT_TRUE(ReadAdminFileList(two.data(), two.size(), names));
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png"}));
  // The size matches the 51 entries, so only the count itself can be the reason for refusal.
  auto tooMany = FileList(std::vector<std::string>(51, "x.png"));
  EXPECT_FALSE(ReadAdminFileList(tooMany.data(), tooMany.size(), names));
  // A refused list also empties the output, which still held two names from the earlier call.
  EXPECT_TRUE(names.empty());
  // One byte short cuts off the second entry; a single byte cannot even hold the count.
  EXPECT_FALSE(ReadAdminFileList(two.data(), two.size() - 1, names));
  EXPECT_FALSE(ReadAdminFileList(two.data(), 1, names));
  EXPECT_FALSE(ReadAdminFileList(nullptr, 0, names));
  // The fixed seed gives the same payloads on each run, so a failure can be repeated.
  std::mt19937 random(86);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(random() % 300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (bytes.size() >= 2 && i % 2 == 0) bytes[1] = 0;  // counts that often fit
    if (ReadAdminFileList(bytes.data(), bytes.size(), names)) {
      // Random bytes may form a valid list, so acceptance is no error; the names returned must
      // simply fit in the bytes given. Spare bytes at the end are allowed.
      EXPECT_LE(2 + names.size() * kAdminFileListEntryBytes, bytes.size());
    }
  }
}

}  // namespace
}  // namespace orun
