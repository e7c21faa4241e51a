/*
 * Maps the numeric ids of system sounds to file names and back by scanning one constant table from
 * its start. The accessor hands out the same rows, so a row added to the table reaches both
 * lookups too.
 */
#include "server/config/SystemSounds.h"

#include <array>

namespace orun {
namespace {

// The row with id 0 has to stay last: the lookup by id stops there, so a row placed behind it
// could not be found by its id.
constexpr std::array<SystemSoundRow, 31> kSounds{{
    {1, "LowBatteryAlertDisplayed.wav"}, {2, "BatteryLevel@05.wav"},  {3, "BatteryLevel@10.wav"},
    {4, "BatteryLevel@15.wav"},          {5, "BatteryLevel@20.wav"},  {6, "BatteryLevel@25.wav"},
    {7, "BatteryLevel@30.wav"},          {8, "SelectorTalkOn.wav"},   {9, "SelectorTalkOff.wav"},
    {10, "SelectorListenOn.wav"},        {11, "SelectorListenOff.wav"}, {12, "ClientConnect.wav"},
    {13, "ClientDisconnect.wav"},        {14, "DTMF_0.wav"},          {15, "DTMF_1.wav"},
    {16, "DTMF_2.wav"},                  {17, "DTMF_3.wav"},          {18, "DTMF_4.wav"},
    {19, "DTMF_5.wav"},                  {20, "DTMF_6.wav"},          {21, "DTMF_7.wav"},
    {22, "DTMF_8.wav"},                  {23, "DTMF_9.wav"},          {24, "DTMF_Star.wav"},
    {25, "DTMF_Pound.wav"},              {26, "DialTone.wav"},        {27, "Ringing.wav"},
    {28, "Connect.wav"},                 {29, "Disconnect.wav"},      {30, "ReorderTone.wav"},
    {0, ""},
}};

}  // namespace

std::span<const SystemSoundRow> SystemSoundTable() { return kSounds; }

std::string GetSystemSoundFileName(std::uint32_t id) {
  for (const SystemSoundRow& row : kSounds) {
    if (row.id == id || row.id == 0) return row.fileName;
  }
  return {};
}

// The end row is passed over, so 0 comes back for lack of a match and not as the id of a row.
std::uint32_t GetSystemSoundId(std::string_view fileName) {
  for (const SystemSoundRow& row : kSounds) {
    if (row.id != 0 && fileName == row.fileName) return row.id;
  }
  return 0;
}

}  // namespace orun
