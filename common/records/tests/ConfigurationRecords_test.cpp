/*
 * Pins the byte layout and value rules of the packed configuration records and the client type
 * table. The record tests write through the field helpers and then read back the text, the raw
 * bytes or a neighbouring field, so a shifted offset or an overrun shows up. The type tests check
 * table order, lookups and the range predicates at their boundaries.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/ClientTypes.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"

namespace orun {
namespace {

TEST(ConfigurationRecords, WideTextAtAnOddOffsetRoundTripsAsUtf16Le) {
  tagClientOptions slot;
  std::memset(&slot, 0, sizeof slot);
  SetWideField(slot.sip.ringToneFileName, "Ring\xC3\xA9.wav");  // "Ringé.wav"
  // Offset 47: the bytes are UTF-16LE, low byte first.
  EXPECT_EQ(slot.bytes[47], 'R');
  EXPECT_EQ(slot.bytes[48], 0);
  // The accented letter is character 4, so its low byte is at 47 + 2 * 4 = 55 and holds the 0xE9
  // of U+00E9.
  EXPECT_EQ(slot.bytes[47 + 2 * 4], 0xE9);
  EXPECT_EQ(WideFieldToUtf8(slot.sip.ringToneFileName), "Ring\xC3\xA9.wav");
}

TEST(ConfigurationRecords, TextsLongerThanTheirFieldAreCutAndTerminated) {
  tagLabelInfo label;
  // The non-zero fill shows whether the helper writes its own terminator and stops at the field's
  // end.
  std::memset(&label, 0xAB, sizeof label);
  SetWideField(label.externalNameShort, "ABCDEFGHIJKL");
  EXPECT_EQ(WideFieldToUtf8(label.externalNameShort), "ABCDEFGH");
  EXPECT_EQ(label.flagsA, 0xAB) << "the field after must stay untouched";
  tagSystemOptions options;
  std::memset(&options, 0, sizeof options);
  SetNarrowField(options.geoMappingMissionName, "a-very-long-mission");
  // Ten of the nineteen characters survive, and flags must still be zero afterwards.
  EXPECT_EQ(NarrowFieldToString(options.geoMappingMissionName), "a-very-lon");
  EXPECT_EQ(options.flags, 0);
}

TEST(ConfigurationRecords, RxGainStepIsTheSignedLowNibble) {
  struct Case {
    std::uint8_t stored;
    int expected;
  };
  // The low nibble is read as four-bit two's complement: 0x08 gives 8 - 16 = -8 and 0xFF gives 15
  // - 16 = -1. The high nibble has no say, so 0xA0 reads as 0.
  const Case cases[] = {{0x0F, -1}, {0xFF, -1}, {0x07, 7}, {0x08, -8}, {0xA0, 0}, {0x31, 1}};
  for (const Case& c : cases) {
    tagSelectorAssignment entry{};
    entry.rxGainStep = c.stored;
    EXPECT_EQ(entry.GetRxGainStep(), c.expected) << int(c.stored);
  }
  tagSelectorAssignment entry{};
  entry.rxGainStep = 0xA0;
  entry.SetRxGainStep(-3);
  // In four bits -3 is 0xD, which joins the stored 0xA0.
  EXPECT_EQ(entry.rxGainStep, 0xAD) << "the high nibble is kept";
}

TEST(ConfigurationRecords, SelectorBlockUsedSizeFollowsTheCountWithinItsCapacity) {
  auto block = std::make_unique<tagSelectorAssignments>();
  // The size is 28 + 10 * count, so 1100 entries take 11028 bytes. The counts just outside the
  // range, 1101 and -1, yield the bare 28.
  const std::pair<std::int16_t, std::size_t> cases[] = {{0, 28}, {1, 38}, {1100, 11028}, {1101, 28}, {-1, 28}};
  for (auto [count, size] : cases) {
    block->selectorCount = count;
    EXPECT_EQ(SelectorAssignmentsUsedSize(*block), size) << count;
  }
}

TEST(ConfigurationRecords, AddressesShowLowestByteFirst) {
  EXPECT_EQ(Ipv4FieldToText(0x0100007F), "127.0.0.1");
  EXPECT_EQ(Ipv4FieldToText(0), "0.0.0.0");
  EXPECT_EQ(Ipv4FieldToText(0xFFFFFFFF), "255.255.255.255");
}

TEST(ConfigurationRecords, DoublesAtOddOffsetsKeepTheirBits) {
  tagClientOptions slot{};
  StoreF64(slot.panel.geoMappingLatitude, -33.8688);
  StoreF64(slot.panel.geoMappingLongitude, 151.2093);
  EXPECT_EQ(LoadF64(slot.panel.geoMappingLatitude), -33.8688);
  EXPECT_EQ(LoadF64(slot.panel.geoMappingLongitude), 151.2093);
  double check;
  // Byte 201 is not a multiple of 8, so the double is copied out rather than read through a
  // pointer.
  std::memcpy(&check, slot.bytes + 201, 8);
  EXPECT_EQ(check, -33.8688);
}

TEST(ClientTypes, TableKeepsDisplayOrderAndEndsWithNone) {
  const auto table = ClientTypeTable();
  ASSERT_EQ(table.size(), 28u);
  EXPECT_EQ(table[4].code, 15);
  EXPECT_EQ(table[5].code, 14);
  EXPECT_EQ(table[20].code, 103);
  EXPECT_EQ(table[21].code, 102);
  EXPECT_EQ(table.back().code, kClientTypeEnd);
  EXPECT_STREQ(table.back().longName, "None");
  ASSERT_NE(FindClientType(150), nullptr);
  EXPECT_STREQ(FindClientType(150)->shortName, "RTSP: Video Source");
  EXPECT_EQ(FindClientType(23), nullptr);
  // The closing row is in the table, yet a lookup of its code finds nothing.
  EXPECT_EQ(FindClientType(kClientTypeEnd), nullptr);
}

TEST(ClientTypes, RangesClassifyTypes) {
  struct Case {
    int type;
    bool panel, portlink, sip, rtsp, sipTrunk, rtsTrunk, radio;
  };
  const Case cases[] = {
      {9, false, false, false, false, false, false, false},   {10, true, false, false, false, false, false, false},
      {49, true, false, false, false, false, false, false},   {52, false, true, false, false, false, false, true},
      {53, false, true, false, false, false, true, false},    {101, false, false, true, false, true, false, false},
      {107, false, false, true, false, false, true, false},   {149, false, false, true, false, false, false, false},
      {150, false, false, false, true, false, false, false},  {151, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPanelType(c.type), c.panel) << c.type;
    EXPECT_EQ(IsPortlinkType(c.type), c.portlink) << c.type;
    EXPECT_EQ(IsSipType(c.type), c.sip) << c.type;
    EXPECT_EQ(IsRtspType(c.type), c.rtsp) << c.type;
    EXPECT_EQ(IsSipTrunkType(c.type), c.sipTrunk) << c.type;
    EXPECT_EQ(IsRtsTrunkType(c.type), c.rtsTrunk) << c.type;
    EXPECT_EQ(IsTwoWayRadioType(c.type), c.radio) << c.type;
  }
}

}  // namespace
}  // namespace orun
