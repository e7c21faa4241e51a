#pragma once
// A key window that records posted commands and invalidated rectangles.
#include <cstdint>
#include <vector>

#include "deskset/ISkinKeyWindow.h"

namespace orun::test {

struct PostedCommand {
  std::uint32_t id;
  std::uint32_t parameter;
  bool operator==(const PostedCommand&) const = default;
};

class CRecordingKeyWindow final : public ISkinKeyWindow {
 public:
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { posts.push_back({id, parameter}); }
  void Invalidate(const SkinRect& rect) override { invalidated.push_back(rect); }

  // The part bits of each posted selector command.
  std::vector<std::uint32_t> PostedBits() const {
    std::vector<std::uint32_t> bits;
    for (const PostedCommand& post : posts) bits.push_back(post.parameter >> 16);
    return bits;
  }

  std::vector<PostedCommand> posts;
  std::vector<SkinRect> invalidated;
};

}  // namespace orun::test
