#pragma once
// The list of every picture of the Deskset skin that we draw ourselves: its
// resource number, storage kind, pixel size and frame layout. Key pictures
// have five columns (normal, on, hover, on and hover, inactive) and a second
// row where the key has a second command.
#include <span>

namespace orun::skinart {

enum class ArtKind { Png, Bitmap };

// What a picture shows; each painter knows how to draw its kind.
enum class ArtSubject {
  KeyAreaBackground,
  Banner,
  Bar,
  Logo,
  ProgramIcon,
  SelectorBackground,
  FunctionKey,
  VolumeKnob,
  VolumeTrack,
  SelectorStrip,
};

// The symbol on a function key.
enum class Glyph {
  None, Minimize, Maximize, Close, Power, Gear, Sliders, Bars, People, Grid, Move,
  Pin, Eye, ArrowLeft, ArrowRight, Plus, Minus, Reset, Keypad, Microphone,
  MicrophoneSelect, Speaker,
};

// Selector strip looks: A talk, B listen, C both halves, D left half,
// E right half, F video source.
enum class SelectorLook { A, B, C, D, E, F };
enum class SelectorTheme { Classic, Flat };

struct ArtPicture {
  int id;
  ArtKind kind;
  int width;
  int height;
  int columns;
  int rows;
  ArtSubject subject;
  Glyph glyph = Glyph::None;
  SelectorLook look = SelectorLook::A;
  SelectorTheme theme = SelectorTheme::Classic;
  bool round = true;  // function keys: round body (elliptic hit shape) or square
};

std::span<const ArtPicture> ArtCatalogue();

}  // namespace orun::skinart
