#pragma once
// Values of the skin keys: state bits, styles, hit shapes, mouse messages and
// the command ids the key logic itself looks at.
#include <cstdint>

namespace orun {

// Key state bits.
constexpr std::uint32_t kKeyUp = 1;
constexpr std::uint32_t kKeyPressed = 2;
constexpr std::uint32_t kKeyHover = 4;
constexpr std::uint32_t kKeyInactive = 8;
constexpr std::uint32_t kKeyHighlighted = 0x10;

// Key styles; bit 4 marks a slider, which is also momentary.
constexpr std::uint32_t kStyleMomentary = 1;
constexpr std::uint32_t kStyleToggle = 2;
constexpr std::uint32_t kStyleTwoCommand = 3;  // momentary whose command pair flips on release
constexpr std::uint32_t kStyleSliderBit = 4;
constexpr std::uint32_t kStyleSlider = 5;
constexpr std::uint32_t kStyleSelector = 8;
constexpr std::uint32_t kStyleLabel = 16;
constexpr std::uint32_t kStylePassive = 32;  // never reacts to the mouse

enum class HitShape { Rectangle = 1, Ellipse = 2 };

enum class MouseMessage { Move, LeftButtonDown, LeftButtonUp, Other };
// Button flags of a mouse message: exactly this value means "left button only".
constexpr std::uint32_t kMouseLeftButton = 1;

// Commands the keys post or test.
constexpr std::uint32_t kSelectorCommand = 32779;
constexpr std::uint32_t kMaximizeCommand = 32771;
constexpr std::uint32_t kMinimizeCommand = 32772;
constexpr std::uint32_t kCompactCommand = 32777;
constexpr std::uint32_t kMicrophoneCommand = 32880;
// The parameter of function-key commands.
constexpr std::uint32_t kFunctionKeyParameter = 0xA000A000;

// SetInactiveColours: leave this colour as it is.
constexpr std::uint32_t kKeepColour = 0xFFFFFFFF;

// A press held this long acts only while held; a shorter click latches.
constexpr std::uint32_t kPressLatchMs = 250;

}  // namespace orun
