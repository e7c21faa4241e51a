// The per-client accessors: each getter tells whether the client's value
// equals the default that applies to its layout, each setter writes the
// client or (for -1) the default; and the record access the dialogs use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/records/ClientOptionsRecord.h"
#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun {
namespace {

using test::LabelRecord;

// The number is also the offset of the client's label: StoreWithClients files these clients under
// labels 10003, 10004 and 10005.
constexpr int kSettingsPanel = 3;  // client type 10
constexpr int kSettingsSip = 4;    // client type 102
constexpr int kSettingsRtsp = 5;   // client type 150

// A store with three clients whose records are copies of their layout's defaults.
std::unique_ptr<CConsoleStore> StoreWithClients() {
  auto store = test::NewStore();
  const tagLabelInfo labels[] = {LabelRecord(10003, 0, 0, 0, kSettingsPanel, 10),
                                 LabelRecord(10004, 0, 0, 0, kSettingsSip, 102),
                                 LabelRecord(10005, 0, 0, 0, kSettingsRtsp, 150)};
  for (const tagLabelInfo& r : labels) EXPECT_TRUE(store->SetLabelRecord(r.labelId, &r, sizeof r));
  std::size_t size = 0;
  // The defaults are copied out by value, so the client writes in the loop below cannot disturb
  // what is being copied.
  const tagClientOptions panel = *store->GetClientOptionsRecord(kDefaultRecord, size);
  const tagClientOptions sip = *store->GetClientOptionsRecord(kSipDefaultOptions, size);
  const tagAudioSettings audio = *store->GetAudioSettingsRecord(kDefaultRecord, size);
  for (int client : {kSettingsPanel, kSettingsSip, kSettingsRtsp}) {
    // Both variables have the same type, so sizeof panel is right for the SIP record too. The RTSP
    // source gets the panel layout's default, because only the SIP client has a default record of
    // its own here.
    EXPECT_TRUE(store->SetClientOptions(client, client == kSettingsSip ? &sip : &panel, sizeof panel));
    EXPECT_TRUE(store->SetAudioSettings(client, &audio, sizeof audio));
  }
  return store;
}

// Turns a getter into a plain question with a yes or no answer. T is deduced from the getter's
// output parameter, so getters for bools, bytes and 16-bit numbers fit the same table column.
template <typename T>
std::function<bool(CConsoleStore&, int)> Getter(bool (CConsoleClientSettings::*get)(int, T&) const) {
  // The value itself is dropped; only the getter's return, which says whether the client agrees
  // with its default, reaches the table.
  return [get](CConsoleStore& s, int client) {
    T value{};
    return (s.*get)(client, value);
  };
}

// One row of the accessor table. Both functions take the client number as an argument, because the
// test runs them on the row's client, on kDefaultRecord and on a number that does not exist.
struct AccessorCase {
  const char* what;
  int client;
  std::function<bool(CConsoleStore&, int)> equalsDefault;
  std::function<void(CConsoleStore&, int)> setOther;  // a value no default holds
};

// Walks each accessor through five states: copied from the default (true), the default itself
// (false), client changed (false), default changed to the same value (true), and client 1000
// (false). With the panel's detection time, for example, the client goes to 700 and differs, then
// the default goes to 700 and they agree again.
TEST(ConsoleClientSettings, GettersCompareWithTheDefaultOfTheClientsLayout) {
  using S = CConsoleClientSettings;
  // The value in each setter must differ from the default of that row's client, or the "changed"
  // check fails. The detection time and off delay appear for a panel and for a SIP client, so one
  // write to kDefaultRecord has to bring either layout back into agreement.
  const std::vector<AccessorCase> cases = {
      {"panel bit of byte 2", kSettingsPanel, Getter(&S::GetShowVoiceActivityIndication),
       [](CConsoleStore& s, int c) { s.SetShowVoiceActivityIndication(c, false); }},
      {"panel bit of byte 6", kSettingsPanel, Getter(&S::GetSplitSelectorCenterZone),
       [](CConsoleStore& s, int c) { s.SetSplitSelectorCenterZone(c, true); }},
      {"panel bit of byte 7", kSettingsPanel, Getter(&S::GetPlayBatteryStatusMessages),
       [](CConsoleStore& s, int c) { s.SetPlayBatteryStatusMessages(c, true); }},
      {"panel bit of byte 12", kSettingsPanel, Getter(&S::GetOperateAsBeltpack),
       [](CConsoleStore& s, int c) { s.SetOperateAsBeltpack(c, true); }},
      {"panel detection time", kSettingsPanel, Getter(&S::GetVoiceActivityDetectionTime),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionTime(c, 700); }},
      {"SIP detection time", kSettingsSip, Getter(&S::GetVoiceActivityDetectionTime),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionTime(c, 700); }},
      {"panel off delay", kSettingsPanel, Getter(&S::GetVoiceActivityDetectionOffDelay),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionOffDelay(c, 90); }},
      {"SIP off delay", kSettingsSip, Getter(&S::GetVoiceActivityDetectionOffDelay),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionOffDelay(c, 90); }},
      {"SIP inbound deactivation", kSettingsSip, Getter(&S::GetSipInboundSessionDeactivation),
       [](CConsoleStore& s, int c) { s.SetSipInboundSessionDeactivation(c, 2); }},
      {"SIP outbound activation", kSettingsSip, Getter(&S::GetSipOutboundSessionActivation),
       [](CConsoleStore& s, int c) { s.SetSipOutboundSessionActivation(c, 1); }},
      {"SIP bit 1 of byte 10", kSettingsSip, Getter(&S::GetSipUseSdpForRtpDestination),
       [](CConsoleStore& s, int c) { s.SetSipUseSdpForRtpDestination(c, false); }},
      {"SIP bit 4 of byte 10", kSettingsSip, Getter(&S::GetUse16kHzForG722Timestamp),
       [](CConsoleStore& s, int c) { s.SetUse16kHzForG722Timestamp(c, true); }},
      {"audio jitter buffer", kSettingsPanel, Getter(&S::GetAudioJitterBufferSize),
       [](CConsoleStore& s, int c) { s.SetAudioJitterBufferSize(c, 80); }},
      {"audio AGC threshold", kSettingsSip, Getter(&S::GetAudioAgcThreshold),
       [](CConsoleStore& s, int c) { s.SetAudioAgcThreshold(c, 9); }},
      {"RTSP method of an RTSP source", kSettingsRtsp, Getter(&S::GetRtspStreamingMethod),
       [](CConsoleStore& s, int c) { s.SetRtspStreamingMethod(c, 2); }},
      {"RTSP method of a panel", kSettingsPanel, Getter(&S::GetRtspStreamingMethod),
       [](CConsoleStore& s, int c) { s.SetRtspStreamingMethod(c, 1); }},
  };
  for (const AccessorCase& c : cases) {
    // Each row needs a new store, because the row before it has changed the defaults. With a
    // shared store the SIP detection time row would start from a default already moved to 700 by
    // the panel row.
    auto store = StoreWithClients();
    EXPECT_TRUE(c.equalsDefault(*store, c.client)) << c.what << ": a copy of the default";
    // A getter answers false for the default record although it trivially equals itself, so true
    // means that a client agrees with its default.
    EXPECT_FALSE(c.equalsDefault(*store, kDefaultRecord)) << c.what << ": the default itself";
    c.setOther(*store, c.client);
    EXPECT_FALSE(c.equalsDefault(*store, c.client)) << c.what << ": changed";
    // Only the default is written here, yet the client's answer turns back to true. The answer
    // therefore has to come from comparing the two records at the time of the call, not from a
    // mark left by the client's setter.
    c.setOther(*store, kDefaultRecord);
    EXPECT_TRUE(c.equalsDefault(*store, c.client)) << c.what << ": the default changed alike";
    EXPECT_FALSE(c.equalsDefault(*store, 1000)) << c.what << ": no such client";
  }
}

TEST(ConsoleClientSettings, SharedFieldsAndTextsKeepToTheirLayouts) {
  auto store = StoreWithClients();
  std::size_t size = 0;
  // Geo mapping: byte 200 for every client, also byte 2 bit 6 for panels and the panel default.
  store->SetGeoMappingDisable(kSettingsPanel, true);
  // The same setter must write one place for the SIP client and two for the panel, since the
  // layouts give byte 2 different meanings.
  store->SetGeoMappingDisable(kSettingsSip, true);
  store->SetGeoMappingDisable(kDefaultRecord, true);
  EXPECT_EQ(store->GetClientOptionsRecord(kSettingsPanel, size)->bytes[200], 1);
  // 0x40 is bit 6 alone; the mask keeps the other panel flags in this byte out of the check.
  EXPECT_EQ(store->GetClientOptionsRecord(kSettingsPanel, size)->bytes[2] & 0x40, 0x40);
  EXPECT_EQ(store->GetClientOptionsRecord(kSettingsSip, size)->bytes[200], 1);
  // Compared whole rather than masked, so that a stray write to any bit of the byte shows.
  EXPECT_EQ(store->GetClientOptionsRecord(kSettingsSip, size)->bytes[2], 0)
      << "byte 2 of a SIP client is its server port";
  EXPECT_EQ(store->GetClientOptionsRecord(kDefaultRecord, size)->bytes[2] & 0x40, 0x40);

  // Texts of the SIP layout compare up to their terminators.
  tagClientOptions* sip = store->GetClientOptionsRecord(kSettingsSip, size);
  // The pointer leads to the stored record itself, so these two writes change the client without
  // going through a setter.
  SetNarrowField(sip->sip.targetSecondaryHost, "pbx.example");
  SetWideField(sip->sip.ringToneFileName, "ring.wav");
  std::string text = "untouched";
  // False here means "differs from the default", and the host is still handed out. Index 1 is the
  // secondary host just written, and index 0 is still empty like the default, so it returns true
  // and overwrites the text with "".
  EXPECT_FALSE(store->GetSipTargetHost(kSettingsSip, 1, text));
  EXPECT_EQ(text, "pbx.example");
  EXPECT_TRUE(store->GetSipTargetHost(kSettingsSip, 0, text));
  EXPECT_EQ(text, "");
  text = "untouched";
  // An index past the two hosts also returns false but leaves the output alone. A caller can tell
  // this case from a differing value only by the untouched text.
  EXPECT_FALSE(store->GetSipTargetHost(kSettingsSip, 2, text));
  EXPECT_EQ(text, "untouched");
  EXPECT_FALSE(store->GetRingToneFileName(kSettingsSip, text));
  EXPECT_EQ(text, "ring.wav");

  // Starts at 5 so that the 0 checked at the end must have been written by a getter.
  std::uint16_t ms = 5;
  EXPECT_TRUE(store->GetAutoAnswerDelayTime(kSettingsSip, ms));
  EXPECT_FALSE(store->GetAutoAnswerDelayTime(kSettingsPanel, ms));
  EXPECT_EQ(ms, 0);
}

TEST(ConsoleClientSettings, RecordsComeWithTheSizesThatTravel) {
  auto store = StoreWithClients();
  // Sizes follow the layout, not whether a client was set up: 999 was never written and still
  // yields a 250-byte record. Keys outside the range, such as 1000 and -3, yield a null record and
  // size 0.
  struct Case {
    int key;
    std::size_t optionsSize;
  } cases[] = {{kDefaultRecord, 250},
               {kSipDefaultOptions, 550},
               {kSettingsPanel, 250},
               {kSettingsSip, 550},
               {kSettingsRtsp, 250},
               {999, 250},
               {1000, 0},
               {-3, 0}};
  for (const Case& c : cases) {
    // Starts at 1 so that the 0 expected for a bad key has to be written by the call.
    std::size_t size = 1;
    const tagClientOptions* record = store->GetClientOptionsRecord(c.key, size);
    EXPECT_EQ(size, c.optionsSize) << c.key;
    EXPECT_EQ(record != nullptr, c.optionsSize != 0) << c.key;
  }
  std::size_t size = 0;
  // Audio settings have no separate SIP default, so this key is refused here although the client
  // options accept it.
  EXPECT_EQ(store->GetAudioSettingsRecord(kSipDefaultOptions, size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(store->GetLabelRecord(kSettingsSip, size), nullptr);
  EXPECT_EQ(size, 300u);

  // The one client block: 28 + 10 x its entries; its activation against the default's.
  tagSelectorAssignments block;
  // Zeroes the entries and all header fields that are not set below.
  std::memset(&block, 0, sizeof block);
  block.selectorCount = 3;
  block.activationEvent = kOnVoiceActivityDetection;
  block.activationLabel = 10004;
  // The length covers the header and three entries, not the whole structure. The size read back
  // follows the count: 28 + 3 x 10 = 58.
  ASSERT_TRUE(store->SetSelectorBlock(kSettingsPanel, &block, 28 + 30));
  EXPECT_NE(store->GetSelectorBlock(kSettingsPanel, size), nullptr);
  EXPECT_EQ(size, 58u);
  std::uint8_t event = 0;
  std::int16_t label = 0;
  // False again means "differs from the default", with the client's event and label filled in all
  // the same.
  EXPECT_FALSE(store->GetSelectorActivation(kSettingsPanel, event, label));
  EXPECT_EQ(event, kOnVoiceActivityDetection);
  EXPECT_EQ(label, 10004);
  // Unlike the option getters above, this one answers true for the default record itself. A label
  // of -1 there stands for no label.
  EXPECT_TRUE(store->GetSelectorActivation(kDefaultRecord, event, label));
  EXPECT_EQ(label, -1);
  EXPECT_FALSE(store->GetSelectorActivation(1000, event, label));

  // Colours 0-7 and the three files of the user-interface settings.
  std::uint32_t argb = 0;
  EXPECT_TRUE(store->SetUserInterfaceColor(7, 0xFF102030));
  EXPECT_TRUE(store->GetUserInterfaceColor(7, argb));
  EXPECT_EQ(argb, 0xFF102030u);
  // Index 7 is the last colour, so 8 is refused by the return value.
  EXPECT_FALSE(store->SetUserInterfaceColor(8, 1));
  EXPECT_TRUE(store->SetUserInterfaceFile(2, "logo.png", 0x1234));
  std::string name;
  std::uint16_t checksum = 0;
  EXPECT_TRUE(store->GetUserInterfaceFile(2, name, checksum));
  // The checksum comes back as a number: 0x1234 is 4096 + 512 + 48 + 4 = 4660.
  EXPECT_EQ(name + " " + std::to_string(checksum), "logo.png 4660");
  EXPECT_FALSE(store->SetUserInterfaceFile(3, "x", 1));
  // Reads the record directly after the refused write to index 3, which shows that the last valid
  // entry kept its checksum.
  EXPECT_EQ(test::Value(store->UserInterfaceSettings().files[2].checksum), 0x1234);
}

}  // namespace
}  // namespace orun
