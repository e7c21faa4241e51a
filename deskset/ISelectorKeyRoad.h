#pragma once
// The selector keys' road to talk and listen requests: the key command
// 32779 (selector in bits 0-15, latch bits in 16-23), the microphone key
// 32880 and the hot keys' presses and releases (33008, 33009). Until the
// road is built it does nothing.
//
// Threads: the user-interface thread only.
#include <cstdint>

namespace orun {

class ISelectorKeyRoad {
 public:
  virtual ~ISelectorKeyRoad() = default;
  virtual void OnSelectorCommand(std::uint32_t value) { (void)value; }
  virtual void OnMicrophoneKey() {}
  // A hot key pressed (true) or released on selector index selector.
  virtual void OnHotKey(bool pressed, int selector) {
    (void)pressed;
    (void)selector;
  }
};

}  // namespace orun
