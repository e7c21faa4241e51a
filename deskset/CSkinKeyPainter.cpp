/*
 * Draws one key from its current state without changing it. Paint settles what kind of key it is,
 * ChooseFrame turns state bits, lit parts and blink phase into a picture, column and row, and
 * PaintPicture copies or blends that frame. A key with the selector command gets its legends last,
 * over the picture. A body or fill colour of 0 means none, so it leads to a default or to no fill.
 */
#include "deskset/CSkinKeyPainter.h"

#include "deskset/CSkinButton.h"

namespace orun {
namespace {

SkinRect FrameRect(int column, int row, int width, int height) {
  return RectOfSize(column * width, row * height, width, height);
}

// One inset pixel on each side.
SkinRect Inset(const SkinRect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

}  // namespace

void CSkinKeyPainter::Paint(ISkinCanvas& canvas) const {
  if (m_key.PictureIndex() < 0 || !m_key.IsUsable()) return;
  if (m_key.Style() & kStyleLabel) {
    PaintLabel(canvas);
    return;
  }
  // The track goes first so that the knob, drawn as the key's own picture, lies on top.
  if (m_key.Style() & kStyleSliderBit) PaintTrack(canvas);
  const Frame frame = ChooseFrame();
  const CSkinImage* image = m_key.Picture(frame.picture);
  if (!image) return;
  PaintPicture(canvas, *image, frame);
  // Tested by command rather than style, because SetStyle can make another key selector-style
  // while its commands stay.
  if (m_key.GetCommand(0).id == kSelectorCommand) PaintLegends(canvas, *image);
}

void CSkinKeyPainter::PaintLabel(ISkinCanvas& canvas) const {
  const CSkinImage* image = m_key.Picture(m_key.PictureIndex());
  if (!image) return;
  const SkinTextArea area = image->GetTextArea(0);
  const SkinRect& client = m_key.ClientRect();
  canvas.DrawTextLine(m_key.Legend(0), area.rect.Moved(client.left, client.top), *area.font, kWhiteColour,
                      TextPlacement::RightTop);
}

void CSkinKeyPainter::PaintTrack(ISkinCanvas& canvas) const {
  const CSkinImage* track = m_key.Picture(1);
  if (!track) return;
  const SkinRect& trackClient = m_key.TrackClientRect();
  if (track->IsPng()) {
    const SkinRect target = m_key.TrackDesignRect().At(trackClient.left, trackClient.top);
    canvas.DrawFrame(track->Image(), FrameRect(0, 0, track->GetSourceFrameWidth(), track->GetSourceFrameHeight()),
                     target, FrameMode::Blend);
    return;
  }
  // A bitmap track is copied from its left end to just past the knob's left edge.
  const int width = m_key.ClientRect().left - trackClient.left + 1;
  // With the knob at x 150 and the track at 100 the width is 51, so the copy ends under the knob.
  const SkinRect part = RectOfSize(0, 0, width, m_key.TrackDesignRect().Height());
  canvas.DrawFrame(track->Image(), part, part.At(trackClient.left, trackClient.top), FrameMode::Copy);
}

CSkinKeyPainter::Frame CSkinKeyPainter::ChooseFrame() const {
  const std::uint32_t state = m_key.State();
  const bool selector = (m_key.Style() & kStyleSelector) != 0;
  const bool anyOn = m_key.IsPartOn(0) || m_key.IsPartOn(1);
  // Column 0 is off and 1 is on. A selector's pressed bit is ignored, as its parts decide; other
  // keys light when pressed.
  Frame frame{m_key.PictureIndex(), ((state & kKeyPressed) && !selector) || anyOn ? 1 : 0, 0};
  if (m_key.IsBlinking()) {
    const bool lit = m_key.BlinkPhase();
    if (!m_key.IsBlinkingSplit()) {
      frame.column = lit ? 1 : 0;
    } else if (!m_key.IsPartOn(0)) {
      // Part 0 is off: the lit phase shows picture 4 and the dark phase column 0 of the current
      // picture. With part 0 on, the lit phase shows picture 2 and the dark phase leaves the
      // steady frame.
      frame.column = lit ? 1 : 0;
      if (lit) frame.picture = 4;
    } else if (lit) {
      frame.picture = 2;
      frame.column = 1;
    }
  }
  if (state & (kKeyHover | kKeyHighlighted)) frame.column += 2;
  // Must follow the hover step: a lit, hovered key gets 1 + 2 = 3, while an inactive one ends at 4
  // whatever came before.
  if (state & kKeyInactive) frame.column = 4;
  // An inactive toggle takes its row from the pressed bit, so it still shows its position. The
  // style is compared whole, so a toggle with further style bits uses the pair row.
  if (m_key.Style() == kStyleToggle && (state & kKeyInactive)) {
    frame.row = (state & kKeyPressed) ? 1 : 0;
  } else {
    frame.row = m_key.PairIndex();
  }
  return frame;
}

// Highlight outranks inactive, and both outrank the plain state. Reversing swaps roles: the text
// colour fills the body here, and PaintLegends writes in the background colour. A highlighted key
// ignores reversing.
std::uint32_t CSkinKeyPainter::BodyColour() const {
  const CSelectorSettings& shared = m_key.Settings();
  const std::uint32_t state = m_key.State();
  if (state & kKeyHighlighted) {
    return shared.HighlightBackground() != 0 ? shared.HighlightBackground() : m_key.BackgroundColour();
  }
  if (state & kKeyInactive) {
    if (m_key.IsReversed()) return m_key.InactiveTextColour();
    return m_key.InactiveBackgroundColour() != 0 ? m_key.InactiveBackgroundColour()
                                                 : shared.DefaultInactiveBackground();
  }
  if (m_key.IsReversed()) return m_key.TextColour();
  return m_key.BackgroundColour() != 0 ? m_key.BackgroundColour() : shared.DefaultBackground();
}

void CSkinKeyPainter::PaintPicture(ISkinCanvas& canvas, const CSkinImage& image, const Frame& frame) const {
  const SkinRect& client = m_key.ClientRect();
  const SkinRect target = m_key.DesignRect().At(client.left, client.top);
  if (image.HasMask()) {
    // The bitmap form was stretched to display size at load; masked pixels are transparent.
    const SkinRect source =
        FrameRect(frame.column, frame.row, image.GetDisplayFrameWidth(), image.GetDisplayFrameHeight());
    canvas.DrawFrame(image.Bitmap(), source, target, FrameMode::Blend);
    return;
  }
  const SkinRect source = FrameRect(frame.column, frame.row, image.GetSourceFrameWidth(), image.GetSourceFrameHeight());
  if (image.IsPng()) {
    if (m_key.GetCommand(0).id == kSelectorCommand) {
      const CSelectorSettings& shared = m_key.Settings();
      const CSkinImage* background = shared.SelectorBackground();
      const bool normal = !(m_key.State() & (kKeyHighlighted | kKeyInactive));
      // The shared backdrop stands in for a missing default colour. A key with its own colour
      // still fills over it, covering all but a one-pixel rim.
      if (normal && shared.DefaultBackground() == 0 && background) {
        canvas.DrawFrame(background->Image(),
                         FrameRect(0, 0, background->GetSourceFrameWidth(), background->GetSourceFrameHeight()),
                         target, FrameMode::Blend);
      }
      const std::uint32_t body = BodyColour();
      if (body != 0) canvas.FillRect(Inset(target), body);
    }
    canvas.DrawFrame(image.Image(), source, target, FrameMode::Blend);
  } else if (!image.Image().IsEmpty()) {
    canvas.DrawFrame(image.Image(), source, target, FrameMode::Copy);
  } else if (!image.Bitmap().IsEmpty()) {
    // A picture with only the bitmap form and no mask is copied plain, so it shows.
    const SkinRect bitmapSource =
        FrameRect(frame.column, frame.row, image.GetDisplayFrameWidth(), image.GetDisplayFrameHeight());
    canvas.DrawFrame(image.Bitmap(), bitmapSource, target, FrameMode::Copy);
  }
}

// The first matching state sets the colours, in the order highlighted, hover, inactive, reversed.
// Over a PNG the fill mostly stays 0, because PaintPicture has already filled the body and a
// second fill would cover the picture.
void CSkinKeyPainter::PaintLegends(ISkinCanvas& canvas, const CSkinImage& image) const {
  const CSelectorSettings& shared = m_key.Settings();
  const std::uint32_t state = m_key.State();
  const SkinRect& client = m_key.ClientRect();
  const SkinTextArea main = image.GetTextArea(0);
  const SkinRect rect = main.rect.Moved(client.left, client.top);
  bool bold = shared.BoldLegends();
  std::uint32_t text = m_key.TextColour();
  std::uint32_t fill = 0;  // 0: transparent
  const bool png = image.IsPng();
  if (state & kKeyHighlighted) {
    std::uint32_t back = shared.HighlightBackground();
    text = shared.HighlightText();
    if (shared.HighlightText() == 0 && shared.HighlightBackground() == 0) {
      text = m_key.TextColour();
      back = m_key.BackgroundColour();
      // With no shared highlight colours, the changed weight is what sets the legend apart.
      bold = !bold;
    }
    fill = png ? 0 : back;
  } else if (state & kKeyHover) {
    fill = png ? 0 : m_key.BackgroundColour();
  } else if (state & kKeyInactive) {
    if (m_key.IsReversed()) {
      text = m_key.InactiveBackgroundColour() != 0 ? m_key.InactiveBackgroundColour() : kWhiteColour;
    } else {
      fill = m_key.InactiveBackgroundColour();  // filled even over a PNG picture
      text = m_key.InactiveTextColour();
    }
  } else if (m_key.IsReversed()) {
    text = m_key.BackgroundColour() != 0 ? m_key.BackgroundColour() : kWhiteColour;
  } else {
    fill = png ? 0 : m_key.BackgroundColour();
  }
  // Flips rather than sets: with bold legends on, hovering makes the text normal.
  if (state & kKeyHover) bold = !bold;
  if (fill != 0) canvas.FillRect(rect, fill);
  const CSkinFont& font = bold && main.boldFont->IsValid() ? *main.boldFont : *main.font;
  canvas.DrawTextLine(m_key.Legend(0), rect, font, text, TextPlacement::CentredMiddle);
  if (state & kKeyInactive) return;
  for (int line = 1; line < CSkinButton::kLegendLines; ++line) {
    if (m_key.Legend(line).empty()) continue;
    const SkinTextArea area = image.GetTextArea(line);
    canvas.DrawTextLine(m_key.Legend(line), area.rect.Moved(client.left, client.top), *area.font,
                        m_key.TextColour(), TextPlacement::CentredTop);
  }
}

}  // namespace orun
