#include "portlink/BoardLibraries.h"

#include "common/log/Trace.h"
#include "platform/CSharedLibrary.h"

namespace orun {

namespace {
constexpr int kLibraryCount = 3;
const char* const kLibraryNames[kLibraryCount] = {
#define ORUN_BOARD_LIBRARY_NAME(index, name) name,
    ORUN_BOARD_LIBRARIES(ORUN_BOARD_LIBRARY_NAME)
#undef ORUN_BOARD_LIBRARY_NAME
};
// Written at start-up (Initialize) before any reader.
std::string& LoadError() {
  static std::string error = "the board libraries were not loaded";
  return error;
}

}  // namespace

std::string BoardLoadError() { return LoadError(); }

BoardEntries& Board() {
  static BoardEntries entries;
  return entries;
}

bool LoadBoardLibraries() {
  // Never released once loaded, not even at exit: our event thread and the
  // library's own threads run for the whole process, and a library unloaded
  // by the exit handlers under them would crash the process as it ends.
  static CSharedLibrary* const libraries = new CSharedLibrary[kLibraryCount];
  for (int i = 0; i < kLibraryCount; ++i) {
    if (!libraries[i].IsOpen() && !libraries[i].Open(kLibraryNames[i])) {
      TracePrint("Dialogic library %s not loaded: %s", kLibraryNames[i], libraries[i].GetError().c_str());
      LoadError() = libraries[i].GetError();
      return false;
    }
  }
  BoardEntries found;
#define ORUN_BOARD_ENTRY_FIND(library, name)                                                    \
  found.name = reinterpret_cast<decltype(&::name)>(libraries[library].Find(#name));           \
  if (!found.name) {                                                                            \
    TracePrint("Dialogic entry point %s not found: %s", #name, libraries[library].GetError().c_str()); \
    LoadError() = libraries[library].GetError();                                                \
    libraries[library].Close();                                                                 \
    return false;                                                                               \
  }
  ORUN_BOARD_ENTRY_POINTS(ORUN_BOARD_ENTRY_FIND)
#undef ORUN_BOARD_ENTRY_FIND
  Board() = found;
  LoadError().clear();
  return true;
}

}  // namespace orun
