// The telephone interface thread against the Master Controller simulator
// over real UDP on loopback, with a real configuration and real sessions:
// SIP line 5 ("ABC", four-wire client 7) and SIP client 6 (no four-wire
// client). Nothing is sent before the controller reports the link as
// primary; then the lines, names and statuses; seize, digits and release
// reach the sessions; statuses from the SIP client and alphas come through.
#include "server/links/CTelexTelephoneInterfaceThread.h"

#include <gtest/gtest.h>

#include "common/records/LabelRecord.h"
#include "platform/Ipv4Text.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CTelephoneLines.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tools/mastercontroller/CMasterController.h"

namespace orun {
namespace {

using mastercontroller::Bytes;
using mastercontroller::CMasterController;

constexpr int kLine = 5, kOther = 6, kFourWire = 7;

class TelephoneInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mc.Open(0));
    fourWireLabel = world.AddClient(kFourWire, 50, "4W");
    lineLabel = world.AddClient(kLine, 100, "LINE");
    world.configuration->SetDescription(lineLabel, "ABC");
    world.configuration->SetLabelLink(lineLabel, LabelLink::AssociatedFourwire, fourWireLabel);
    const std::int16_t other = world.AddClient(kOther, 100, "OTHER");
    world.configuration->SetDescription(other, "Six");
    world.configuration->SetRtsAlphaFunctionType(lineLabel, 0);
    world.configuration->SetRtsAlphaFunctionIndex(lineLabel, 7);
    world.Connected(kLine);
    world.Connected(kFourWire);
    tagSystemOptions& options = world.configuration->System().Options();
    options.primaryServerAddress = Ipv4FromText("127.0.0.1");
    options.telexTifMasterInterface = Ipv4FromText("127.0.0.1");
    options.telexTifMasterAddress = Ipv4FromText("127.0.0.1");
    options.telexTifMasterPort = mc.Port();
    thread.SetLocalPort(0);
    thread.SetLossDelayMs(1000);
  }
  void TearDown() override { thread.Stop(); }

  // Up to on-line, then reported primary: the index after the start-up messages.
  std::size_t StartPrimary(const Bytes& capabilities = {}) {
    EXPECT_TRUE(thread.Start());
    EXPECT_TRUE(test::WaitFor([&] { return mc.IsUp() && thread.State() == 2; }, test::kDefaultWaitMs));
    if (!capabilities.empty()) {
      EXPECT_TRUE(mc.Send(capabilities));
    }
    EXPECT_TRUE(mc.Send({0x00, 0x01}));
    std::size_t at = 0;
    EXPECT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x00}, 0, test::kDefaultWaitMs, &at));
    return at + 1;
  }
  bool FourWireTalksToLine() { return world.Session(kFourWire).Requests().TalkRequests().TestBit(lineLabel - 10000); }

  test::CSessionWorld world;
  CTelephoneLines lines{world.environment};
  CTelexTelephoneInterfaceThread thread{world.environment, lines};
  CMasterController mc;
  std::int16_t lineLabel = -1, fourWireLabel = -1;
};

TEST_F(TelephoneInterface, ThePrimaryGetsLinesNamesAndStatusesAndDrivesTheLine) {
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::WaitFor([&] { return mc.IsUp() && thread.State() == 2; }, test::kDefaultWaitMs));
  // Not primary yet: nothing is sent for a while.
  EXPECT_FALSE(mc.WaitFor({}, 0, 300));
  ASSERT_TRUE(mc.Send({0x00, 0x01}));
  const std::vector<Bytes> expected = {
      {0x00, 0x00, 0x01, 0x00, kLine},
      {0x02, 0x02, 0x00, kLine, 0x00, 'A', 0x00, 'B', 0x00, 'C', 0x00, ' '},
      {0x01, 0x01, 0x00, kLine, 0x00},
  };
  std::size_t next = 0;
  for (const Bytes& prefix : expected) {
    std::size_t at = 0;
    ASSERT_TRUE(mc.WaitFor(prefix, next, test::kDefaultWaitMs, &at)) << rudppeer::ToHex(prefix);
    next = at + 1;
  }
  EXPECT_EQ(mc.Received()[1].size(), 2u + 2 * 34);  // both SIP clients named
  // Without the alpha capability: no queries, no polls.
  EXPECT_FALSE(mc.WaitFor({0x03}, 0, 700));
  EXPECT_FALSE(mc.WaitFor({0x04}, 0, 0));

  ASSERT_TRUE(mc.Send(CMasterController::DialDrop(kLine, ">")));
  ASSERT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x02}, next, test::kDefaultWaitMs, &next));
  EXPECT_TRUE(test::WaitFor([&] { return FourWireTalksToLine(); }, test::kDefaultWaitMs));
  ASSERT_TRUE(mc.Send(CMasterController::DialDrop(kLine, "2125551212")));
  EXPECT_TRUE(test::WaitFor([&] { return world.Session(kLine).DialString() == "2125551212"; }, test::kDefaultWaitMs));

  ASSERT_TRUE(mc.Send(CMasterController::DialDrop(kLine, "?")));
  ASSERT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x00}, next + 1, test::kDefaultWaitMs, &next));
  EXPECT_TRUE(test::WaitFor([&] { return !FourWireTalksToLine(); }, test::kDefaultWaitMs));

  // The SIP client's call comes up and ends: both reported, the talk stopped.
  thread.SetSIPPortStatus(kLine, SipPortStatus::Connected);
  ASSERT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x02}, next + 1, test::kDefaultWaitMs, &next));
  thread.SetSIPPortStatus(kLine, SipPortStatus::Idle);
  ASSERT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x00}, next + 1, test::kDefaultWaitMs, &next));
}

TEST_F(TelephoneInterface, WithAlphasTheLineAsksForItsAlphaAndPollsTheCounters) {
  std::size_t next = StartPrimary({0x02, 0x03, 0x00});
  EXPECT_TRUE(mc.WaitFor({0x04, 0x08, 0x00, 0x00, 0x07, 0x00, 0x01, 0x01}, 0, test::kDefaultWaitMs));
  std::size_t first = 0, second = 0;
  ASSERT_TRUE(mc.WaitFor({0x03, 0x08, 0x07, 0x00}, next, test::kDefaultWaitMs, &first));
  ASSERT_TRUE(mc.WaitFor({0x03, 0x08, 0x07, 0x00}, first + 1, test::kDefaultWaitMs, &second));

  // A changed counter of type 0 asks again; the alpha becomes the label's external name.
  ASSERT_TRUE(mc.Send({0x03, 0x08, 0x01, 0x00, 0x00, 0x05}));
  ASSERT_TRUE(mc.WaitFor({0x04, 0x08, 0x00, 0x00, 0x07}, second + 1, test::kDefaultWaitMs));
  Bytes alpha = {0x04, 0x03, 0x00, 0x01, 0x00, 0x07};
  for (char16_t c : std::u16string(u"PHONE \u00e9 ")) alpha.insert(alpha.end(), {std::uint8_t(c >> 8), std::uint8_t(c)});
  ASSERT_TRUE(mc.Send(alpha));
  EXPECT_TRUE(test::WaitFor(
      [&] {
        CConfigurationReadLock lock(*world.configuration);
        return world.configuration->GetExternalNameLong(lineLabel, false) == "PHONE \u00e9 ";
      },
      test::kDefaultWaitMs));
  // A malformed alphas message (entry cut short) is dropped; the link stays.
  ASSERT_TRUE(mc.Send({0x04, 0x03, 0x00, 0x01, 0x00, 0x07, 0x00}));
  ASSERT_TRUE(mc.Send(CMasterController::DialDrop(kLine, ">")));
  EXPECT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x02}, next, test::kDefaultWaitMs));
}

TEST_F(TelephoneInterface, IgnoringUnicodeAlphasAsksForFourCharacterOnes) {
  world.configuration->System().Options().flags |= kIgnore8CharacterUnicodeAlphas;
  const std::size_t next = StartPrimary({0x02, 0x03, 0x00});
  EXPECT_TRUE(mc.WaitFor({0x04, 0x01, 0x00, 0x00, 0x07, 0x00, 0x01, 0x01}, 0, test::kDefaultWaitMs));
  EXPECT_TRUE(mc.WaitFor({0x03, 0x01, 0x07, 0x00}, next, test::kDefaultWaitMs));
}

TEST_F(TelephoneInterface, ANameChangeIsSentAlone) {
  const std::size_t next = StartPrimary();
  {
    CConfigurationEditLock lock(*world.configuration);
    world.configuration->SetDescription(lineLabel, "XY");
    world.configuration->OnLabelChanged(lineLabel);  // as a label record written by an administrator reports
  }
  EXPECT_TRUE(mc.WaitFor({0x02, 0x01, 0x00, kLine, 0x00, 'X', 0x00, 'Y', 0x00, ' '}, next, test::kDefaultWaitMs));
}

// Main and backup links: the one the controller reports with status 1 is
// primary and gets the start-up; the other stays silent. When the backup
// reports 0 and the main 1, the roles change over.
TEST_F(TelephoneInterface, TheLinkTheControllerReportsBecomesPrimary) {
  CMasterController backup;
  ASSERT_TRUE(backup.Open(0));
  {
    CConfigurationEditLock lock(*world.configuration);
    tagSystemOptions& options = world.configuration->System().Options();
    options.telexTifMasterBackupAddress = Ipv4FromText("127.0.0.1");
    options.telexTifMasterBackupPort = backup.Port();
  }
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(test::WaitFor([&] { return mc.IsUp() && backup.IsUp() && thread.State() == 2; }, test::kDefaultWaitMs));
  ASSERT_TRUE(mc.Send({0x00, 0x00}));
  ASSERT_TRUE(backup.Send({0x00, 0x01}));
  ASSERT_TRUE(backup.WaitFor({0x01, 0x01, 0x00, kLine, 0x00}, 0, test::kDefaultWaitMs));
  EXPECT_TRUE(mc.Received().empty());

  // Statuses go to the primary only.
  thread.SetSIPPortStatus(kLine, SipPortStatus::Ringing);
  ASSERT_TRUE(backup.WaitFor({0x01, 0x01, 0x00, kLine, 0x01}, 0, test::kDefaultWaitMs));

  ASSERT_TRUE(backup.Send({0x00, 0x00}));
  ASSERT_TRUE(mc.Send({0x00, 0x01}));
  ASSERT_TRUE(mc.WaitFor({0x00, 0x00, 0x01, 0x00, kLine}, 0, test::kDefaultWaitMs));
  // Sent in full again, each line idle unless its call is up.
  EXPECT_TRUE(mc.WaitFor({0x01, 0x01, 0x00, kLine, 0x00}, 0, test::kDefaultWaitMs));
}

// A link that goes silent: off-line at once (the SIP clients stop
// reporting), the change tracking stopped after the loss delay, and on-line
// again when the controller comes back.
TEST_F(TelephoneInterface, ALostLinkTakesTheInterfaceOffLine) {
  StartPrimary();
  EXPECT_TRUE(thread.IsTelephoneInterfaceUp());
  mc.Close();
  ASSERT_TRUE(test::WaitFor([&] { return thread.State() == 1; }, 60000));
  EXPECT_FALSE(thread.IsTelephoneInterfaceUp());
  EXPECT_TRUE(test::WaitFor(
      [&] { return !world.configuration->ChangeTracker().IsObserverActive(kObserverTelexTelephoneInterface); },
      test::kDefaultWaitMs));
}

TEST_F(TelephoneInterface, NewControllerSettingsRestartTheLinks) {
  StartPrimary();
  CMasterController moved;
  ASSERT_TRUE(moved.Open(0));
  {
    CConfigurationEditLock lock(*world.configuration);
    world.configuration->System().Options().telexTifMasterPort = moved.Port();
    world.configuration->NotifyChange(ChangeItem::SystemOptions, -1);  // as a settings edit reports
  }
  ASSERT_TRUE(test::WaitFor([&] { return moved.IsUp() && thread.State() == 2; }, test::kDefaultWaitMs));
  ASSERT_TRUE(moved.Send({0x00, 0x01}));
  EXPECT_TRUE(moved.WaitFor({0x00, 0x00, 0x01, 0x00, kLine}, 0, test::kDefaultWaitMs));
}

}  // namespace
}  // namespace orun
