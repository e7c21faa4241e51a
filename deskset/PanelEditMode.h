#pragma once
// What the numbers of the panel's edit mode mean: 0 normal, 1 and 2
// party-line editing, 3 and 4 selector assignment, 5 and 6 relocation.
namespace orun {

inline bool IsPartyLineMode(int mode) { return mode == 1 || mode == 2; }
inline bool IsAssignmentMode(int mode) { return mode == 3 || mode == 4; }
inline bool IsRelocationMode(int mode) { return mode == 5 || mode == 6; }
inline bool IsEditMode(int mode) { return mode >= 1 && mode <= 6; }

}  // namespace orun
