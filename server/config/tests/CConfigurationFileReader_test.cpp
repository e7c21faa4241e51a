// Reading SystemConfiguration.txt: write -> read -> write round trips, the
// older layouts, other encodings and line ends, and damaged files.
#include <gtest/gtest.h>
#include <dirent.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "common/records/ClientTypes.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/config/ConfigurationTextSize.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "server/config/tests/ConfigurationReaderFixture.h"
#include "server/config/tests/LargeConfiguration.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/PackedValue.h"

namespace orun {
namespace {

// These are label ids, the key for the label calls. The client number after each is a separate
// key, the index into the per-client tables, so kPanel goes with GetLabelRecord while 3 goes with
// Credentials().Get.
constexpr int kPanel = 10005;      // panel, client 3
constexpr int kSip = 10999;        // SIP softphone, client 999
constexpr int kPortlink = 10006;   // four-wire interface, client 4
constexpr int kEmptied = 10007;    // panel with an emptied list, client 5
constexpr int kTwin = 10008;       // panel with the panel's login name, client 6
constexpr int kPartyLine = 10010;  // party line 0
constexpr int kGroup = 10020;      // fixed group 1
constexpr int kRtsIfb = 10030;     // RTS system 2, IFB 5
constexpr int kDelecKey = 10050;   // Delec system 1, channel 3, key 7

using test::ConfigurationReader;
using test::Utf16File;

// One label of every kind, with every kind of line the file has.
void BuildSmallConfiguration(CConfigurationData& c) {
  // Addresses are held with the first octet in the lowest byte: 0x0200000A starts with 10 and ends
  // with 2. The values here differ from one another, so a field written under another field's key
  // shows up after a reload.
  tagSystemOptions& o = c.System().Options();
  o.primaryServerAddress = 0x0A01A8C0;
  o.secondaryServerAddress = 0x0B01A8C0;
  o.secondaryServerDataPort = 1100;
  // The array counts from 0 and the keys in the file from 1, so slot 1 belongs to the keys that
  // end in _2. Slot 0 is left alone.
  o.delecOratisAddress[1] = 0x0200000A;
  o.delecOratisPort[1] = 6000;
  o.failoverAutomaticFailbackType = kFailbackFixed;
  o.failoverAutomaticFailbackHours = 3;
  o.batteryMessages = 0x22;
  o.rtpAudioPortBase = 20000;
  c.System().SetSipDomainName("example.org");
  c.SetSystemName(kSystemRts, 2, "RTS Main");
  c.SetSystemName(kSystemLocal, 0, "Here");
  c.SetSystemName(kSystemDelec, 1, "Delec One");

  // The arguments are client index, label id, client type and login name. Type 10 is a panel and
  // 102 a SIP softphone. Index 999 is the highest one the reader accepts, so the last slot of the
  // per-client tables is used too.
  test::AddLocalClient(c, 3, kPanel, 10, "studioa");
  test::AddLocalClient(c, 999, kSip, 102, "sip999");
  test::AddLocalClient(c, 4, kPortlink, 50, "fourwire");
  test::AddLocalClient(c, 5, kEmptied, 10, "");
  test::AddLocalClient(c, 6, kTwin, 10, "studioa");  // same login name: kept as _client.6_
  c.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 0, kPartyLine);
  c.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, 1, kGroup);
  c.CreateLabelWithId(kSystemRts, 2, 2, 5, kRtsIfb);
  c.CreateLabelWithId(kSystemDelec, 1, 3, 7, kDelecKey);
  c.SetSelectorNames(kPartyLine, kSelectorNameMain, "Producers");
  c.SetExternalNameLong(kRtsIfb, "IFB 5");
  c.SetLatchDisable(kGroup, true);

  // The default list names labels whose sections come later in the file.
  test::AddSelector(c, kDefaultRecord, kNoLabel, kLayoutSpacer);
  // Selector entries store label ids as 16-bit numbers, hence the casts here and below. The ids
  // used in this test all fit.
  test::AddSelector(c, kDefaultRecord, static_cast<std::int16_t>(kPartyLine), kSelectorListen, kEntryLatchDisable);
  test::AddSelector(c, kDefaultRecord, static_cast<std::int16_t>(kRtsIfb), kSelectorTalk);
  // This copy has to come after the three default entries are added. Made earlier, client 4 would
  // hold an older list that no longer equals the default one.
  c.SelectorAssignments().Copy(4, kDefaultRecord);    // non-panel client whose list is the default
  // Zero entries is a different state from having the default list. The text has to tell the two
  // apart, or client 5 would come back with the three default entries.
  c.SelectorAssignments().Get(5)->selectorCount = 0;  // an emptied panel

  c.SetDescription(kPanel, "Studio A desk");
  c.SetSelectorNames(kPanel, kSelectorNameMain, "Studio A");
  SetWideField(c.Credentials().Get(3)->loginPassword, "pw");
  c.SetLastConnectTime(3, CalendarTimeFromLocal(LocalTime{2016, 10, 23, 14, 5}));
  c.SetLabelLink(kPanel, LabelLink::AudioSettingsTemplate, static_cast<std::int16_t>(kSip));
  c.AudioSettings().Get(3)->codec = 10;
  c.AudioSettings().Get(3)->rtpAudioPort = 20004;
  c.ClientOptions().SetButtonEnable(3, kDialPadButton, true);
  c.ClientOptions().SetGeoMappingLatitude(3, 47.5);
  // The count is set to zero first, so the three entries added next are the whole list whatever
  // the client was set up with. The round-trip test relies on that count of 3.
  tagSelectorAssignments& panel = *c.SelectorAssignments().Get(3);
  panel.selectorCount = 0;
  // Every option at once: the line carries its reference and six options.
  test::AddSelector(c, 3, static_cast<std::int16_t>(kSip), kSelectorTalk, 0x1F, 0x131);
  test::AddSelector(c, 3, kNoLabel, kLayoutRowBreak);
  test::AddSelector(c, 3, static_cast<std::int16_t>(kPartyLine), kSelectorTalkListen, kEntryAlwaysOnInvisible);
  panel.splitScreenPosition = 2;
  // The gain belongs to kSip, which is in this client's own list. A gain is kept for labels that
  // the client's list names, so the list and the gains must be changed together.
  tagSelectorVolumeGains& gains = *c.GetSelectorVolumeGainsRecord(3);
  gains.count = 1;
  gains.entries[0] = {static_cast<std::int16_t>(kSip), -3};
  // Gains of a client whose list is the default one.
  tagSelectorVolumeGains& portGains = *c.GetSelectorVolumeGainsRecord(4);
  portGains.count = 1;
  portGains.entries[0] = {static_cast<std::int16_t>(kPartyLine), 2};
  // Bits in the listen sets and in the fixed group are client indexes, not label ids. Bit 999
  // tests the top end of the set, bit 3 an ordinary place.
  c.Memberships().Listen(ListenSet::Forced, 3)->SetBit(999);
  c.Memberships().Listen(ListenSet::Nearby, 999)->SetBit(3);
  c.Memberships().FixedGroup(1)->SetBit(3);
  c.Memberships().FixedGroup(1)->SetBit(999);

  // Client 999 is of the SIP type, so its options record is reached through the SIP layout. Using
  // this view on a panel's record would read the same bytes with another meaning.
  tagSipClientOptions& sip = *c.ClientOptions().Sip(999);
  SetNarrowField(sip.targetUserName, "alice");
  sip.sipServerAddress = 0x0100000A;
  sip.flags |= kSipUseSdpForRtpDestination;
  c.SelectorAssignments().Get(999)->activationEvent = kOnOtherClientDisconnect;
  // The activation label names another client's label, so the reader must resolve a reference to a
  // different section here as well as in the selector lists.
  c.SelectorAssignments().Get(999)->activationLabel = static_cast<std::int16_t>(kPanel);
}

TEST_F(ConfigurationReader, SmallConfigurationRoundTripsByteForByte) {
  auto config = Make();
  BuildSmallConfiguration(*config);
  ExpectRoundTrip(*config);

  // The round trip leaves its last written file at m_path. Reading those bytes once more gives a
  // configuration built from text alone, and the checks below look at what equal bytes can't
  // prove: a loss that is the same in both writes.
  auto back = ReadBytes(ReadWholeFile(m_path).value());
  // What the text alone could lose.
  EXPECT_EQ(back->SelectorAssignments().Default().selectorCount, 3) << "defaults naming later labels survive";
  EXPECT_EQ(back->SelectorAssignments().Get(3)->selectorCount, 3);
  tagSelectorAssignment first;
  // EXPECT_EQ takes its arguments by reference, so the entry is copied into an aligned local first
  // instead of binding to fields inside the block.
  std::memcpy(&first, static_cast<const void*>(&back->SelectorAssignments().Get(3)->entries[0]), sizeof first);
  // 0x1F sets five flag bits, and with the hot key they make the six options of that line. A
  // reader that stopped early would lose the last of them.
  EXPECT_EQ(first.flags, 0x1F) << "a selector line with every option is read whole";
  EXPECT_EQ(first.hotkey, 0x131);
  EXPECT_EQ(back->SelectorAssignments().Get(4)->selectorCount, 3) << "a non-panel client keeps the default list";
  EXPECT_EQ(back->SelectorAssignments().Get(5)->selectorCount, 0) << "an emptied panel stays empty";
  EXPECT_EQ(back->GetSelectorVolumeGainsRecord(4)->count, 1) << "gains of a default list are kept";
  EXPECT_NE(back->GetLabelRecord(kTwin), nullptr) << "a second client with a taken login name is kept";
  EXPECT_EQ(WideFieldToUtf8(back->Credentials().Get(6)->loginName), "studioa");
  // The five are clients 3, 4, 5, 6 and 999. A second client dropped for its repeated login name
  // would make this 4.
  EXPECT_EQ(back->LocalKindCount(kKindClient), 5);
  EXPECT_EQ(back->LocalKindCount(kKindPartyLine), 1);
  EXPECT_EQ(back->LocalKindCount(kKindFixedGroup), 1);
  EXPECT_EQ(back->FileVersion(), 5);
  // The very first save found no file in place, so there was nothing to archive then.
  EXPECT_EQ(ArchiveCopies(), 1) << "only the save after the read kept a copy: reading a current file writes nothing";
}

// What a selector list holds besides its entries: the header of a client
// whose entries equal the default list's, and each entry's receive step.
TEST_F(ConfigurationReader, SelectorHeadersAndReceiveStepsSurviveASaveAndReload) {
  auto config = Make();
  BuildSmallConfiguration(*config);
  const tagSelectorAssignments& defaults = config->SelectorAssignments().Default();
  // Each row changes one header field on one client and leaves its entries equal to the default
  // list. If the writer compared entries only, it would take such a client for one with the
  // default list and lose the edit.
  struct Row {
    int client;
    void (*edit)(tagSelectorAssignments&);
  };
  const Row rows[] = {
      {3, [](tagSelectorAssignments& b) { b.selectorsPerRow = 8; }},
      {5, [](tagSelectorAssignments& b) { b.flags |= kDefaultSelectorAssignmentsToLatchDisable; }},
      {6, [](tagSelectorAssignments& b) { b.splitScreenPosition = 2; }},
  };
  for (const Row& row : rows) {
    // The copy comes before the edit, because copying afterwards would overwrite the changed
    // header. It also refills client 5, which the small configuration leaves empty.
    config->SelectorAssignments().Copy(row.client, kDefaultRecord);
    // Client 3 still has a gain for kSip, and the default list just copied doesn't name kSip. Left
    // in place, that gain would refer to a label outside the list.
    config->ClearSelectorVolumeGains(row.client);  // gains only of labels in the list
    row.edit(*config->SelectorAssignments().Get(row.client));
  }
  // Client 4 covers the other case: its header stays as it was, and two of its entries differ from
  // the default list in their receive step alone. Entry 0 keeps step 0, to show that steps don't
  // move to a neighbour.
  tagSelectorAssignments& portlink = *config->SelectorAssignments().Get(4);
  portlink.entries[1].SetRxGainStep(-3);
  portlink.entries[2].SetRxGainStep(7);

  const std::string written = Written(*config);
  // The two bytes skipped are the UTF-16 byte-order mark. The text searched for ends in a line
  // break, so this also checks that the step is the last option on its line.
  EXPECT_NE(Utf16ToUtf8(LeBytesToUtf16(written.substr(2))).find(", AUDIO_RX_LEVEL_GAIN_STEP=-3\r\n"),
            std::string::npos);
  auto back = ReadBytes(written);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.client);
    const tagSelectorAssignments& expected = *config->SelectorAssignments().Get(row.client);
    const tagSelectorAssignments& read = *back->SelectorAssignments().Get(row.client);
    EXPECT_EQ(read.selectorCount, defaults.selectorCount);
    EXPECT_EQ(read.selectorsPerRow, expected.selectorsPerRow);
    // The mask limits the comparison to the one flag that the row for client 5 sets. For the other
    // two clients it checks that the flag didn't spread to them.
    EXPECT_EQ(read.flags & kDefaultSelectorAssignmentsToLatchDisable,
              expected.flags & kDefaultSelectorAssignmentsToLatchDisable);
    EXPECT_EQ(read.splitScreenPosition, expected.splitScreenPosition);
  }
  const tagSelectorAssignments& readPortlink = *back->SelectorAssignments().Get(4);
  EXPECT_EQ(readPortlink.entries[0].GetRxGainStep(), 0);
  EXPECT_EQ(readPortlink.entries[1].GetRxGainStep(), -3);
  EXPECT_EQ(readPortlink.entries[2].GetRxGainStep(), 7);
  const std::string again = Written(*back);
  // The strings are compared with == inside EXPECT_TRUE so that a failure prints the decoded text
  // and not two long runs of UTF-16 bytes.
  EXPECT_TRUE(again == written) << Utf16ToUtf8(LeBytesToUtf16(again.substr(2)));
}

TEST_F(ConfigurationReader, TheLocalNameFromRtsSystem31IsWrittenOnce) {
  // One section for index 31 gives two names: that of RTS slot 31 and, as no other section names
  // it, that of the local system. Writing both would produce two sections called [~Main~], and the
  // reader skips a second section with the same name.
  auto config = ReadBytes(Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n"
                                    "[~Main~]\r\nSYSTEM_TYPE = TELEX\r\nSYSTEM_INDEX = 31\r\nSYSTEM_NAME = \"Main\"\r\n"));
  ASSERT_EQ(config->GetSystemName(kSystemLocal, 0), "Main");
  const auto sectionsOf = [](const std::string& file) {
    const std::string text = Utf16ToUtf8(LeBytesToUtf16(file.substr(2)));
    int sections = 0;
    // The search starts again one character after each hit, so it moves on and ends at npos. The
    // count is 0 if the section isn't there at all.
    for (std::size_t at = text.find("[~Main~]"); at != std::string::npos; at = text.find("[~Main~]", at + 1)) ++sections;
    return sections;
  };
  const std::string written = Written(*config);
  EXPECT_EQ(sectionsOf(written), 1);
  auto back = ReadBytes(written);
  EXPECT_EQ(back->GetSystemName(kSystemLocal, 0), "Main");
  EXPECT_EQ(back->GetSystemName(kSystemRts, 31), "Main");

  // A local name of its own is still written beside slot 31's, and wins.
  back->SetSystemName(kSystemLocal, 0, "Here");
  auto renamed = ReadBytes(Written(*back));
  EXPECT_EQ(renamed->GetSystemName(kSystemLocal, 0), "Here");
}

TEST_F(ConfigurationReader, DefaultsRoundTripAndAnEmptyFileBecomesTheDefaultsFile) {
  auto defaults = Make();
  ExpectRoundTrip(*defaults);
  const std::string expected = Written(*defaults);
  // Neither input has a version line, so both are read by the rules of version 0 and upgraded at
  // once. That is why the check looks at the file on disk, without any save by the test.
  for (const std::string& bytes : {std::string(), Utf16File("[EOF]\r\n")}) {
    auto config = ReadBytes(bytes);
    EXPECT_EQ(ReadWholeFile(m_path).value(), expected) << "rewritten as the current layout at once";
  }
  EXPECT_EQ(ArchiveCopies(), 1 + 2) << "the round trip's save, then each old file before it was replaced";
}

TEST_F(ConfigurationReader, Utf8AndLineFeedsReadLikeTheWrittenFile) {
  auto config = Make();
  BuildSmallConfiguration(*config);
  const std::string written = Written(*config);
  // The text is decoded without its mark, so the plain variant below starts directly with the
  // first section and the reader has to recognise UTF-8 from the bytes alone.
  std::string utf8 = Utf16ToUtf8(LeBytesToUtf16(written.substr(2)));
  std::string lf;
  for (const char c : utf8) {
    if (c != '\r') lf += c;
  }
  // The four inputs are UTF-8 with and without a mark, each with both kinds of line end. The next
  // save turns each of them into the same UTF-16 file with CR LF, so one expected string serves
  // them all.
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, lf, "\xEF\xBB\xBF" + lf}) {
    auto back = ReadBytes(bytes);
    EXPECT_EQ(Written(*back), written);
  }
}

TEST_F(ConfigurationReader, SecondSectionWithOneNameIsSkippedAndUnknownLinesAreIgnored) {
  // The capture has to be in place before the read, because the warnings checked at the end are
  // logged while the file is read.
  test::CTraceCapture trace;
  auto config = ReadBytes(Utf16File(
      "junk before any section\r\n"
      "[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n"
      "[desk]\r\nLABEL_ID = 10001\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 0\r\nLABEL_TYPE = DSK_LINUX\r\n"
      "; a comment inside the section\r\nNO_SUCH_KEY = 1\r\nSELECTOR_NAME = \"First\"\r\n"
      "SELECTOR_TALK = _row.break_\r\nSELECTOR = nobody, LATCH_DISABLE\r\n"
      "[desk]\r\nLABEL_ID = 10002\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 1\r\nSELECTOR_NAME = \"Second\"\r\n"
      "[Misspelt]\r\nDESCRIPTION = \"nothing\"\r\n"
      "[EOF]\r\nanything after the end\r\n"));
  EXPECT_EQ(config->GetLabelText(10001, 0, false), "First");
  // The whole second [desk] section is passed over, not merged into the first. Its label id is
  // never created, and its selector name doesn't replace \"First\".
  EXPECT_EQ(config->GetLabelRecord(10002), nullptr);
  EXPECT_EQ(config->RecordCount(), 1);
  const tagSelectorAssignments& block = *config->SelectorAssignments().Get(0);
  EXPECT_EQ(block.selectorCount, 1) << "the line naming no label is dropped";
  // The line's key was SELECTOR_TALK, yet the entry is a row break with no label. The layout word
  // in the value decides the type here, not the key.
  EXPECT_EQ(block.entries[0].labelId, kNoLabel);
  EXPECT_EQ(block.entries[0].type, kLayoutRowBreak);
  EXPECT_NE(trace.All().find("a second section [desk] is skipped"), std::string::npos);
  EXPECT_NE(trace.All().find("[Misspelt] is no known section"), std::string::npos);
  EXPECT_NE(trace.All().find("\"nobody\" names no label"), std::string::npos);
}

TEST_F(ConfigurationReader, OlderLayoutsAreReadAndRewrittenAfterTheyWereArchived) {
  // In version 1 the clients are lines of one list: section name, login name, password, display
  // name, one more text and the type. A quoted single space stands for an empty text, and details
  // follow in a section with the client's name. Nothing in this layout carries label ids or
  // indexes.
  const std::string v1 =
      "[FileInfo]\r\nFILE_VERSION = 1\r\n"
      "[System]\r\nIP_ADDRESS = 10.0.0.5\r\nIP_PORT_FOR_DATA = 1200\r\nAUDIO_CODEC = 7\r\n"
      "AUDIO_TIME_SLICE_PER_PACKET_IN_MS = 60\r\n"
      "[ClientList]\r\n"
      "Desk1 \"desk1\" \"pw1\" \"Desk One\" \" \" DESKSET\r\n"
      "Radio \"radio\" \" \" \"Radio\" \" \" TWO-WAY_RADIO_INTERFACE\r\n"
      "[PartyLines]\r\nPL1 \"Party\"\r\n"
      "[Groups]\r\nAll \"Everyone\"\r\n"
      "[Desk1]\r\nSELECTOR_TALK = PL1\r\nAUDIO_INPUT_LEVEL = 3\r\n"
      "[All]\r\nMEMBER = Desk1\r\nMEMBER = Radio\r\n"
      "[Radio]\r\nINTERFACE_TYPE = RADIO\r\n";
  test::CTraceCapture trace;
  auto config = ReadBytes(Utf16File(v1));
  const tagSystemOptions& o = config->System().Options();
  EXPECT_EQ(o.primaryServerDataPort, 1200);
  EXPECT_EQ(config->System().PrimaryServerAddressText(), "10.0.0.5");
  // The administrator's login is kept under index -1, beside those of the clients. The file names
  // none, so the default that belongs to its version applies.
  EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(-1)->loginName), "overseer") << "version 1's administrator";
  EXPECT_EQ(config->AudioSettings().Default().codec, 7) << "[System] is also the client defaults";
  // A packet of 60 ms gives 3 frames, which makes a frame 20 ms long.
  EXPECT_EQ(config->AudioSettings().Default().framesPerPacket, 3);
  // The reader makes up the label ids itself for such a file, so the test finds them by kind and
  // index. Indexes follow the order in the list: Desk1 gets 0 and Radio gets 1.
  const std::int16_t desk = config->GetLabelId(kSystemLocal, 0, kKindClient, 0);
  const std::int16_t radio = config->GetLabelId(kSystemLocal, 0, kKindClient, 1);
  ASSERT_NE(desk, kNoLabel);
  ASSERT_NE(radio, kNoLabel);
  EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(0)->loginName), "desk1");
  EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(1)->loginPassword), "");
  EXPECT_EQ(config->GetLabelText(desk, 0, false), "Desk One");
  EXPECT_EQ(config->ClientTypeOf(0), 10);
  EXPECT_EQ(config->ClientTypeOf(1), 52);
  EXPECT_EQ(config->AudioSettings().Get(0)->codec, 7) << "every client starts from the defaults";
  // The line in [Desk1] is applied on top of the defaults: the codec stays 7 from [System] while
  // the input level becomes 3. Applying the defaults last would wipe out the client's own value.
  EXPECT_EQ(config->AudioSettings().Get(0)->inputLevelGainStep, 3);
  const std::int16_t partyLine = config->GetLabelId(kSystemLocal, 0, kKindPartyLine, 0);
  ASSERT_NE(partyLine, kNoLabel);
  // The selector named PL1, a section name of the old file. It has to be resolved to the id that
  // the reader gave to that party line.
  EXPECT_EQ(config->SelectorAssignments().Get(0)->selectorCount, 1);
  EXPECT_EQ(config->SelectorAssignments().Get(0)->entries[0].labelId, partyLine);
  EXPECT_TRUE(config->Memberships().FixedGroup(0)->TestBit(0));
  EXPECT_TRUE(config->Memberships().FixedGroup(0)->TestBit(1));
  EXPECT_EQ(config->FileVersion(), 5);
  EXPECT_EQ(ArchiveCopies(), 1);
  EXPECT_NE(trace.All().find("Updated Configuration File \"" + m_path + "\" from version 1 to 5"), std::string::npos);

  // The rewritten file is of the current layout and reads back to itself.
  const std::string rewritten = ReadWholeFile(m_path).value();
  auto again = ReadBytes(rewritten);
  // The count stays at 1 because a file of the current version isn't rewritten when it is read.
  EXPECT_EQ(ArchiveCopies(), 1);
  EXPECT_EQ(Written(*again), rewritten);
}

// An old file's defaults section starts every client from the defaults of
// its own options layout, not the panel default for all.
TEST_F(ConfigurationReader, OldDefaultsGiveEachClientTheOptionsOfItsLayout) {
  // The three clients are of types with different options layouts and get indexes 0, 1 and 2 in
  // this order. The defaults section sets an audio value only, so the options below come purely
  // from the defaults of each type.
  const std::string v4 =
      "[FILE_INFORMATION]\r\nFILE_VERSION = 4\r\n"
      "[ClientList]\r\n"
      "Desk1 \"desk1\" \"pw1\" \"Desk One\" \" \" DESKSET\r\n"
      "Soft \"soft\" \" \" \"Soft\" \" \" SIP_SOFTPHONE\r\n"
      "Cam \"cam\" \" \" \"Cam\" \" \" RTSP_VIDEO_SOURCE\r\n"
      "[ORUN_CLIENT_DEFAULTS]\r\nAUDIO_CODEC = 9\r\n";
  auto config = ReadBytes(Utf16File(v4));
  const CClientOptionsTable& options = config->ClientOptions();
  ASSERT_EQ(config->ClientTypeOf(1), 102);
  ASSERT_EQ(config->ClientTypeOf(2), kRtspVideoSourceType);
  // The record has one size for all client types, so whole records can be compared byte by byte.
  // The panel and SIP clients must match the default of their own layout, and the video source
  // must be all zeros.
  EXPECT_EQ(std::memcmp(options.Get(0), &options.PanelDefault(), sizeof(tagClientOptions)), 0);
  EXPECT_EQ(std::memcmp(options.Get(1), &options.SipDefault(), sizeof(tagClientOptions)), 0);
  const tagClientOptions zero{};
  EXPECT_EQ(std::memcmp(options.Get(2), &zero, sizeof zero), 0);
  EXPECT_EQ(config->AudioSettings().Get(1)->codec, 9) << "the audio defaults still apply to every client";

  // The read has already upgraded the file, so this looks at what was saved then. A value that
  // can't be put into words would appear in it as INVALID.
  const std::string rewritten = Utf16ToUtf8(LeBytesToUtf16(ReadWholeFile(m_path).value().substr(2)));
  EXPECT_EQ(rewritten.find("INVALID"), std::string::npos) << rewritten;
}

TEST_F(ConfigurationReader, EachVersionReadsItsOwnSections) {
  // Each row uses the section and key names of its own version and a port number of its own, 1300
  // to 1303, so a right answer can't come from another row or from the default of 1000. In the
  // last row the expected codec 1 is the built-in default.
  const struct {
    const char* file;
    std::uint16_t dataPort;
    std::uint8_t defaultCodec;
    const char* administrator;
  } kRows[] = {
      // Version 0: no version line, oldest rules.
      {"[System]\r\nIP_PORT_FOR_DATA_TRANSPORT = 1300\r\nAUDIO_CODEC = 7\r\n", 1300, 7, "admin"},
      {"[FILE_INFORMATION]\r\nFILE_VERSION = 2\r\n[SystemSettings]\r\nIP_PORT_FOR_DATA = 1301\r\n"
       "[%ClientDefaults%]\r\nAUDIO_CODEC = 10\r\n", 1301, 10, "admin"},
      {"[FILE_INFORMATION]\r\nFILE_VERSION = 3\r\n[System]\r\nIP_PORT_FOR_PRIMARY_SERVER_DATA = 1302\r\n"
       "AUDIO_CODEC = 11\r\nSYSTEM_ADMINISTRATOR_LOGIN_NAME = \"boss\"\r\n", 1302, 11, "boss"},
      // From version 4 on "[System]" is a label section like any other.
      {"[FILE_INFORMATION]\r\nFILE_VERSION = 4\r\n[System]\r\nAUDIO_CODEC = 9\r\n[SYSTEM_SETTINGS]\r\n"
       "IP_PORT_FOR_PRIMARY_SERVER_DATA = 1303\r\n", 1303, 1, "admin"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.file);
    auto config = ReadBytes(Utf16File(row.file));
    // Port and codec show which sections were accepted as system settings and as client defaults.
    // The name shows which default administrator the version has, or that the file's own name won.
    EXPECT_EQ(config->System().Options().primaryServerDataPort, row.dataPort);
    EXPECT_EQ(config->AudioSettings().Default().codec, row.defaultCodec);
    EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(-1)->loginName), row.administrator);
    EXPECT_EQ(config->FileVersion(), 5);
  }
}

TEST_F(ConfigurationReader, UnusableFilesChangeNothingAndAreNeverOverwritten) {
  // The rows with NUL bytes give their length explicitly, as a plain literal would end at the
  // first NUL. The position in the Latin-1 row counts from 0: 19 bytes for the section line and 21
  // up to the odd character make 40.
  const struct {
    const char* what;
    std::string bytes;
    ConfigReadStatus status;
    const char* reason;
  } kRows[] = {
      {"later version", Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 6\r\n[SYSTEM_SETTINGS]\r\n"
                                  "IP_PORT_FOR_PRIMARY_SERVER_DATA = 1\r\n"), ConfigReadStatus::TooNew, "version 6"},
      {"later version in an old section", Utf16File("[FileInfo]\r\nFILE_VERSION = 99\r\n"), ConfigReadStatus::TooNew, "99"},
      {"big-endian", std::string("\xFE\xFF\0[", 4), ConfigReadStatus::Unreadable, "big-endian"},
      {"odd length", std::string("\xFF\xFE[\0E", 5), ConfigReadStatus::Unreadable, "odd number"},
      {"Latin-1", "[SYSTEM_SETTINGS]\r\nSIP_DOMAIN_NAME = caf\xE9\r\n", ConfigReadStatus::Unreadable, "at byte 40"},
      {"UTF-16 without its mark", std::string("[\0E\0O\0F\0]\0", 10), ConfigReadStatus::Unreadable, "NUL byte"},
      {"overlong UTF-8", "\xC0\xAF", ConfigReadStatus::Unreadable, "invalid UTF-8"},
      {"cut UTF-8", "[EOF\xE2\x82", ConfigReadStatus::Unreadable, "incomplete"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.what);
    auto config = ReadBytes(row.bytes, row.status);
    EXPECT_NE(config->ReadError().find(row.reason), std::string::npos) << config->ReadError();
    // 1000 is the built-in port. The first row carries a port of 1, so it proves that a file of a
    // later version is refused before any of its settings are applied.
    EXPECT_EQ(config->System().Options().primaryServerDataPort, 1000) << "nothing applied";
    // A refused file may still be of use to someone, so its bytes must be the same after the read,
    // with no upgrade and no default file in its place.
    EXPECT_EQ(ReadWholeFile(m_path).value(), row.bytes);
  }
  EXPECT_EQ(ArchiveCopies(), 0);
  // With the file gone the outcome is Missing, which differs from Unreadable: there is nothing to
  // lose, so a reload may create the file from memory.
  std::remove(m_path.c_str());
  auto missing = Make();
  EXPECT_EQ(missing->ReadFile(), ConfigReadStatus::Missing);
  EXPECT_TRUE(missing->ReloadConfigurationFile()) << "only a missing file is written from memory";
  EXPECT_TRUE(FileExists(m_path));
}

TEST_F(ConfigurationReader, DamagedLinesAndValuesAreReadLeniently) {
  // A number of 100,000 digits overflows any integer type. No value is expected for that port; the
  // reader just has to get past the line and go on with the ones after it.
  const std::string huge(100000, '9');
  const std::string file =
      "[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n"
      "[SYSTEM_SETTINGS]\r\n"
      "IP_PORT_FOR_PRIMARY_SERVER_DATA = " + huge + "\r\n"
      "AUDIO_MIX_SAMPLE_RATE_IN_HZ = forty\r\n"
      "IP_ADDRESS_FOR_PRIMARY_SERVER = 300.1.2.3\r\n"
      "IP_ADDRESS_FOR_DELEC_ORATIS_7 = 10.0.0.7\r\n"
      "IP_ADDRESS_FOR_DELEC_ORATIS_1 = 10.0.0.1\r\n"
      "FAILOVER_AUTOMATIC_FAILBACK_TYPE = FIXED\r\n"
      "SYSTEM_ADMINISTRATOR_LOGIN_NAME = \"" + std::string(500, 'n') + "\"\r\n"
      "\r\n   \r\nONLY_A_KEY\r\n=\r\n"
      "[ORUN_CLIENT_DEFAULTS]\r\nAUDIO_CODEC = -5\r\nSELECTORS_PER_ROW\r\n"
      "[" + std::string(300, 'x') + "]\r\nLABEL_ID = 99999999999999999999\r\nLABEL_CATEGORY = ORUN_CLIENT\r\n"
      "LABEL_INDEX = 5000\r\nLABEL_TYPE = DSK_NOTHING\r\nLOGIN_NAME = \"x\r\n"
      "[cut]\r\nLABEL_ID = 12000\r\nLABEL_CATEGORY = ORUN_PARTY_LINE\r\nLABEL_INDEX = 3\r\nDESCRIPTION = \"no end";
  // The default status of ReadBytes applies: the file counts as read in spite of its bad lines.
  // Damage in a line costs at most that setting, whereas a wrong encoding or a later version
  // refuses the whole file.
  auto config = ReadBytes(Utf16File(file));
  const tagSystemOptions& o = config->System().Options();
  EXPECT_EQ(o.audioMixSampleRateHz, 32000) << "no digits read as 0, no mix rate: the default";
  EXPECT_EQ(test::Value(o.primaryServerAddress), 0xFFFFFFFFu) << "no address: all bits set";
  // The key ending in _1 fills slot 0, with the first octet in the lowest byte. The file gives no
  // port for it, so the 6551 below is the default.
  EXPECT_EQ(o.delecOratisAddress[0], 0x0100000Au);
  EXPECT_EQ(o.delecOratisPort[0], 6551);
  EXPECT_EQ(o.failoverAutomaticFailbackType, kFailbackDisabled) << "words are compared exactly";
  // The field holds 20 characters, so a name of 500 is cut to its first 20 and not rejected.
  EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(-1)->loginName), std::string(20, 'n'));
  EXPECT_EQ(config->AudioSettings().Default().codec, 1) << "-5 is no codec number: the defaults keep theirs";
  // Three things end at once here: the file, the line and a quoted text without its closing quote.
  // What was there up to that point is kept.
  EXPECT_EQ(config->GetDescription(12000), "no end") << "a file without [EOF] is read to its end";
  EXPECT_EQ(config->GetLabelId(kSystemLocal, 0, kKindPartyLine, 3), 12000);
}

TEST_F(ConfigurationReader, RandomBytesAreReadOrRefusedWithoutHarm) {
  // The seed is new on each run, so it is printed and also attached to each failure; without it a
  // failing input couldn't be built again.
  const std::uint32_t seed = std::random_device{}();
  std::printf("ConfigurationReader random seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  // Fragments of real lines, glued at random and cut at random.
  const char* kPieces[] = {"[", "]", "\r\n", "\n", "\r", " = ", ", ", "\"", ";", "[EOF]", "[FILE_INFORMATION]",
                           "FILE_VERSION = ", "[SYSTEM_SETTINGS]", "[ORUN_CLIENT_DEFAULTS]", "[ClientList]",
                           "[System]", "[~RTS~]", "SYSTEM_NAME", "LABEL_ID = 1", "LABEL_CATEGORY = ORUN_CLIENT",
                           "LABEL_INDEX = ", "LABEL_TYPE = SIP_SOFTPHONE", "SELECTOR = ", "SELECTOR_VOLUME_GAIN = ",
                           "HOT_KEY=0x", "RECEIVE_GAIN=", "MEMBER = ", "FORCED_LISTEN = ", "_split.screen_", "a",
                           "0", "9", "-", "999999", "0x", "\xC3\xA9", "\xE2\x82\xAC", "desk", "_client.1_"};
  for (int round = 0; round < test::SanitizerRounds(300, 30); ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 200);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    // About half of the inputs are encoded as UTF-16 and the rest stay as UTF-8 bytes, so both
    // decoders get their share of the broken lines.
    std::string bytes = random() % 2 ? Utf16File(text) : text;
    // The cut may fall inside a UTF-16 unit or a multi-byte UTF-8 character, which leads to the
    // refusals for damaged encoding. The check for an empty string also prevents a remainder by
    // zero.
    if (random() % 4 == 0 && !bytes.empty()) bytes.resize(random() % bytes.size());
    ASSERT_TRUE(WriteFileAtomic(m_path, bytes));
    auto config = Make();
    // The status is taken directly because both outcomes are allowed here. What isn't allowed is a
    // refusal without a reason.
    const ConfigReadStatus status = config->ReadFile();
    if (status == ConfigReadStatus::Read) {
      // Whatever was understood writes and reads back as a valid file.
      ASSERT_EQ(config->WriteFile(), 0);
      auto back = Make();
      ASSERT_EQ(back->ReadFile(), ConfigReadStatus::Read) << back->ReadError();
    } else {
      ASSERT_FALSE(config->ReadError().empty());
    }
  }
}

TEST(ConfigurationReaderSize, NearingAndPassingTheOldLimitIsLogged) {
  // The rows sit on both sides of each limit. The warning starts above 18,000,000 bytes, which is
  // 90 percent of 20,000,000, and the error above 20,000,000, so a size exactly on a limit still
  // belongs to the lower step.
  const struct {
    std::size_t bytes;
    const char* line;  // nullptr: nothing logged
  } rows[] = {
      {1000, nullptr},
      {18000000, nullptr},
      {18000001, "***WARNING*** Configuration Data within 10% of maximum size!"},
      {20000000, "***WARNING*** Configuration Data within 10% of maximum size!"},
      {20000001, "***ERROR*** Configuration Data exceeds maximum size (20000001 > 20000000)!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    // A fresh capture for each row keeps a message from an earlier size out of the rows that
    // expect silence.
    test::CTraceCapture trace;
    ReportConfigurationTextSize(row.bytes);
    if (row.line) {
      EXPECT_NE(trace.All().find(row.line), std::string::npos) << trace.All();
    } else {
      EXPECT_EQ(trace.All().find("Configuration Data"), std::string::npos) << trace.All();
    }
  }
}

TEST_F(ConfigurationReader, QuotedTextsKeepTheirCommasThroughMigrationAndEverySave) {
  // A version-4 list migrates to label sections; the next start reads those.
  auto migrated = ReadBytes(Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 4\r\n"
                                      "[ClientList]\r\nDesk1 \"desk1\" \"pw,1\" \"Smith, J\" \" \" DESKSET\r\n"));
  // Commas separate the parts of a selector line, but inside quotes they are text. A reader that
  // split here would leave the password as pw.
  ASSERT_EQ(WideFieldToUtf8(migrated->Credentials().Get(0)->loginPassword), "pw,1");
  migrated->SetDescription(migrated->GetLabelId(kSystemLocal, 0, kKindClient, 0), "Desk 4, room 2");
  const std::string written = Written(*migrated);
  // This second read takes another path than the first: the texts now stand in a label section,
  // one key to a line, and no longer in a list line.
  auto restarted = ReadBytes(written);
  const std::int16_t desk = restarted->GetLabelId(kSystemLocal, 0, kKindClient, 0);
  EXPECT_EQ(WideFieldToUtf8(restarted->Credentials().Get(0)->loginPassword), "pw,1");
  EXPECT_EQ(restarted->GetLabelText(desk, 0, false), "Smith, J");
  EXPECT_EQ(restarted->GetDescription(desk), "Desk 4, room 2");
  EXPECT_EQ(Written(*restarted), written);
}

TEST_F(ConfigurationReader, AJunkOrTakenLabelIndexGetsAFreeOneAndTakesNoOtherClientsRecords) {
  // The index is passed as text so that values that aren't numbers can be put in. Login name and
  // password are made from the section name, which shows at once whose record ended up at an
  // index.
  const auto client = [](const char* name, int id, const char* index) {
    return std::string("[") + name + "]\r\nLABEL_ID = " + std::to_string(id) +
           "\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = " + index +
           "\r\nLABEL_TYPE = DSK_DESKTOP_PANEL\r\nLOGIN_NAME = \"" + name + "\"\r\nLOGIN_PASSWORD = \"" + name +
           "-pw\"\r\n";
  };
  test::CTraceCapture trace;
  // Indexes are given out while the sections are read, not after the good ones are known. So bob,
  // refused 0, takes 1, and frank, who asks for 1 and would have been valid, finds it taken and
  // gets 5.
  auto config = ReadBytes(Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n" + client("alice", 10001, "0") +
                                    client("bob", 10002, "0") + client("carol", 10003, "junk") +
                                    client("dave", 10004, "1000") + client("erin", 10005, "-3") +
                                    client("frank", 10006, "1") + "[EOF]\r\n"));
  EXPECT_EQ(config->LocalKindCount(kKindClient), 6);
  // Each client keeps its own login; the refused ones take the lowest free indexes in file order.
  const struct {
    const char* name;
    int labelId;
    int index;
  } kExpected[] = {{"alice", 10001, 0}, {"bob", 10002, 1}, {"carol", 10003, 2},
                   {"dave", 10004, 3},  {"erin", 10005, 4}, {"frank", 10006, 5}};
  for (const auto& row : kExpected) {
    SCOPED_TRACE(row.name);
    // The label and the login are checked at the same index. If only the label had moved, the
    // client would have another one's login.
    EXPECT_EQ(config->GetLabelId(kSystemLocal, 0, kKindClient, row.index), row.labelId);
    EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(row.index)->loginName), row.name);
    EXPECT_EQ(WideFieldToUtf8(config->Credentials().Get(row.index)->loginPassword), std::string(row.name) + "-pw");
  }
  for (const char* name : {"0 is taken in [bob]", "junk is no number in [carol]", "1000 is out of range in [dave]",
                           "-3 is out of range in [erin]", "1 is taken in [frank]"}) {
    EXPECT_NE(trace.All().find(name), std::string::npos) << name << "\n" << trace.All();
  }
  // The first client got the index it asked for, so nothing is logged about it.
  EXPECT_EQ(trace.Count("[alice]"), 0);
  // The saved file names every client once and reads back to itself.
  const std::string text = Utf16ToUtf8(LeBytesToUtf16(Written(*config).substr(2)));
  for (const char* section : {"[alice]", "[bob]", "[carol]", "[dave]", "[erin]", "[frank]"}) {
    // The first and the last place where the name occurs are the same, so no section is there
    // twice. A second one would be skipped at the next start.
    EXPECT_EQ(text.find(section), text.rfind(section)) << section;
  }
  ExpectRoundTrip(*config);
}

TEST_F(ConfigurationReader, ALabelSectionWithOnlyItsIdSurvivesEverySaveUnchanged) {
  // The section has an id and a description but no category, index or system, so the label exists
  // without a place in any system.
  auto config = ReadBytes(Utf16File("[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n[bare]\r\nLABEL_ID = 10005\r\n"
                                    "DESCRIPTION = \"kept\"\r\n[EOF]\r\n"));
  const std::string first = Written(*config);
  const std::string text = Utf16ToUtf8(LeBytesToUtf16(first.substr(2)));
  EXPECT_EQ(text.find("INVALID"), std::string::npos) << text;
  auto back = ReadBytes(first);
  ASSERT_NE(back->GetLabelRecord(10005), nullptr);
  // The local system must not be assumed for such a label. If it were, the next save would write a
  // place that the file never gave, and the two files would differ.
  EXPECT_EQ(back->GetLabelRecord(10005)->systemType, kNotPlaced) << "not read back as the local system";
  EXPECT_EQ(back->GetDescription(10005), "kept");
  EXPECT_EQ(Written(*back), first);
}

// The first line where two written files differ, with its neighbours.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // Both inputs must begin with the two-byte mark, and a last piece without a line break is left
  // out. The lines are cut at CR LF, as the writer ends them.
  const auto lines = [](const std::string& bytes) {
    std::vector<std::string> out;
    std::string text = Utf16ToUtf8(LeBytesToUtf16(bytes.substr(2)));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      out.push_back(text.substr(start, end - start));
    return out;
  };
  const std::vector<std::string> x = lines(a), y = lines(b);
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  std::string report = "line " + std::to_string(i + 1) + "\n";
  // Up to three lines before the difference and two after it are shown. With i = 10 these are
  // indexes 7 to 12. The test for i >= 3 is needed because the unsigned subtraction would
  // otherwise wrap to a huge start.
  for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 3; ++k)
    report += "  first:  " + (k < x.size() ? x[k] : "<end>") + "\n  second: " + (k < y.size() ? y[k] : "<end>") + "\n";
  return report;
}

// Real files with random damage: whatever is read writes a file that reads
// back and writes the same bytes again (write -> read -> write).
TEST_F(ConfigurationReader, MutatedRealFilesRoundTripByteForByte) {
  auto source = Make();
  BuildSmallConfiguration(*source);
  std::vector<std::string> lines;
  {
    // The valid file is split once and kept unchanged. Each round damages its own copy, so the
    // damage doesn't add up over the rounds.
    const std::string text = Utf16ToUtf8(LeBytesToUtf16(Written(*source).substr(2)));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
  }
  // ORUN_TEST_SEED replays a failure's seed.
  const char* replay = std::getenv("ORUN_TEST_SEED");
  // A given seed is read as a decimal number and repeats the same sequence of edits, provided that
  // the lines, the values and the order of the random calls stay the same.
  const std::uint32_t seed =
      replay ? static_cast<std::uint32_t>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
  std::printf("ConfigurationReader mutation seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  // Many of these are right for some key and wrong for the rest, such as a category in place of a
  // port. Such lines get further into the reader than plain rubbish does.
  const char* kValues[] = {"\"a,b\"",  "\"Desk 4, room 2\"", "junk", "0",     "-1", "1", "3",  "999", "1000",
                           "99999",    "\"\"",               "",     "\"x",   ",",  "ON", "OFF", "_client.3_",
                           "INVALID", "ORUN_CLIENT",         "ORUN_PARTY_LINE", "10005", "\"pw,1\"", "\" \""};
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 40;
#else
  constexpr int kRounds = 100;
#endif
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> mutated = lines;
    // One to four edits leave most of the file intact, so the damage meets real neighbouring data.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !mutated.empty(); ++e) {
      const std::size_t at = random() % mutated.size();
      std::string& line = mutated[at];
      const std::size_t equals = line.find("= ");
      if (random() % 3 != 0) {
        // The key and its equals sign stay, so LABEL_INDEX = 3 may become LABEL_INDEX = junk.
        // Section heads and other lines without a value are left as they are, which makes this
        // edit do nothing for them.
        if (equals != std::string::npos) line = line.substr(0, equals + 2) + kValues[random() % std::size(kValues)];
      } else {
        // Insertion may move the vector's storage, so line must not be used after this call. The
        // next pass takes a new reference. A doubled section head makes a second section of that
        // name, with the lines after it.
        mutated.insert(mutated.begin() + static_cast<long>(at), line);  // a line twice
      }
    }
    std::string text;
    for (const std::string& line : mutated) text += line + "\r\n";
    ASSERT_TRUE(WriteFileAtomic(m_path, Utf16File(text)));
    auto config = Make();
    // Unlike ReadBytes, a direct call lets a refused file pass. A version line changed to 999 is
    // one such case, while 1 or 3 sends the text through the rules for that older version.
    if (config->ReadFile() != ConfigReadStatus::Read) continue;  // a version out of reach, say
    const std::string first = Written(*config);
    auto back = ReadBytes(first);
    const std::string second = Written(*back);
    // The damaged text itself isn't compared, since the first save already tidies it. The rule is
    // that one save reaches a stable form: reading and saving again must change nothing.
    ASSERT_TRUE(first == second) << "round " << round << ": " << FirstDifference(first, second) << "\nmutated file:\n"
                                 << text;
  }
}

TEST(ConfigurationReaderSize, FullConfigurationPastTwentyMegabytesRoundTrips) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "one thread and 20 MB of text: a sanitizer adds only minutes here";
#endif
  // The folder is declared before the two configurations, so it is destroyed after them and
  // outlives their use of the path.
  test::CTempFolder folder;
  const std::string path = folder / CConfigurationDataFile::kFileName;
  CConfigurationDataFile config(folder.Path(), path);
  // 1,000 clients of 130 selectors and 20,000 labels: more than the 20 MB the
  // text buffer once held.
  test::BuildLargeConfiguration(config, {kMaxClients, kMaxLabels, 130});
  test::CTraceCapture trace;
  ASSERT_EQ(config.WriteFile(), 0);
  // The first file is kept in memory because the last save goes to the same path and replaces it.
  const std::string first = ReadWholeFile(path).value();
  // This guards the purpose of the test. With a smaller file, everything after it could pass
  // without the old limit being crossed.
  ASSERT_GT(first.size(), 20000000u);
  EXPECT_NE(trace.All().find("***ERROR*** Configuration Data exceeds maximum size (" + std::to_string(first.size()) +
                             " > 20000000)!"),
            std::string::npos)
      << "the operator is told, and the file is saved all the same";
  CConfigurationDataFile back(folder.Path(), path);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(back.ReadFile(), ConfigReadStatus::Read) << back.ReadError();
  // The time is only printed. A limit would make the result depend on how busy the machine is.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("read %zu bytes in %.1f ms\n", first.size(), ms);
  // The counts catch labels or clients cut off at the end of the file, and say so more plainly
  // than the comparison of the bytes would.
  EXPECT_EQ(back.RecordCount(), kMaxLabels);
  EXPECT_EQ(back.LocalKindCount(kKindClient), kMaxClients);
  ASSERT_EQ(back.WriteFile(), 0);
  EXPECT_TRUE(ReadWholeFile(path).value() == first) << "write, read, write: the same bytes";
}

}  // namespace
}  // namespace orun
