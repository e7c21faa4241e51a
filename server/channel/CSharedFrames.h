#pragma once
// The frames the listeners of one shared mix encoded in one send pass,
// kept by the send worker that serves them one after the other, so that
// a listener whose frame is the same input as one kept takes its bytes
// instead of encoding it again: each frame's input (compared byte for
// byte), its encoded bytes and its place in its encoder's stream (whose
// encoder, which reset of it, which frame since that reset). Usually the
// first listener's encoder codes the group's frames; a listener whose
// frames are cut at other blocks (its stream began at another block)
// encodes its own, and those that began with it take them.
//
// Threads: one send worker's own, like its batch.
#include <array>
#include <cstdint>
#include <memory>

namespace orun {

class CSharedFrames {
 public:
  // Several listeners' frames of one pass (each sends at most 40 ms).
  static constexpr int kFrames = 64;
  static constexpr std::uint32_t kMaxInputBytes = 4096;
  static constexpr std::uint32_t kMaxEncodedBytes = 1500;

  struct Frame {
    int encoder = -1;          // the client whose encoder coded it
    std::uint32_t reset = 0;   // that encoder's resets before it
    std::uint32_t number = 0;  // frames it coded since that reset, before this one
    std::uint32_t inputBytes = 0;
    std::uint32_t encodedBytes = 0;
  };

  CSharedFrames();

  // A new group, whose encoders are set up as key says
  // (CAudioCodec::EncoderSetupKey; 0 keeps nothing).
  void Begin(std::uint64_t key);
  // One frame a listener of the group encoded; beyond kFrames (or too
  // long) it is left out, and whoever wants it encodes it again.
  void Add(const Frame& frame, const void* input, const std::uint8_t* encoded);
  void Clear() { Begin(0); }

  std::uint64_t Key() const { return m_key; }
  int Count() const { return m_count; }
  const Frame& At(int i) const { return m_frames[static_cast<std::size_t>(i)]; }
  const std::uint8_t* Encoded(int i) const { return m_encoded[static_cast<std::size_t>(i)].data(); }
  // Frame i had exactly this input.
  bool SameInput(int i, const void* input, std::uint32_t bytes) const;
  // The frame that follows (reset, number) in encoder's stream; -1: none kept.
  int Following(int encoder, std::uint32_t reset, std::uint32_t number) const;

 private:
  std::uint64_t m_key = 0;
  int m_count = 0;
  std::array<Frame, kFrames> m_frames{};
  std::unique_ptr<std::uint8_t[]> m_inputs;  // kFrames x kMaxInputBytes
  std::unique_ptr<std::array<std::uint8_t, kMaxEncodedBytes>[]> m_encoded;  // kFrames
};

}  // namespace orun
