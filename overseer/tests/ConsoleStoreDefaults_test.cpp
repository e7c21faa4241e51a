// The console store's records as Initialize leaves them, byte for byte,
// against images written from the configuration's documented defaults.
#include <gtest/gtest.h>

#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun {
namespace {

using test::CByteImage;

// Every call names a byte offset and a value, not a record member, so a field that moves or
// changes its width shows up as a difference.
CByteImage ExpectedSystemOptions() {
  CByteImage o(400);
  o.U16(0, 1000).U16(2, 32000).U16(12, 1000).U8(24, 0).U16(27, 5060).U16(82, 1001).U16(100, 27415);
  o.U16(116, 1002).U16(137, 27415).U16(143, 8090).U8(156, 0x09).U16(173, 24).U8(175, 5);
  // Six 16-bit values in a row, at offsets 224, 226 and so on up to 234.
  for (int n = 0; n < 6; ++n) o.U16(224 + 2 * n, 6551);
  return o;
}

CByteImage ExpectedAudioDefault() {
  CByteImage a(50);
  a.U8(0, 1).U16(2, 32000).U16(6, 1000).U8(8, 2).U16(10, 360).U8(13, 1).U8(14, 1).U8(19, 1);
  a.U16(20, 20).U16(22, 200).U16(26, 100).U16(30, 20);
  return a;
}

// FirstDifference is given no record length, so the storage behind the record must be at least as
// long as this image: 550 bytes, although the store reports a size of 250 for it.
CByteImage ExpectedPanelDefault() {
  CByteImage p(550);
  p.U8(1, 100).U8(2, 0x11).U8(6, 0x24).U16(8, 120).U16(10, 600).U16(22, 100).U16(26, 3500);
  return p;
}

CByteImage ExpectedSipDefault() {
  CByteImage s(550);
  s.U8(7, '*').U8(8, 0x11).U8(9, 0x22).U8(10, 0x03).U16(43, 100).U16(133, 300).U8(139, 1).U8(140, 121);
  return s;
}

CByteImage ExpectedUserInterface() {
  CByteImage u(200);
  u.U32(0, 0xFF400000).U32(4, 0xFF400000).U16(12, 4).U16(14, 4).U32(16, 0xFF000000);
  u.U32(24, 0xFF000000).U32(28, 0xFFFFFFFF).U32(32, 0xFFAAAAAA);
  return u;
}

TEST(ConsoleStoreDefaults, EveryDefaultRecordHoldsTheDocumentedBytes) {
  auto store = test::NewStore();
  std::size_t size = 0;
  // Each call overwrites size, so it is checked before the next one. The returned pointers are
  // used further down and must stay valid across these calls.
  const tagClientOptions* panel = store->GetClientOptionsRecord(kDefaultRecord, size);
  EXPECT_EQ(size, 250u);
  const tagClientOptions* sip = store->GetClientOptionsRecord(kSipDefaultOptions, size);
  EXPECT_EQ(size, 550u);
  const tagAudioSettings* audio = store->GetAudioSettingsRecord(kDefaultRecord, size);
  EXPECT_EQ(size, 50u);
  struct Case {
    const char* record;
    CByteImage expected;
    const void* actual;
  } cases[] = {
      {"system options", ExpectedSystemOptions(), &store->SystemOptions()},
      {"audio default", ExpectedAudioDefault(), audio},
      {"panel options default", ExpectedPanelDefault(), panel},
      {"SIP options default", ExpectedSipDefault(), sip},
      {"user interface settings", ExpectedUserInterface(), &store->UserInterfaceSettings()},
  };
  // A result of -1 means that image and record agree; the record's name tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(c.expected.FirstDifference(c.actual), -1) << c.record;

  const tagSelectorAssignments* block = store->GetSelectorBlock(kDefaultRecord, size);
  EXPECT_EQ(size, 28u);
  // The block is 28 bytes long, so the 10 at offset 26 fills its last two.
  EXPECT_EQ(CByteImage(28).U16(2, 0xFFFF).U16(26, 10).FirstDifference(block), -1);

  // Index -1 is the master's login. It is there from the start but is not counted, so the count
  // below is still 0.
  const tagClientCredentials* master = store->GetClientCredentials(-1);
  EXPECT_EQ(master->index, -1);
  EXPECT_EQ(WideFieldToUtf8(master->loginName), "admin");
  EXPECT_EQ(WideFieldToUtf8(master->loginPassword), "");
  EXPECT_EQ(store->GetCredentialsCount(), 0);
  // An unused slot already carries its own index.
  EXPECT_EQ(store->GetClientCredentials(7)->index, 7);
  EXPECT_EQ(store->RecordCount(), 0);
  EXPECT_EQ(store->NextLabelId(), 10000);
  EXPECT_EQ(store->SystemListCount(), 0);
}

TEST(ConsoleStoreDefaults, InitializeTakesBackWhatALoginFilled) {
  auto store = test::NewStore();
  // Differs from the defaults at offset 0, 2000 in place of 1000, so the comparison after
  // Initialize can only pass if the options were really written again.
  const CByteImage options = CByteImage(400).U16(0, 2000);
  ASSERT_TRUE(store->SetSystemOptions(options.data(), options.size()));
  store->SetUserInterfaceColor(3, 0xFF123456);
  store->SetVoiceActivityDetectionTime(kDefaultRecord, 300);
  // An assertion, because the zero counts below would prove nothing if no label had been added.
  ASSERT_NE(store->AddLocalLabel(kKindClient), kNoLabel);
  // Runs on a store already in use, so it must overwrite and empty what is there and not rely on
  // fresh memory.
  store->Initialize();
  EXPECT_EQ(ExpectedSystemOptions().FirstDifference(&store->SystemOptions()), -1);
  EXPECT_EQ(ExpectedUserInterface().FirstDifference(&store->UserInterfaceSettings()), -1);
  std::size_t size = 0;
  EXPECT_EQ(ExpectedPanelDefault().FirstDifference(store->GetClientOptionsRecord(kDefaultRecord, size)), -1);
  EXPECT_EQ(store->RecordCount(), 0);
  EXPECT_EQ(store->LocalKindCount(kKindClient), 0);

  // At the end of the run not even the master's login stays.
  store->Destroy();
  // The master's record can still be asked for after Destroy, but the "admin" that Initialize sets
  // is gone.
  EXPECT_EQ(WideFieldToUtf8(store->GetClientCredentials(-1)->loginName), "");
}

}  // namespace
}  // namespace orun
