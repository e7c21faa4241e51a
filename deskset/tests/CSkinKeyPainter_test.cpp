// Draw decisions of the skin keys on a recording canvas: picture, frame
// column and row, the selector's body colour, legend colours and weight.
#include <functional>

#include "deskset/tests/RecordingCanvas.h"
#include "deskset/tests/SkinKeyFixture.h"

namespace orun::test {
namespace {

// The four colours are distinct, so a mix-up of roles shows at once. None is 0, because 0 stands
// for no colour of its own or no fill in these tests.
constexpr std::uint32_t kText = 0xFFFFFF;
constexpr std::uint32_t kBody = 0xFA5A28;
constexpr std::uint32_t kInactiveText = 0xA0A0A0;
constexpr std::uint32_t kInactiveBody = 0x404040;

class PainterTest : public SkinKeyFixture {
 protected:
  PainterTest() {
    m_settings.SetDefaultColours(kText, kBody);
    m_settings.SetDefaultInactiveColours(kInactiveText, kInactiveBody);
  }

  // Builds a selector whose own colours are all 0, which makes it fall back to the defaults set in
  // the constructor. Legend 0 is the main line and legend 1 a small one. The ampersand checks that
  // the text reaches the canvas unchanged.
  CSkinButton& LegendKey(int parts, int picture) {
    CSkinButton& key = Selector(parts, picture);
    key.SetColours(0, 0);
    key.SetInactiveColours(0, 0);
    key.SetLegend(0, "Alpha & Co");
    key.SetLegend(1, "L");
    return key;
  }

  // Which of the fixture's pictures a frame was drawn from (-1: another).
  int PictureOf(const CanvasOp& op) const {
    for (int i = 0; i < 6; ++i) {
      // Frames are recognised by the address of the pixmap that was drawn. A picture may be drawn
      // from Image() or from Bitmap(), depending on its loader, so both are compared.
      if (op.picture == &m_pictures[i].Image() || op.picture == &m_pictures[i].Bitmap()) return i;
    }
    return -1;
  }

  // Every call records on a new canvas, so the operations seen belong to this one draw.
  CRecordingCanvas Draw(CSkinButton& key) {
    CRecordingCanvas canvas;
    key.Draw(canvas);
    return canvas;
  }
};

// Each row brings a new key into one state and states the single frame, the fills and the text
// expected from it. On adds one column and hover adds two, so on and hover together give column 3,
// while inactive has column 4 to itself.
TEST_F(PainterTest, SelectorDrawDecisions) {
  // What one draw should show. The picture is an index into the fixture's pictures, and column and
  // row pick the frame inside it.
  struct Look {
    int picture, column, row;
    std::uint32_t body;        // fill of the key body, 0 for none
    std::uint32_t legendFill;  // fill behind the legend, 0 for none
    std::uint32_t legendText;
    bool bold;
  };
  struct Case {
    const char* what;
    int parts;
    std::function<void(CSkinButton&)> setUp;
    Look look;
  } const cases[] = {
      {"normal", 1, [](CSkinButton&) {}, {0, 0, 0, kBody, 0, kText, false}},
      {"on", 1, [&](CSkinButton& k) { k.LatchOn(m_window, 1, false); }, {0, 1, 0, kBody, 0, kText, false}},
      {"hover", 1, [&](CSkinButton& k) { Move(k, PartX(0, 1), kMiddleY); }, {0, 2, 0, kBody, 0, kText, true}},
      {"on and hover", 1,
       [&](CSkinButton& k) {
         k.LatchOn(m_window, 1, false);
         Move(k, PartX(0, 1), kMiddleY);
       },
       {0, 3, 0, kBody, 0, kText, true}},
      {"inactive: its own colours, legend filled even over a PNG", 1,
       [&](CSkinButton& k) { k.Deactivate(m_window, false); },
       {0, 4, 0, kInactiveBody, kInactiveBody, kInactiveText, false}},
      {"highlighted, both shared highlight colours 0: own colours, bold", 1,
       [&](CSkinButton& k) { k.SetHighlight(m_window, true); }, {0, 2, 0, kBody, 0, kText, true}},
      {"highlighted and hovered, shared colours 0: the weight flips back", 1,
       [&](CSkinButton& k) {
         // Highlight alone and hover alone each make the legend bold. Together they cancel out and
         // the legend is regular again, while the frame stays in column 2.
         k.SetHighlight(m_window, true);
         Move(k, PartX(0, 1), kMiddleY);
       },
       {0, 2, 0, kBody, 0, kText, false}},
      {"highlighted with shared colours", 1,
       [&](CSkinButton& k) {
         // The first colour is for the text and the second for the body. With colours to show the
         // highlight, the weight stays regular.
         m_settings.SetHighlightColours(0x00FFFF, 0x0000FF);
         k.SetHighlight(m_window, true);
       },
       {0, 2, 0, 0x0000FF, 0, 0x00FFFF, false}},
      {"reversed", 1, [](CSkinButton& k) { k.SetReversed(true); }, {0, 0, 0, kText, 0, kBody, false}},
      {"reversed and inactive", 1,
       [&](CSkinButton& k) {
         // Reversing swaps text and body, for the inactive pair too. Unlike the plain inactive
         // key, this one gets no fill behind its legend.
         k.SetReversed(true);
         k.Deactivate(m_window, false);
       },
       {0, 4, 0, kInactiveText, 0, kInactiveBody, false}},
      {"split, part 0 on: picture D", 2, [&](CSkinButton& k) { k.LatchOn(m_window, 2, false); },
       {3, 1, 0, kBody, 0, kText, false}},
      {"split, part 1 on: picture E", 2, [&](CSkinButton& k) { k.LatchOn(m_window, 1, false); },
       {4, 1, 0, kBody, 0, kText, false}},
      {"split, both on: picture C", 2, [&](CSkinButton& k) { k.LatchOn(m_window, 3, false); },
       {2, 1, 0, kBody, 0, kText, false}},
      {"split, both off again: the last picture, dark", 2,
       [&](CSkinButton& k) {
         // In a split key bit 1 stands for part 1 and bit 2 for part 0. The key is drawn once
         // while part 1 is lit, from picture E, and after the part goes off the same picture is
         // expected in column 0.
         k.LatchOn(m_window, 1, false);
         CRecordingCanvas ignored;
         k.Draw(ignored);
         k.LatchOff(m_window, 1);
       },
       {4, 0, 0, kBody, 0, kText, false}},
      {"blinking split key, part 0 off, lit phase: picture E lit", 2,
       [&](CSkinButton& k) {
         // The tick at 50 falls within the first 150, the lit phase. The blink lights part 1, so
         // with part 0 off the key looks as if only part 1 were on.
         k.StartBlink(m_window, 150, 1850);
         k.BlinkTick(m_window, 50);
       },
       {4, 1, 0, kBody, 0, kText, false}},
      {"blinking split key, part 0 on, lit phase: picture C lit", 2,
       [&](CSkinButton& k) {
         // With part 0 latched on, the lit phase looks like both parts on, which is picture C.
         k.LatchOn(m_window, 2, false);
         k.StartBlink(m_window, 150, 1850);
         k.BlinkTick(m_window, 50);
       },
       {2, 1, 0, kBody, 0, kText, false}},
      {"blinking single key, dark phase", 1,
       [&](CSkinButton& k) {
         // The tick at 200 is past the first 150 and so in the dark phase. The key shows column 0
         // although it is latched on, so the blink wins over the latch.
         k.LatchOn(m_window, 1, false);
         k.StartBlink(m_window, 150, 1850);
         k.BlinkTick(m_window, 200);
       },
       {0, 0, 0, kBody, 0, kText, false}},
  };
  for (const Case& c : cases) {
    // The settings are shared by all rows and one row sets these colours, so they are cleared
    // before each key. Otherwise every highlighted row after it would change.
    m_settings.SetHighlightColours(0, 0);
    // Split keys start from picture 2, so the looks with one part lit come from pictures 3 and 4.
    CSkinButton& key = LegendKey(c.parts, c.parts == 1 ? 0 : 2);
    c.setUp(key);
    const CRecordingCanvas canvas = Draw(key);
    const std::vector<CanvasOp> frames = canvas.Of(CanvasOp::Frame);
    ASSERT_EQ(frames.size(), 1u) << c.what;
    const CanvasOp& frame = frames[0];
    const SkinRect keyRect = key.ClientRect();
    EXPECT_EQ(PictureOf(frame), c.look.picture) << c.what;
    // A frame is 100 x 34 pixels, so column 3 starts at x = 300.
    EXPECT_EQ(frame.source, RectOfSize(c.look.column * 100, c.look.row * 34, 100, 34)) << c.what;
    EXPECT_EQ(frame.target, keyRect) << c.what;
    EXPECT_EQ(frame.mode, FrameMode::Blend) << c.what;

    const std::vector<CanvasOp> fills = canvas.Of(CanvasOp::Fill);
    std::uint32_t body = 0;
    std::uint32_t legendFill = 0;
    const SkinRect inset{keyRect.left + 1, keyRect.top + 1, keyRect.right - 1, keyRect.bottom - 1};
    const SkinRect legendRect{keyRect.left + 4, keyRect.top + 8, keyRect.left + 96, keyRect.top + 26};
    // Fills are told apart by their rectangle alone: the body lies one pixel inside the key and
    // the legend fill covers the text area exactly. A fill of any other rectangle passes unnoticed
    // here.
    for (const CanvasOp& fill : fills) {
      if (fill.target == inset) body = fill.colour;
      if (fill.target == legendRect) legendFill = fill.colour;
    }
    EXPECT_EQ(body, c.look.body) << c.what;
    EXPECT_EQ(legendFill, c.look.legendFill) << c.what;

    const std::vector<CanvasOp> texts = canvas.Of(CanvasOp::Text);
    ASSERT_FALSE(texts.empty()) << c.what;
    EXPECT_EQ(texts[0].text, "Alpha & Co") << c.what;
    EXPECT_EQ(texts[0].target, legendRect) << c.what;
    EXPECT_EQ(texts[0].placement, TextPlacement::CentredMiddle) << c.what;
    EXPECT_EQ(texts[0].colour, c.look.legendText) << c.what;
    EXPECT_EQ(texts[0].font.IsBold(), c.look.bold) << c.what;
    EXPECT_EQ(texts[0].font.TenthsOfPoint(), 100) << c.what;
    // The small lines show on active keys only, in the key's text colour.
    const bool inactive = key.IsInactive();
    // The count is asserted before texts[1] is read, as an inactive key has only its main legend.
    ASSERT_EQ(texts.size(), inactive ? 1u : 2u) << c.what;
    if (!inactive) {
      EXPECT_EQ(texts[1].text, "L");
      EXPECT_EQ(texts[1].target, (SkinRect{keyRect.left + 5, keyRect.top + 22, keyRect.left + 10, keyRect.top + 32}));
      EXPECT_EQ(texts[1].placement, TextPlacement::CentredTop);
      EXPECT_EQ(texts[1].colour, key.TextColour());
      EXPECT_EQ(texts[1].font.Family(), "Arial Narrow");
    }
  }
}

// A default body colour of 0 means no fill, which lets the shared background picture show. It has
// to be drawn before the key's own frame, or it would cover it.
TEST_F(PainterTest, SelectorBackgroundPictureShowsWhenTheDefaultBodyIsNone) {
  CSkinImage background;
  background.LoadImageResource(695, true, 100, 100, 1, 1);
  m_settings.SetSelectorBackground(&background);
  m_settings.SetDefaultColours(kText, 0);
  CSkinButton& key = LegendKey(1, 0);
  const CRecordingCanvas canvas = Draw(key);
  const std::vector<CanvasOp> frames = canvas.Of(CanvasOp::Frame);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].picture, &background.Image());
  EXPECT_EQ(frames[0].target, key.ClientRect());
  EXPECT_EQ(PictureOf(frames[1]), 0);
  EXPECT_TRUE(canvas.Of(CanvasOp::Fill).empty());
}

// Picture F comes from the bitmap loader and has no mask, so its pixels can be copied without
// blending. Latching the key on selects column 1, which starts at x = 100.
TEST_F(PainterTest, PictureFWithoutMaskIsCopiedPlain) {
  CSkinButton& key = LegendKey(1, 5);
  key.LatchOn(m_window, 1, false);
  const CRecordingCanvas canvas = Draw(key);
  const std::vector<CanvasOp> frames = canvas.Of(CanvasOp::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].picture, &m_pictures[5].Bitmap());
  EXPECT_EQ(frames[0].mode, FrameMode::Copy);
  EXPECT_EQ(frames[0].source, RectOfSize(100, 0, 100, 34));
  // Not a PNG: no body fill (the picture has its own body); the legend sits
  // on the key's own background colour.
  const std::vector<CanvasOp> fills = canvas.Of(CanvasOp::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, kBody);
  // The fill has the same rectangle as the legend text drawn on it.
  EXPECT_EQ(fills[0].target, canvas.Of(CanvasOp::Text)[0].target);
}

// Both pictures come from the same strip and must cover the same 186 x 63 on the canvas. What
// differs is when the stretch happens, and so where column 1 starts in the source.
TEST_F(PainterTest, BitmapPicturesAreCopiedAndMaskedOnesBlended) {
  CSkinImage classic;
  classic.LoadImageResource(593, false, 100, 186, 5, 1);  // stretched when drawn
  CSkinImage masked;
  masked.LoadBitmapResource(593, 100, 186, true, 5, 1);  // stretched at load
  for (const CSkinImage* picture : {&classic, &masked}) {
    CSkinButton& key = m_keys.emplace_back(m_settings);
    key.Create(picture, 0, 0, kSelectorCommand, HitShape::Rectangle, 1, kStyleSelector, 0, kKeyUp);
    key.SetPictureAndParts(0, 1);
    key.Place(0, 0, 0, 0);
    key.LatchOn(m_window, 1, false);
    const CRecordingCanvas canvas = Draw(key);
    const std::vector<CanvasOp> frames = canvas.Of(CanvasOp::Frame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].target, RectOfSize(0, 0, 186, 63));
    if (picture == &classic) {
      EXPECT_EQ(frames[0].picture, &classic.Image());
      EXPECT_EQ(frames[0].mode, FrameMode::Copy);
      // The strip keeps its 500 drawn pixels, so column 1 starts at 100 and the canvas stretches
      // 100 x 34 to the target.
      EXPECT_EQ(frames[0].source, RectOfSize(100, 0, 100, 34));
    } else {
      EXPECT_EQ(frames[0].picture, &masked.Bitmap());
      // The mask lives in the alpha channel, so this picture has to be blended. It is already 930
      // wide, which puts column 1 at x = 186 and makes source and target equal in size.
      EXPECT_EQ(frames[0].mode, FrameMode::Blend);
      EXPECT_EQ(frames[0].source, RectOfSize(186, 0, 186, 63));
    }
  }
}

TEST_F(PainterTest, KeysWithoutAValidPictureDrawNothing) {
  // The fixture's pictures have the indexes 0 to 5, so 6 is the first one past the end.
  for (int picture : {-1, 6, 99}) {
    CSkinButton& key = LegendKey(1, picture);
    // The list covers every kind of operation, so the body fill and the legend are left out along
    // with the frame.
    EXPECT_TRUE(Draw(key).ops.empty()) << picture;
  }
  // A split key whose lit picture was never added.
  CSkinButton& key = m_keys.emplace_back(m_settings);
  key.Create(&m_pictures[0], 0, 0, kSelectorCommand, HitShape::Rectangle, 1, kStyleSelector, 0, kKeyUp);
  key.SetPictureAndParts(0, 2);
  // Both parts are on, which needs another picture than the one given to Create.
  key.LatchOn(m_window, 3, false);
  EXPECT_TRUE(Draw(key).ops.empty());
}

// The label's image has no pixels, only a text area, and that area gives the key its 80 x 13 size.
// Text is therefore the only operation expected.
TEST_F(PainterTest, LabelDrawsItsLegendRightAlignedInWhite) {
  CSkinImage label;
  label.AddTextArea(0, {0, 0, 80, 13}, "Arial", nullptr, 80);
  CSkinButton& key = m_keys.emplace_back(m_settings);
  key.Create(&label, 245, 32, static_cast<std::uint32_t>(-1), HitShape::Rectangle, 0, kStyleLabel, 0, kKeyUp);
  key.Place(3, 4, 0, 0);
  key.SetLegend(0, "operator-with-a-long-name");
  const CRecordingCanvas canvas = Draw(key);
  ASSERT_EQ(canvas.ops.size(), 1u);
  EXPECT_EQ(canvas.ops[0].kind, CanvasOp::Text);
  // The position from Create and the offset from Place add up: 245 + 3 = 248 and 32 + 4 = 36.
  EXPECT_EQ(canvas.ops[0].target, RectOfSize(248, 36, 80, 13));
  EXPECT_EQ(canvas.ops[0].placement, TextPlacement::RightTop);
  EXPECT_EQ(canvas.ops[0].colour, kWhiteColour);
}

// The canvas keeps the order of drawing, so the index of a frame shows what lies on top. With the
// knob first, the track would cover it.
TEST_F(PainterTest, SliderDrawsItsTrackFirstThenTheKnob) {
  CSkinImage knob;
  knob.LoadImageResource(561, true, 100, 100, 5, 1);
  CSkinImage track;
  track.LoadImageResource(562, true, 100, 100, 2, 1);
  CSkinButton& key = m_keys.emplace_back(m_settings);
  key.Create(&knob, 177, 12, 32903, HitShape::Rectangle, 0, kStyleSlider, 0, kKeyUp, &track, 132, 12);
  key.Place(0, 100, 0, 0);
  const CRecordingCanvas canvas = Draw(key);
  const std::vector<CanvasOp> frames = canvas.Of(CanvasOp::Frame);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].picture, &track.Image());
  EXPECT_EQ(frames[0].source, RectOfSize(0, 0, 71, 21));
  // The track has its own position in Create, 132 and 12, and moves with the same Place offset as
  // the knob: 12 + 100 = 112.
  EXPECT_EQ(frames[0].target, RectOfSize(132, 112, 71, 21));
  EXPECT_EQ(frames[1].picture, &knob.Image());
  EXPECT_EQ(frames[1].target, RectOfSize(177, 112, 13, 20));
  EXPECT_TRUE(canvas.Of(CanvasOp::Text).empty());
}

}  // namespace
}  // namespace orun::test
