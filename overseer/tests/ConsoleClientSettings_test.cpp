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

constexpr int kPanel = 3;  // client type 10
constexpr int kSip = 4;    // client type 102
constexpr int kRtsp = 5;   // client type 150

// A store with three clients whose records are copies of their layout's defaults.
std::unique_ptr<CConsoleStore> StoreWithClients() {
  auto store = test::NewStore();
  const tagLabelInfo labels[] = {LabelRecord(10003, 0, 0, 0, kPanel, 10), LabelRecord(10004, 0, 0, 0, kSip, 102),
                                 LabelRecord(10005, 0, 0, 0, kRtsp, 150)};
  for (const tagLabelInfo& r : labels) EXPECT_TRUE(store->SetLabelRecord(r.labelId, &r, sizeof r));
  std::size_t size = 0;
  const tagClientOptions panel = *store->GetClientOptionsRecord(kDefaultRecord, size);
  const tagClientOptions sip = *store->GetClientOptionsRecord(kSipDefaultOptions, size);
  const tagAudioSettings audio = *store->GetAudioSettingsRecord(kDefaultRecord, size);
  for (int client : {kPanel, kSip, kRtsp}) {
    EXPECT_TRUE(store->SetClientOptions(client, client == kSip ? &sip : &panel, sizeof panel));
    EXPECT_TRUE(store->SetAudioSettings(client, &audio, sizeof audio));
  }
  return store;
}

template <typename T>
std::function<bool(CConsoleStore&, int)> Getter(bool (CConsoleClientSettings::*get)(int, T&) const) {
  return [get](CConsoleStore& s, int client) {
    T value{};
    return (s.*get)(client, value);
  };
}

struct AccessorCase {
  const char* what;
  int client;
  std::function<bool(CConsoleStore&, int)> equalsDefault;
  std::function<void(CConsoleStore&, int)> setOther;  // a value no default holds
};

TEST(ConsoleClientSettings, GettersCompareWithTheDefaultOfTheClientsLayout) {
  using S = CConsoleClientSettings;
  const std::vector<AccessorCase> cases = {
      {"panel bit of byte 2", kPanel, Getter(&S::GetShowVoiceActivityIndication),
       [](CConsoleStore& s, int c) { s.SetShowVoiceActivityIndication(c, false); }},
      {"panel bit of byte 6", kPanel, Getter(&S::GetSplitSelectorCenterZone),
       [](CConsoleStore& s, int c) { s.SetSplitSelectorCenterZone(c, true); }},
      {"panel bit of byte 7", kPanel, Getter(&S::GetPlayBatteryStatusMessages),
       [](CConsoleStore& s, int c) { s.SetPlayBatteryStatusMessages(c, true); }},
      {"panel bit of byte 12", kPanel, Getter(&S::GetOperateAsBeltpack),
       [](CConsoleStore& s, int c) { s.SetOperateAsBeltpack(c, true); }},
      {"panel detection time", kPanel, Getter(&S::GetVoiceActivityDetectionTime),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionTime(c, 700); }},
      {"SIP detection time", kSip, Getter(&S::GetVoiceActivityDetectionTime),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionTime(c, 700); }},
      {"panel off delay", kPanel, Getter(&S::GetVoiceActivityDetectionOffDelay),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionOffDelay(c, 90); }},
      {"SIP off delay", kSip, Getter(&S::GetVoiceActivityDetectionOffDelay),
       [](CConsoleStore& s, int c) { s.SetVoiceActivityDetectionOffDelay(c, 90); }},
      {"SIP inbound deactivation", kSip, Getter(&S::GetSipInboundSessionDeactivation),
       [](CConsoleStore& s, int c) { s.SetSipInboundSessionDeactivation(c, 2); }},
      {"SIP outbound activation", kSip, Getter(&S::GetSipOutboundSessionActivation),
       [](CConsoleStore& s, int c) { s.SetSipOutboundSessionActivation(c, 1); }},
      {"SIP bit 1 of byte 10", kSip, Getter(&S::GetSipUseSdpForRtpDestination),
       [](CConsoleStore& s, int c) { s.SetSipUseSdpForRtpDestination(c, false); }},
      {"SIP bit 4 of byte 10", kSip, Getter(&S::GetUse16kHzForG722Timestamp),
       [](CConsoleStore& s, int c) { s.SetUse16kHzForG722Timestamp(c, true); }},
      {"audio jitter buffer", kPanel, Getter(&S::GetAudioJitterBufferSize),
       [](CConsoleStore& s, int c) { s.SetAudioJitterBufferSize(c, 80); }},
      {"audio AGC threshold", kSip, Getter(&S::GetAudioAgcThreshold),
       [](CConsoleStore& s, int c) { s.SetAudioAgcThreshold(c, 9); }},
      {"RTSP method of an RTSP source", kRtsp, Getter(&S::GetRtspStreamingMethod),
       [](CConsoleStore& s, int c) { s.SetRtspStreamingMethod(c, 2); }},
      {"RTSP method of a panel", kPanel, Getter(&S::GetRtspStreamingMethod),
       [](CConsoleStore& s, int c) { s.SetRtspStreamingMethod(c, 1); }},
  };
  for (const AccessorCase& c : cases) {
    auto store = StoreWithClients();
    EXPECT_TRUE(c.equalsDefault(*store, c.client)) << c.what << ": a copy of the default";
    EXPECT_FALSE(c.equalsDefault(*store, kDefaultRecord)) << c.what << ": the default itself";
    c.setOther(*store, c.client);
    EXPECT_FALSE(c.equalsDefault(*store, c.client)) << c.what << ": changed";
    c.setOther(*store, kDefaultRecord);
    EXPECT_TRUE(c.equalsDefault(*store, c.client)) << c.what << ": the default changed alike";
    EXPECT_FALSE(c.equalsDefault(*store, 1000)) << c.what << ": no such client";
  }
}

TEST(ConsoleClientSettings, SharedFieldsAndTextsKeepToTheirLayouts) {
  auto store = StoreWithClients();
  std::size_t size = 0;
  // Geo mapping: byte 200 for every client, also byte 2 bit 6 for panels and the panel default.
  store->SetGeoMappingDisable(kPanel, true);
  store->SetGeoMappingDisable(kSip, true);
  store->SetGeoMappingDisable(kDefaultRecord, true);
  EXPECT_EQ(store->GetClientOptionsRecord(kPanel, size)->bytes[200], 1);
  EXPECT_EQ(store->GetClientOptionsRecord(kPanel, size)->bytes[2] & 0x40, 0x40);
  EXPECT_EQ(store->GetClientOptionsRecord(kSip, size)->bytes[200], 1);
  EXPECT_EQ(store->GetClientOptionsRecord(kSip, size)->bytes[2], 0) << "byte 2 of a SIP client is its server port";
  EXPECT_EQ(store->GetClientOptionsRecord(kDefaultRecord, size)->bytes[2] & 0x40, 0x40);

  // Texts of the SIP layout compare up to their terminators.
  tagClientOptions* sip = store->GetClientOptionsRecord(kSip, size);
  SetNarrowField(sip->sip.targetSecondaryHost, "pbx.example");
  SetWideField(sip->sip.ringToneFileName, "ring.wav");
  std::string text = "untouched";
  EXPECT_FALSE(store->GetSipTargetHost(kSip, 1, text));
  EXPECT_EQ(text, "pbx.example");
  EXPECT_TRUE(store->GetSipTargetHost(kSip, 0, text));
  EXPECT_EQ(text, "");
  text = "untouched";
  EXPECT_FALSE(store->GetSipTargetHost(kSip, 2, text));
  EXPECT_EQ(text, "untouched");
  EXPECT_FALSE(store->GetRingToneFileName(kSip, text));
  EXPECT_EQ(text, "ring.wav");

  std::uint16_t ms = 5;
  EXPECT_TRUE(store->GetAutoAnswerDelayTime(kSip, ms));
  EXPECT_FALSE(store->GetAutoAnswerDelayTime(kPanel, ms));
  EXPECT_EQ(ms, 0);
}

TEST(ConsoleClientSettings, RecordsComeWithTheSizesThatTravel) {
  auto store = StoreWithClients();
  struct Case {
    int key;
    std::size_t optionsSize;
  } cases[] = {{kDefaultRecord, 250}, {kSipDefaultOptions, 550}, {kPanel, 250}, {kSip, 550},
               {kRtsp, 250},          {999, 250},                {1000, 0},     {-3, 0}};
  for (const Case& c : cases) {
    std::size_t size = 1;
    const tagClientOptions* record = store->GetClientOptionsRecord(c.key, size);
    EXPECT_EQ(size, c.optionsSize) << c.key;
    EXPECT_EQ(record != nullptr, c.optionsSize != 0) << c.key;
  }
  std::size_t size = 0;
  EXPECT_EQ(store->GetAudioSettingsRecord(kSipDefaultOptions, size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(store->GetLabelRecord(kSip, size), nullptr);
  EXPECT_EQ(size, 300u);

  // The one client block: 28 + 10 x its entries; its activation against the default's.
  tagSelectorAssignments block;
  std::memset(&block, 0, sizeof block);
  block.selectorCount = 3;
  block.activationEvent = kOnVoiceActivityDetection;
  block.activationLabel = 10004;
  ASSERT_TRUE(store->SetSelectorBlock(kPanel, &block, 28 + 30));
  EXPECT_NE(store->GetSelectorBlock(kPanel, size), nullptr);
  EXPECT_EQ(size, 58u);
  std::uint8_t event = 0;
  std::int16_t label = 0;
  EXPECT_FALSE(store->GetSelectorActivation(kPanel, event, label));
  EXPECT_EQ(event, kOnVoiceActivityDetection);
  EXPECT_EQ(label, 10004);
  EXPECT_TRUE(store->GetSelectorActivation(kDefaultRecord, event, label));
  EXPECT_EQ(label, -1);
  EXPECT_FALSE(store->GetSelectorActivation(1000, event, label));

  // Colours 0-7 and the three files of the user-interface settings.
  std::uint32_t argb = 0;
  EXPECT_TRUE(store->SetUserInterfaceColor(7, 0xFF102030));
  EXPECT_TRUE(store->GetUserInterfaceColor(7, argb));
  EXPECT_EQ(argb, 0xFF102030u);
  EXPECT_FALSE(store->SetUserInterfaceColor(8, 1));
  EXPECT_TRUE(store->SetUserInterfaceFile(2, "logo.png", 0x1234));
  std::string name;
  std::uint16_t checksum = 0;
  EXPECT_TRUE(store->GetUserInterfaceFile(2, name, checksum));
  EXPECT_EQ(name + " " + std::to_string(checksum), "logo.png 4660");
  EXPECT_FALSE(store->SetUserInterfaceFile(3, "x", 1));
  EXPECT_EQ(test::Value(store->UserInterfaceSettings().files[2].checksum), 0x1234);
}

}  // namespace
}  // namespace orun
