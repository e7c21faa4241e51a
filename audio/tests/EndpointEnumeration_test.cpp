/*
 * Checks how raw device entries become the names and references of a CFilterList. GetDeviceName is
 * tested on a plain vector first, then EnumFiltersToList on a fake server whose lists and errors
 * the tests set. Failures are checked twice, by the returned value and by the exact trace text, so
 * rewording a trace breaks these tests.
 */
#include "audio/EndpointEnumeration.h"

#include <gtest/gtest.h>

#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// A missing description and an unreadable entry are different cases: std::nullopt gives the name
// "Unknown", while readable = false gives no name at all.
AudioDeviceInfo Device(const char* name, std::optional<std::string> description, bool readable = true) {
  return AudioDeviceInfo{name, std::move(description), readable};
}

TEST(GetDeviceName, GivesTheDescriptionOrUnknownAndNothingForUnreadableEntries) {
  test::CTraceCapture trace;
  // The limit counts characters, not bytes: the expected name has 255 characters in 256 bytes. A
  // cut after 255 bytes would split the first two-byte character.
  const std::string longName = std::string(254, 'a') + "\xC3\xA9\xC3\xA9";  // 256 characters, the last two 2-byte
  const std::vector<AudioDeviceInfo> devices{Device("sink.a", "Desk Speaker"), Device("sink.b", std::nullopt),
                                             Device("sink.c", "Broken", false), Device("sink.d", longName)};
  EXPECT_EQ(GetDeviceName(devices, 0), "Desk Speaker");
  EXPECT_EQ(GetDeviceName(devices, 1), "Unknown");
  EXPECT_EQ(GetDeviceName(devices, 2), std::nullopt);
  EXPECT_EQ(trace.Count("GetDeviceName: Unable to retrieve friendly name for device 2 : "), 1);
  EXPECT_EQ(GetDeviceName(devices, 3), std::string(254, 'a') + "\xC3\xA9");
  // The valid indexes are 0 to 3, so 4 is the first one past the end.
  for (int outside : {-1, 4, 1000}) {
    EXPECT_EQ(GetDeviceName(devices, outside), std::nullopt);
    EXPECT_EQ(trace.Count("GetDeviceName: Unable to get device " + std::to_string(outside) + ": "), 1);
  }
}

TEST(EnumFiltersToList, ListsNamesWithReferencesAndSkipsAnUnreadableEntry) {
  test::CTraceCapture trace;
  test::CFakeAudioDevices devices;
  // Skipping "mic.b" moves "mic.c" up to row 1, so a row in the list is not an index into the
  // devices.
  devices.capture = {Device("mic.a", "Desk Microphone"), Device("mic.b", "x", false), Device("mic.c", std::nullopt)};
  devices.render = {Device("sink.a", "Speaker")};
  CFilterList list;
  ASSERT_EQ(EnumFiltersToList(devices, 1, list), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Name(0), "Desk Microphone");
  EXPECT_EQ(list.Moniker(0), "mic.a");
  EXPECT_EQ(list.Name(1), "Unknown");
  EXPECT_EQ(list.Moniker(1), "mic.c");
  EXPECT_EQ(trace.Count("EnumFiltersToList: GetDeviceName: Name not found"), 1);
  EXPECT_EQ(trace.Count("EnumFiltersToList: GetDeviceName: Name: 'Desk Microphone'"), 1);

  CFilterList renders;
  ASSERT_EQ(EnumFiltersToList(devices, 0, renders), 0);
  EXPECT_EQ(renders.Find(-1, "Speaker"), 0);
}

TEST(EnumFiltersToList, ReportsAnUnreachableServerAFailedListingAndABadDirection) {
  test::CTraceCapture trace;
  test::CFakeAudioDevices devices;
  devices.render = {Device("sink.a", "Speaker")};
  CFilterList list;
  // The error comes back with its sign, but the trace shows its magnitude: -6 is returned and
  // 0x00000006 is written.
  devices.connectError = -6;
  EXPECT_EQ(EnumFiltersToList(devices, 0, list), -6);
  EXPECT_EQ(trace.Count("EnumFiltersToList: CoCreateInstance: 0x00000006"), 1);
  // The connection has to succeed again, or the listing error set next would not be reached.
  devices.connectError = 0;
  devices.listError = -9;
  EXPECT_EQ(EnumFiltersToList(devices, 0, list), -9);
  EXPECT_EQ(trace.Count("EnumFiltersToList: EnumAudioEndpoints: Unable to retrieve device collection: 9"), 1);
  devices.listError = 0;
  for (int direction : {-1, 2, 99}) EXPECT_LT(EnumFiltersToList(devices, direction, list), 0);
  // None of the five failed calls may leave a row behind, although "sink.a" was there to be
  // listed.
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace orun
