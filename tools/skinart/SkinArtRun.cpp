/*
 * Renders the catalogue once, then derives every output from that one result: the single PNGs, the
 * contact sheet and the generated source.
 */
#include "tools/skinart/SkinArtRun.h"

#include <optional>
#include <string_view>

#include "platform/File.h"
#include "tools/skinart/ContactSheet.h"
#include "tools/skinart/ResourceSource.h"

namespace orun::skinart {
namespace {

// A file that is missing or can't be read counts as changed and is written. The error is set only
// when that write fails.
bool WriteIfChanged(const std::string& path, std::string_view bytes, std::string& error) {
  const std::optional<std::string> existing = ReadWholeFile(path);
  if (existing && *existing == bytes) return true;
  if (WriteFileAtomic(path, bytes)) return true;
  error = "cannot write " + path;
  return false;
}

// Borrows the bytes without copying. A temporary argument lives until the end of the full
// expression, which covers the write below.
std::string_view View(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool WriteArtwork(const std::string& folder, std::string& error) {
  if (!CreateFolders(folder)) {
    error = "cannot create " + folder;
    return false;
  }
  const std::vector<RenderedPicture> pictures = RenderCatalogue();
  for (const RenderedPicture& p : pictures) {
    if (p.png.empty()) {
      error = "cannot encode picture " + std::to_string(p.picture.id);
      return false;
    }
    if (!WriteIfChanged(folder + "/" + std::to_string(p.picture.id) + ".png", View(p.png), error)) return false;
  }
  // The && stops at the first failure, so error names the file that caused it.
  return WriteIfChanged(folder + "/contact-sheet.png", View(RenderContactSheet(pictures)), error) &&
         WriteIfChanged(folder + "/SkinArtResources.cpp", ResourceSource(pictures), error);
}

}  // namespace orun::skinart
