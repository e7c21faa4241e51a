// Remote alphas, as the Trunk Master sends them, become labels 1 s after the
// last change: created, renamed, restricted and deleted.
#include "server/links/CTelexAlphasImport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/CTelexConnectionHandler.h"
#include "server/links/CTelexReceiver.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RemoteAlpha(int index, std::uint8_t restrictions, const char* four, const char16_t* unicode) {
  Bytes r{static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), restrictions};
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(four[i]));
  r.insert(r.end(), 14, ' ');  // 6- and 8-character alphas
  for (int i = 0; i < 8; ++i) {
    r.push_back(static_cast<std::uint8_t>(unicode[i] >> 8));
    r.push_back(static_cast<std::uint8_t>(unicode[i]));
  }
  return r;
}

class TelexAlphasImport : public ::testing::Test {
 protected:
  void SetUp() override { TelexAlphas().Reset(); }
  void TearDown() override { TelexAlphas().Reset(); }
  void Receive(const Bytes& m) { receiver.Dispatch(m.data(), static_cast<std::uint32_t>(m.size())); }
  void SendAlphas(std::initializer_list<Bytes> records) {
    Bytes m{0x1D, 0x02, 0x01, 0x01};  // matrix 1, party lines, store
    for (const Bytes& r : records) m.insert(m.end(), r.begin(), r.end());
    Receive(m);
  }
  int Label(int index) { return config.GetLabelId(kSystemRts, 1, 1, index); }
  // The thread sleeps until MsUntilDue says, so it must name the import's second.
  bool ImportAfterOneSecond() {
    if (import.ImportAlphas(config) || import.MsUntilDue() != 1000) return false;  // never at once
    clock.AdvanceMs(999);
    if (import.ImportAlphas(config) || import.MsUntilDue() != 1) return false;
    clock.AdvanceMs(1);
    return import.MsUntilDue() == 0 && import.ImportAlphas(config) && import.MsUntilDue() == UINT64_MAX;
  }

  CConfigurationData config{std::string()};
  CManualClock clock;
  CTelexAlphasImport import{TelexAlphas(), clock};
  TelexLinkServices services;
  CTelexConnectionHandler link{0, services};
  CTelexReceiver receiver{link};
};

TEST_F(TelexAlphasImport, AlphasBecomeLabelsThatFollowRenamesAndDeletions) {
  Receive({0x01, 0x02, 'E', 'A', 'S', 'T'});
  Receive({0x14, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00});  // two party lines on matrix 1
  SendAlphas({RemoteAlpha(0, 0x04, "PL A", u"Party A "), RemoteAlpha(1, 0x02, "PL B", u"Party B ")});
  ASSERT_TRUE(ImportAfterOneSecond());
  EXPECT_EQ(config.GetSystemName(kSystemRts, 1), "EAST");
  ASSERT_GE(Label(0), 10000);
  EXPECT_EQ(config.GetExternalNameLong(Label(0), false), "Party A");
  EXPECT_EQ(config.GetExternalNameShort(Label(0), false), "PL A");
  bool restricted0 = false, restricted1 = false;
  config.GetSelectorAssignmentRestriction(Label(0), 0, restricted0);
  config.GetSelectorAssignmentRestriction(Label(0), 1, restricted1);
  EXPECT_TRUE(restricted0);  // stored bit 1 (record bit 2)
  EXPECT_FALSE(restricted1);

  // Renamed, with long names ignored; the other deleted.
  config.System().Options().flags |= kIgnore8CharacterUnicodeAlphas;
  SendAlphas({RemoteAlpha(0, 0x00, "PLA2", u"Party A2")});
  Receive({0x02, 0x02, 0x01, 0x02, 0x00, 0x01});
  const int first = Label(0);
  ASSERT_TRUE(ImportAfterOneSecond());
  EXPECT_EQ(Label(0), first);
  EXPECT_EQ(config.GetExternalNameLong(first, false), "");
  EXPECT_EQ(config.GetExternalNameShort(first, false), "PLA2");
  EXPECT_LT(Label(1), 0);
  EXPECT_FALSE(import.ImportAlphas(config));  // nothing new
}

// A matrix the Trunk Master leaves unnamed loses its entry in the system
// list: emptied (category and index 255, no name), marked for the consoles
// and saved; a system named later takes the emptied record.
TEST_F(TelexAlphasImport, AnUnnamedMatrixHasItsSystemEntryEmptied) {
  Receive({0x01, 0x01, 'W', 'E', 'S', 'T', 0x02, 'E', 'A', 'S', 'T'});
  ASSERT_TRUE(ImportAfterOneSecond());
  ASSERT_EQ(config.GetSystemName(kSystemRts, 1), "EAST");
  const int count = config.SystemListCount();
  ASSERT_TRUE(config.ChangeTracker().StartObserver(kObserverFirstAdministration));
  (void)config.ChangeTracker().SaveSchedule().TakePendingSave();

  Receive({0x01, 0x02, ' ', ' ', ' ', ' '});  // matrix 1 (wire 2) now without a name
  ASSERT_TRUE(ImportAfterOneSecond());
  EXPECT_EQ(config.GetSystemName(kSystemRts, 1), "");
  EXPECT_EQ(config.GetSystemName(kSystemRts, 0), "WEST") << "a named matrix keeps its entry";
  ASSERT_EQ(config.SystemListCount(), count);
  int emptied = 0;
  for (int i = 0; i < count; ++i) {
    const tagSystemListItem& record = config.SystemListRecords()[i];
    if (record.category == 255 && record.index == 255 && record.name[0] == 0) ++emptied;
  }
  EXPECT_EQ(emptied, 1);
  EXPECT_TRUE(config.ChangeTracker().Test(kObserverFirstAdministration, ChangeItem::SystemList, 0));
  EXPECT_TRUE(config.ChangeTracker().SaveSchedule().IsSavePending());

  Receive({0x01, 0x03, 'N', 'O', 'R', 'D'});  // matrix 2 (wire 3) named
  ASSERT_TRUE(ImportAfterOneSecond());
  EXPECT_EQ(config.GetSystemName(kSystemRts, 2), "NORD");
  EXPECT_EQ(config.SystemListCount(), count) << "the emptied record is taken again";
}

}  // namespace
}  // namespace orun
