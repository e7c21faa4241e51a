#pragma once
// Writes the whole artwork into a folder: <id>.png for every picture,
// contact-sheet.png for review and SkinArtResources.cpp for the build.
// Files whose bytes are unchanged are not rewritten, so a rerun does not
// trigger a rebuild.
#include <string>

namespace orun::skinart {

bool WriteArtwork(const std::string& folder, std::string& error);

}  // namespace orun::skinart
