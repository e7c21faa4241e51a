// This server's alphas as the Trunk Master receives them, from its labels.
#include "server/links/TelexLocalAlphas.h"

#include <gtest/gtest.h>

#include "server/config/CConfigurationData.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/tests/RecordingSender.h"

namespace orun {
namespace {

TEST(TelexLocalAlphas, NamesAreUpperCasedPaddedAndNarrowedToLatin1) {
  CConfigurationData config{std::string()};
  const int alice = config.AllocateLabel(kSystemLocal, 0, kKindClient, 7);
  ASSERT_TRUE(config.SetExternalNameLong(alice, "Zoë→x"));
  ASSERT_TRUE(config.SetExternalNameShort(alice, "zo"));
  ASSERT_TRUE(config.SetSelectorAssignmentRestriction(alice, 2, true));
  const int partyLine = config.AllocateLabel(kSystemLocal, 0, kKindPartyLine, 3);
  ASSERT_TRUE(config.SetExternalNameLong(partyLine, "Stage"));
  const int remote = config.AllocateLabel(kSystemRts, 1, 0, 3);

  CTelexAlphas& store = TelexAlphas();
  store.Reset();
  UpdateAllLocalAlphas(config, store);
  // Only this server's labels have a place in its own matrix slot, so a remote one is refused.
  EXPECT_FALSE(UpdateLocalAlpha(config, store, remote));
  const tagMatrixAlphas& m = store.Matrix(kOwnMatrixSlot);
  // The ë keeps its case and the arrow survives in the Unicode alpha. In the Latin-1 one below, ë
  // becomes the single byte 0xEB and the arrow, which has no Latin-1 code, a question mark.
  EXPECT_EQ(std::u16string(m.alpha8U[0][7], 8), u"ZOë→X   ");
  EXPECT_EQ(std::string(m.alpha8[0][7], 8), "ZO\xEB?X   ");
  EXPECT_EQ(std::string(m.alpha4[0][7], 4), "ZO  ");
  EXPECT_EQ(std::string(m.alpha6[0][7], 6), "ZO    ");
  EXPECT_EQ(m.restrictions[0][7], 2);
  EXPECT_EQ(std::u16string(m.alpha8U[1][3], 8), u"STAGE   ");
  // The party line has no short name, and its long name is not used in its place: the field stays
  // blank.
  EXPECT_EQ(std::string(m.alpha4[1][3], 4), "    ");
  EXPECT_EQ(std::u16string(store.Matrix(0).alpha8U[0][3], 8), u"        ");  // remote matrices untouched
  store.Reset();
}

TEST(TelexLocalAlphas, ChangedLocalLabelsAreSentOneRecordEach) {
  CConfigurationData config{std::string()};
  const int bob = config.AllocateLabel(kSystemLocal, 0, kKindClient, 12);
  const int remote = config.AllocateLabel(kSystemRts, 1, 0, 3);
  // Observing starts once both labels exist and before they are renamed, so the two renames are
  // what there is to report.
  ASSERT_TRUE(config.ChangeTracker().StartObserver(kObserverTelexTrunking));
  ASSERT_TRUE(config.SetExternalNameLong(bob, "Bob"));
  ASSERT_TRUE(config.SetExternalNameLong(remote, "Far"));
  CTelexAlphas& store = TelexAlphas();
  store.Reset();
  test::CRecordingSender sender;
  SendChangedLocalAlphas(config, store, sender);
  SendChangedLocalAlphas(config, store, sender);  // nothing changed since
  // One record for type 0, function 12. The remote label's change is passed over, and the second
  // call adds nothing because the first used up the changes.
  EXPECT_EQ(sender.sent, std::vector<std::string>{"alphas 0 12 1"});
  EXPECT_EQ(std::u16string(store.Matrix(kOwnMatrixSlot).alpha8U[0][12], 8), u"BOB     ");
  config.ChangeTracker().StopObserver(kObserverTelexTrunking);
  store.Reset();
}

}  // namespace
}  // namespace orun
