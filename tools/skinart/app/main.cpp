// orun-skinart <folder>: draws Deskset's skin artwork into folder (the build
// runs it; no display is needed).
#include <cstdio>
#include <string>

#include "tools/skinart/ArtCairo.h"
#include "tools/skinart/SkinArtRun.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orun-skinart <output folder>\n");
    return 2;
  }
  std::string error;
  const bool written = orun::skinart::WriteArtwork(argv[1], error);
  orun::skinart::ReleaseFontCaches();
  if (!written) {
    std::fprintf(stderr, "orun-skinart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
