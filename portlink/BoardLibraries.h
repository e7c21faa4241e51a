#pragma once
// The voice-board libraries opened by name, with every entry point looked up
// by name. Loaded once for the process and kept.
#include <string>

#include "platform/BoardEntryPoints.h"

namespace orun {

struct BoardEntries {
#define ORUN_BOARD_ENTRY_MEMBER(library, name) decltype(&::name) name = nullptr;
  ORUN_BOARD_ENTRY_POINTS(ORUN_BOARD_ENTRY_MEMBER)
#undef ORUN_BOARD_ENTRY_MEMBER
};

// The process's entries: all filled by a successful LoadBoardLibraries.
BoardEntries& Board();
// False at the first library or entry point missing (traced; the library
// being read is released).
bool LoadBoardLibraries();
// Why the last LoadBoardLibraries failed ("libsrlmt.so: cannot open shared
// object file ..."); "not loaded" before the first call.
std::string BoardLoadError();

}  // namespace orun
