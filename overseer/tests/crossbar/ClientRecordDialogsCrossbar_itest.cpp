// The client options and audio settings dialogs' logic over real console
// sessions against a real Crossbar: a SIP client's options and a client's
// audio settings saved by one console and read back byte for byte by
// another, a .WAV upload landing in the server's sound folder and offered
// at the next opening, and a dialog closing when Crossbar stops.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/base/DataFile.h"
#include "common/link/CLink.h"
#include "overseer/CClientAudioSettingsLogic.h"
#include "overseer/CClientOptionsLogic.h"
#include "overseer/tests/ClientRecordDialogSupport.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::CConsole;

constexpr int kRecordDesk = 0, kRecordSip = 1;

const std::string kRecordDialogsSystem =
    "[desk]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk\"\nLOGIN_NAME = \"desk\"\nLOGIN_PASSWORD = \"deskpw\"\n"
    "[sip]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = SIP_REGISTERED_TRUNK\n"
    "SELECTOR_NAME = \"Trunk\"\nLOGIN_NAME = \"trunk\"\nLOGIN_PASSWORD = \"trunkpw\"\n";

class ClientRecordDialogsAgainstCrossbar : public ::testing::Test {
 protected:
  ~ClientRecordDialogsAgainstCrossbar() override { CLink::ShutdownLinks(); }

  void SetUp() override {
    ASSERT_EQ(m_a.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
    ASSERT_EQ(m_b.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  }
  // Opens a dialog's logic on a console and waits until it has loaded (or closed).
  template <typename Logic, typename... Extra>
  std::unique_ptr<Logic> Open(CConsole& console, test::CFakeRecordView& view, int client, Extra... extra) {
    auto logic = std::make_unique<Logic>(view, console.store, console.session, client, extra...);
    logic->Open();
    EXPECT_TRUE(console.Pump([&] { return logic->IsLoaded() || view.ended >= 0; }));
    return logic;
  }
  // OK, and the sent messages taken by the link.
  template <typename Logic>
  void Ok(CConsole& console, Logic& logic, test::CFakeRecordView& view) {
    logic.OnButton(Logic::kOk);
    EXPECT_EQ(view.ended, 1);
    EXPECT_TRUE(console.Pump([&] { return !console.session.HasUnsentMessages(); }));
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kRecordDialogsSystem};
  CConsole m_a{"A", m_crossbar.port};
  CConsole m_b{"B", m_crossbar.port};
};

TEST_F(ClientRecordDialogsAgainstCrossbar, SipOptionsAndAnUploadReachTheServerAndASecondConsole) {
  const std::string wav = m_folder / "Chime.wav";
  std::string bytes(30000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 1);
  ASSERT_TRUE(WriteFileAtomic(wav, bytes));

  test::CFakeRecordView view;
  auto logic = Open<CClientOptionsLogic>(m_a, view, kRecordSip);
  ASSERT_TRUE(logic->IsLoaded());
  view.SetText(1036, "operator");
  view.SetText(1034, "10.1.2.3:5070");
  view.SetText(1035, "10.1.2.4");
  view.SetText(1244, "1800");
  view.SetValue(1055, 1);
  view.SetValue(1042, 1);
  view.picks = {wav};
  logic->OnButton(CClientOptionsLogic::kRingToneButton);
  Ok(m_a, *logic, view);
  std::size_t size = 0;
  const std::vector<std::uint8_t> saved(m_a.store.GetClientOptionsRecord(kRecordSip, size)->bytes,
                                        m_a.store.GetClientOptionsRecord(kRecordSip, size)->bytes + 550);
  ASSERT_EQ(size, 550u);

  // The upload lands byte for byte in the server's sound folder.
  const std::string uploaded = SoundFolderIn(m_folder / "crossbar") + "/Chime.wav";
  ASSERT_TRUE(m_a.Pump([&] { return ReadWholeFile(uploaded).value_or("") == bytes; })) << m_crossbar.process.LogTail();

  // A second console reads the same 550 bytes and is offered the new sound.
  test::CFakeRecordView second;
  auto reader = Open<CClientOptionsLogic>(m_b, second, kRecordSip);
  ASSERT_TRUE(reader->IsLoaded());
  const tagClientOptions* read = m_b.store.GetClientOptionsRecord(kRecordSip, size);
  EXPECT_EQ(std::memcmp(read->bytes, saved.data(), 550), 0);
  EXPECT_EQ(second.GetText(1034), "10.1.2.3:5070");
  EXPECT_EQ(second.GetText(1036), "operator");
  ASSERT_TRUE(m_b.Pump([&] { return !second.items[CClientOptionsLogic::kRingToneCombo].empty(); }));
  EXPECT_EQ(second.GetText(CClientOptionsLogic::kRingToneCombo), "Chime.wav");
}

TEST_F(ClientRecordDialogsAgainstCrossbar, AudioSettingsAreSavedAndReadBack) {
  test::CFakeRecordView view;
  auto logic = Open<CClientAudioSettingsLogic>(m_a, view, kRecordDesk, false);
  ASSERT_TRUE(logic->IsLoaded());
  view.SetValue(1059, 6);
  view.SetValue(1079, 2);
  view.SetValue(1067, 5);
  Ok(m_a, *logic, view);

  test::CFakeRecordView second;
  auto reader = Open<CClientAudioSettingsLogic>(m_b, second, kRecordDesk, false);
  ASSERT_TRUE(reader->IsLoaded());
  std::size_t size = 0;
  const tagAudioSettings& read = *m_b.store.GetAudioSettingsRecord(kRecordDesk, size);
  EXPECT_EQ(std::memcmp(&read, &logic->Record(), sizeof read), 0);
  EXPECT_EQ(read.inputLevelGainStep, 3);
  EXPECT_EQ(read.speakerDimReductionStep, 2);
  EXPECT_EQ(read.silenceSuppressionTimeMs, 500);
  EXPECT_EQ(second.GetText(1061), "+18 dB");
}

TEST_F(ClientRecordDialogsAgainstCrossbar, ADialogWaitingForItsRecordsClosesWhenCrossbarStops) {
  test::CFakeRecordView view;
  CClientOptionsLogic logic(view, m_a.store, m_a.session, kRecordDesk);
  logic.Open();
  m_crossbar.process.Stop();
  ASSERT_TRUE(m_a.Pump([&] {
    logic.OnLinkTimer();
    return view.ended >= 0;
  }));
  EXPECT_EQ(view.ended, 0);
}

}  // namespace
}  // namespace orun
