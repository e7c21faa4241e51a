/*
 * Holds the fixed table that decides which pictures are drawn, at what size and with how many
 * frames. Small constexpr helpers expand each row into a full ArtPicture, so the table is built at
 * compile time and needs no set-up call. Callers get a read-only view of it through ArtCatalogue.
 * The numbers must be unique, because WriteArtwork names each PNG after its number and a second
 * use would overwrite the first file.
 */
#include "tools/skinart/SkinArtCatalogue.h"

#include <array>

namespace orun::skinart {
namespace {

using K = ArtKind;
using S = ArtSubject;
using G = Glyph;
using L = SelectorLook;

// The width and height are those of the whole picture, not of a frame: 150x60 with two rows gives
// five columns of 30x30 frames. The look and theme are passed only because positional
// initialisation has to get past them to reach round.
constexpr ArtPicture Key(int id, K kind, int w, int h, int rows, G glyph, bool round = true) {
  return {id, kind, w, h, 5, rows, S::FunctionKey, glyph, L::A, SelectorTheme::Classic, round};
}

// A strip of five selector frames; 100x34 per frame at 100 %.
constexpr ArtPicture Strip(int id, K kind, int percent, L look, SelectorTheme theme) {
  // Multiplying before dividing keeps the integer arithmetic exact: at 150 %, 5 * 100 * 150 / 100
  // is 750 and 34 * 150 / 100 is 51. Taking 150 / 100 first would give 1 and lose the enlargement.
  return {id, kind, 5 * 100 * percent / 100, 34 * percent / 100, 5, 1, S::SelectorStrip, G::None, look, theme};
}

// A single frame; glyph, look, theme and round keep the defaults of ArtPicture.
constexpr ArtPicture Panel(int id, K kind, int w, int h, S subject) { return {id, kind, w, h, 1, 1, subject}; }

constexpr SelectorTheme kClassic = SelectorTheme::Classic;
constexpr SelectorTheme kFlat = SelectorTheme::Flat;

// The element type and count are deduced from the rows, so a new row needs no other change here.
// Deduction needs typed elements, which is why rows without a helper spell out ArtPicture. A width
// must divide evenly by its columns and a height by its rows: 70x30 with two rows gives 14x15
// frames.
constexpr std::array kCatalogue = {
    Panel(694, K::Png, 840, 525, S::KeyAreaBackground),
    Panel(594, K::Bitmap, 333, 25, S::Banner),
    Panel(600, K::Bitmap, 333, 47, S::Bar),
    Panel(645, K::Png, 175, 40, S::Logo),
    Panel(646, K::Png, 263, 60, S::Logo),
    Panel(647, K::Png, 350, 80, S::Logo),
    Panel(611, K::Png, 64, 64, S::ProgramIcon),
    Panel(695, K::Png, 100, 34, S::SelectorBackground),
    Key(618, K::Png, 100, 20, 1, G::Power),
    Key(560, K::Png, 100, 20, 1, G::Gear),
    Key(619, K::Bitmap, 100, 20, 1, G::Sliders),
    Key(609, K::Png, 100, 20, 1, G::Bars),
    Key(610, K::Png, 150, 60, 2, G::People),
    Key(686, K::Png, 150, 60, 2, G::Grid),
    Key(693, K::Png, 150, 60, 2, G::Move),
    Key(691, K::Png, 150, 30, 1, G::Pin),
    Key(692, K::Png, 150, 60, 2, G::Eye),
    Key(630, K::Png, 180, 30, 1, G::ArrowLeft),
    Key(629, K::Png, 150, 30, 1, G::ArrowRight),
    Key(631, K::Png, 150, 30, 1, G::Plus),
    Key(632, K::Png, 150, 30, 1, G::Minus),
    Key(637, K::Png, 150, 30, 1, G::Reset),
    Key(633, K::Png, 150, 30, 1, G::Keypad),
    Key(346, K::Png, 70, 30, 2, G::Maximize, false),
    Key(344, K::Png, 75, 15, 1, G::Minimize, false),
    Key(345, K::Png, 75, 15, 1, G::Close, false),
    Key(32880, K::Png, 150, 60, 2, G::Microphone),
    Key(628, K::Png, 150, 60, 2, G::MicrophoneSelect),
    Key(590, K::Png, 150, 60, 2, G::Speaker),
    ArtPicture{561, K::Png, 65, 20, 5, 1, S::VolumeKnob},
    ArtPicture{562, K::Png, 142, 21, 2, 1, S::VolumeTrack},
    // Classic selectors at 100, 150 and 200 %: A, B, C, D, E, then F.
    Strip(593, K::Bitmap, 100, L::A, kClassic), Strip(597, K::Bitmap, 100, L::B, kClassic),
    Strip(613, K::Bitmap, 100, L::C, kClassic), Strip(614, K::Bitmap, 100, L::D, kClassic),
    Strip(617, K::Bitmap, 100, L::E, kClassic), Strip(654, K::Bitmap, 100, L::F, kClassic),
    Strip(651, K::Bitmap, 150, L::A, kClassic), Strip(652, K::Bitmap, 150, L::B, kClassic),
    Strip(648, K::Bitmap, 150, L::C, kClassic), Strip(649, K::Bitmap, 150, L::D, kClassic),
    Strip(650, K::Bitmap, 150, L::E, kClassic), Strip(656, K::Bitmap, 150, L::F, kClassic),
    Strip(620, K::Bitmap, 200, L::A, kClassic), Strip(624, K::Bitmap, 200, L::B, kClassic),
    Strip(621, K::Bitmap, 200, L::C, kClassic), Strip(622, K::Bitmap, 200, L::D, kClassic),
    Strip(623, K::Bitmap, 200, L::E, kClassic), Strip(655, K::Bitmap, 200, L::F, kClassic),
    // The flat theme's selectors: a frame over the key's own body colour.
    Strip(671, K::Png, 100, L::A, kFlat), Strip(670, K::Png, 100, L::B, kFlat),
    Strip(672, K::Png, 100, L::C, kFlat), Strip(673, K::Png, 100, L::D, kFlat),
    Strip(674, K::Png, 100, L::E, kFlat),
};

}  // namespace

// The span points at an array with static storage, so it stays valid for the whole run.
std::span<const ArtPicture> ArtCatalogue() { return kCatalogue; }

}  // namespace orun::skinart
