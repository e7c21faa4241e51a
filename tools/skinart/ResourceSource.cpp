#include "tools/skinart/ResourceSource.h"

#include <algorithm>
#include <cstdio>

namespace orun::skinart {
namespace {

std::string ArrayName(const RenderedPicture& p) {
  return std::string("k") + (p.picture.kind == ArtKind::Png ? "Png" : "Bitmap") + std::to_string(p.picture.id);
}

void AppendBytes(std::string& out, const std::vector<unsigned char>& bytes) {
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
    out += hex;
    if (i % 16 == 15) out += '\n';
  }
  out += '\n';
}

}  // namespace

std::string ResourceSource(std::vector<RenderedPicture> pictures) {
  std::sort(pictures.begin(), pictures.end(), [](const RenderedPicture& a, const RenderedPicture& b) {
    return a.picture.id != b.picture.id ? a.picture.id < b.picture.id : a.picture.kind < b.picture.kind;
  });
  std::string out =
      "// Generated at build time by orun-skinart (tools/skinart); do not edit.\n"
      "#include \"deskset/SkinResources.h\"\n\n"
      "namespace orun {\nnamespace {\n\n";
  for (const RenderedPicture& p : pictures) {
    out += "const unsigned char " + ArrayName(p) + "[] = {\n";
    AppendBytes(out, p.png);
    out += "};\n\n";
  }
  out += "const SkinResource kResources[] = {\n";
  for (const RenderedPicture& p : pictures) {
    out += "    {" + std::to_string(p.picture.id) + ", SkinResourceKind::" +
           (p.picture.kind == ArtKind::Png ? "Png" : "Bitmap") + ", " + ArrayName(p) + ", sizeof " + ArrayName(p) +
           "},\n";
  }
  out += "};\n\n}  // namespace\n\nstd::span<const SkinResource> SkinResources() { return kResources; }\n\n}  // namespace orun\n";
  return out;
}

}  // namespace orun::skinart
