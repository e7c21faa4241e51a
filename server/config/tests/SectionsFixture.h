/*
 * Builds the same configuration before each test and offers the objects that write its sections.
 * SetUp fixes the time zone, fills the system options, creates the labels with fixed ids, and
 * refreshes the label references last. Tests then render a label through LabelSection or use the
 * system writer on the same m_config. Since golden texts depend on these values, a change here
 * changes the expected output of the tests that share the fixture.
 */
#pragma once
// A small configuration with one label of every kind, shared by the golden
// tests of the file's sections and of the JSON view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "server/config/CConfigurationDataFile.h"
#include "server/config/CLabelReferences.h"
#include "server/config/CLabelSectionWriter.h"
#include "server/config/CSystemSectionsWriter.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

namespace sections {
// The ids are fixed constants, so a selector, gain or golden text can name a label before it has
// been created. The client number is separate from the label id: 3 belongs to 10005.
constexpr int kStudioA = 10005;   // panel, client 3
constexpr int kStudioB = 10999;   // SIP softphone, client 999
constexpr int kProducers = 10010; // party line 0
constexpr int kGroup = 10020;     // fixed group 1
constexpr int kRtsIfb = 10030;    // RTS system 2, IFB 5
constexpr int kRoute = 10040;     // local route 4
constexpr int kDelecKey = 10050;  // Delec system 1, channel 3, key 7

}  // namespace sections
using namespace sections;

class SectionsFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The local time stored for client 3 is converted with the process time zone. Fixing it to UTC
    // before that conversion gives the same stored time on any machine.
    setenv("TZ", "UTC0", 1);
    tzset();
    CConfigurationData& c = m_config;
    tagSystemOptions& o = c.System().Options();
    // Addresses hold their first part in the lowest byte: 0xC0, 0xA8, 0x01, 0x0A read from the low
    // end are 192, 168, 1 and 10.
    o.primaryServerAddress = 0x0A01A8C0;    // 192.168.1.10
    o.secondaryServerAddress = 0x0B01A8C0;  // 192.168.1.11
    o.secondaryServerDataPort = 1100;
    o.delecOratisAddress[1] = 0x0200000A;  // link 2: 10.0.0.2
    o.failoverAutomaticFailbackType = kFailbackFixed;
    o.failoverAutomaticFailbackHours = 3;
    o.failoverAutomaticFailbackMinutes = 30;
    o.batteryMessages = 0x02;  // 10 %
    o.clientConnectSoundId = 20;
    c.System().SetSipDomainName("example.org");
    c.SetSystemName(kSystemRts, 0, "RTS Main");
    c.SetSystemName(kSystemLocal, 0, "Here");
    c.SetSystemName(kSystemDelec, 1, "Delec One");

    // The default selector list holds one spacer.
    AddSelector(c, kDefaultRecord, kNoLabel, kLayoutSpacer);

    AddLocalClient(c, 3, kStudioA, 10, "studioa");
    c.SetDescription(kStudioA, "Studio A desk");
    c.SetSelectorNames(kStudioA, kSelectorNameMain, "Studio A");
    SetWideField(c.Credentials().Get(3)->loginPassword, "pw");
    c.SetLatchDisable(kStudioA, true);
    c.SetLastConnectTime(3, CalendarTimeFromLocal(LocalTime{2016, 10, 23, 14, 5}));
    c.AudioSettings().Get(3)->codec = 10;
    c.ClientOptions().Panel(3)->hideSelectorLegends = 1;
    ASSERT_TRUE(c.ClientOptions().SetButtonEnable(3, kDialPadButton, true));
    tagSelectorAssignments& block = *c.SelectorAssignments().Get(3);
    // Starting from zero keeps the list independent of what AddLocalClient put there, so it holds
    // just the two selectors added next.
    block.selectorCount = 0;
    // The party line and the second client get their labels only further down; the selector stores
    // nothing but the id, so the creation calls must keep using the same constants.
    AddSelector(c, 3, kProducers, kSelectorTalk, kEntryLatchDisable, 0x031);
    AddSelector(c, 3, kStudioB, kSelectorListen);
    tagSelectorVolumeGains& gains = *c.GetSelectorVolumeGainsRecord(3);
    gains.count = 1;
    gains.entries[0] = {static_cast<std::int16_t>(kProducers), -2};
    // Listen sets and fixed groups are indexed by client number, so bit 999 means kStudioB's
    // client and not a label id.
    c.Memberships().Listen(ListenSet::Forced, 3)->SetBit(999);

    AddLocalClient(c, 999, kStudioB, 102, "Studio B");
    tagSipClientOptions& sip = *c.ClientOptions().Sip(999);
    SetNarrowField(sip.targetUserName, "bob");
    SetNarrowField(sip.targetPrimaryHost, "pbx.example.org");
    sip.sipServerAddress = 0x0302010A;  // 10.1.2.3, port left 0

    // A negative result means the label was not created. The assertion then ends SetUp, and the
    // test body does not run on a half-filled configuration.
    ASSERT_GE(c.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 0, kProducers), 0);
    c.SetSelectorNames(kProducers, kSelectorNameMain, "Producers");
    c.SetLabelFlagB(kProducers, kAppendDescriptionToMemberSelectorName, true);

    ASSERT_GE(c.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, 1, kGroup), 0);
    // The members are set in descending order on purpose of no consequence: a bit set keeps no
    // order of insertion.
    c.Memberships().FixedGroup(1)->SetBit(999);
    c.Memberships().FixedGroup(1)->SetBit(3);
    c.SetLatchDisable(kGroup, true);

    ASSERT_GE(c.CreateLabelWithId(kSystemRts, 2, 2, 5, kRtsIfb), 0);
    c.SetExternalNameLong(kRtsIfb, "IFB 5");
    c.SetSelectorAssignmentRestriction(kRtsIfb, 0, true);
    c.SetSelectorAssignmentRestriction(kRtsIfb, 3, true);  // remote restrictions: local labels only

    ASSERT_GE(c.CreateLabelWithId(kSystemLocal, 0, kKindRoute, 4, kRoute), 0);
    c.SetSelectorNames(kRoute, kSelectorNameMain, "Route 4");
    ASSERT_GE(c.CreateLabelWithId(kSystemDelec, 1, 3, 7, kDelecKey), 0);
    c.SetSelectorTextColors(kDelecKey, 0xFF00FF00, 0);
    // The references were constructed with the fixture, before SetUp put anything in the
    // configuration, so this must stay after the last change to the labels and login names.
    m_references.Refresh();  // the login names set above
  }

  // Renders one label's section to text. A writer that returns false fails the test here, though
  // the text gathered so far is still returned.
  std::string LabelSection(int label) {
    return RenderText([&](IConfigurationSink& s) { EXPECT_TRUE(m_labels.WriteLabelSection(s, label, true)); });
  }

  // Declaration order matters: the configuration takes its paths from the folder, and the writers
  // and references take the configuration. Members are destroyed in reverse, so the folder
  // outlives what was built on it.
  test::CTempFolder m_folder;
  CConfigurationDataFile m_config{m_folder.Path(), m_folder / "SystemConfiguration.txt"};
  CSystemSectionsWriter m_system{m_config};
  CLabelReferences m_references{m_config};
  CLabelSectionWriter m_labels{m_config, m_references};
};

}  // namespace orun::test
