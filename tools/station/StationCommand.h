#pragma once
// The commands a staying station reads, one per line of standard input:
//   talk on LABEL | talk off LABEL | listen on LABEL | listen off LABEL
//   voice on | voice off   the station's voice activity (CLIENT_VOICE_ACTIVITY_STATE_CHANGE)
//   status [LEVEL STATE]   a 24-byte status report (the first one puts a panel online),
//                          with a battery level and state (else 255: none)
//   send MS      speak the sound (WAV file or tone) for MS ms, then a stop
//   codec N      ask Crossbar for codec N (its audio settings), then use it
//   wait MS      pause
//   save FILE    write what was heard since the last save as a WAV file
//   quit         log out
// Blank lines and lines starting with # are skipped.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

enum class StationCommandKind : std::uint8_t { None, TalkOn, TalkOff, ListenOn, ListenOff, Send, Codec, Wait, Save, Quit,
                                               Voice, Status };

struct StationCommand {
  StationCommandKind kind = StationCommandKind::None;
  std::int32_t value = 0;  // label id, milliseconds, codec number or voice state (1 on, 0 off)
  std::int32_t battery = 255;  // status: battery level and state
  std::int32_t batteryState = 255;
  std::string text;        // file name
};

// False with a reason for a line that is no command; None for a line to skip.
[[nodiscard]] bool ParseStationCommand(std::string_view line, StationCommand& command, std::string& error);

}  // namespace orun
