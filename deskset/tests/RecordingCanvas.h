/*
 * Each draw call appends one CanvasOp to a single list in call order, so a test can check both
 * what was drawn and what came on top of what.
 */
#pragma once
// A canvas that records what it is asked to draw, for tests of draw decisions.
#include <string>
#include <vector>

#include "deskset/ISkinCanvas.h"

namespace orun::test {

struct CanvasOp {
  enum Kind { Frame, Fill, Text } kind;
  // Points at the caller's picture without copying it, so it is usable only while that picture
  // lives; null for fills and texts.
  const CPixmap* picture = nullptr;
  SkinRect source;
  SkinRect target;  // frame target, fill rectangle or text rectangle
  FrameMode mode = FrameMode::Blend;
  std::uint32_t colour = 0;
  std::string text;
  CSkinFont font;
  TextPlacement placement = TextPlacement::CentredMiddle;
};

class CRecordingCanvas final : public ISkinCanvas {
 public:
  void DrawFrame(const CPixmap& picture, const SkinRect& source, const SkinRect& target, FrameMode mode) override {
    ops.push_back({CanvasOp::Frame, &picture, source, target, mode});
  }
  void FillRect(const SkinRect& rect, std::uint32_t colour) override {
    // The braces fill CanvasOp by position, so reordering its members breaks these initialisers.
    ops.push_back({CanvasOp::Fill, nullptr, {}, rect, FrameMode::Copy, colour});
  }
  void DrawTextLine(std::string_view text, const SkinRect& rect, const CSkinFont& font, std::uint32_t colour,
                    TextPlacement placement) override {
    ops.push_back({CanvasOp::Text, nullptr, {}, rect, FrameMode::Copy, colour, std::string(text), font, placement});
  }

  // Returns copies in their original relative order.
  std::vector<CanvasOp> Of(CanvasOp::Kind kind) const {
    std::vector<CanvasOp> found;
    for (const CanvasOp& op : ops) {
      if (op.kind == kind) found.push_back(op);
    }
    return found;
  }

  std::vector<CanvasOp> ops;
};

}  // namespace orun::test
