#pragma once
// The panel report black-box tests read: when ORUN_TEST_PANEL_REPORT names
// a file, the main window writes its laid-out keys there after each change,
// one line a key:
//   <index> <left> <top> <right> <bottom> <on bits> <legend bits> <look> "<legend line 0>"[ blink]
// where on bits are the parts switched on (bit 0 part 0, bit 1 part 1),
// legend bits the legend lines that hold text (bit n line n: a selector's
// "L" is line 1, its "T" line 2, its gain line 3) and look is the face shown (the pair index of a two-face key, else the
// picture index) with the key's state bits in hexadecimal ("0/8": face 0,
// inactive; 0x10 is the voice-activity highlight); " blink" ends the line of
// a blinking key. The file is replaced whole, so a reader never sees half of it.
//
// The statistics dialog writes its fields beside it, in the same file name
// with ".statistics" added, at each refresh, one line a field:
//   <control id> "<text>"
// (StatisticsControlId, the client's name first).
//
// Threads: the user-interface thread only.
#include <string>

namespace orun {

class CPanelKeyView;
class CStatisticsLogic;

inline constexpr const char* kPanelReportVariable = "ORUN_TEST_PANEL_REPORT";
inline constexpr const char* kStatisticsReportSuffix = ".statistics";

std::string PanelReportText(const CPanelKeyView& keys);
// Writes the report when the variable names a file; false when it could not.
bool WritePanelReport(const CPanelKeyView& keys);

std::string StatisticsReportText(const CStatisticsLogic& statistics);
// Writes the statistics report when the variable names a file; false when it could not.
bool WriteStatisticsReport(const CStatisticsLogic& statistics);

}  // namespace orun
