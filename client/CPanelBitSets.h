#pragma once
// The bit sets a panel session keeps: the four label sets (20,000 bits,
// label id - 10000: talk, listen, talk restore, listen restore), the client
// and system connection states (1,000 bits each) and the 200 bits the panel
// window uses. The connection thread fills them, the user-interface thread
// reads and changes them.
//
// Threads: any; one mutex guards every set, each operation holds it once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orun {

enum class PanelBitSet : int {
  Talk,
  Listen,
  TalkRestore,
  ListenRestore,
  ClientConnectionState,
  SystemConnectionState,
  Panel,
};

class CPanelBitSets {
 public:
  static constexpr std::size_t kLabelBits = 20000;
  static constexpr std::size_t kConnectionStateBits = 1000;
  static constexpr std::size_t kPanelBits = 200;

  CPanelBitSets();

  static std::size_t Size(PanelBitSet set);
  // Bit n of the set from bytes (bit n is bit n % 8 of byte n / 8); the rest
  // of the set is cleared, bytes past its size are ignored.
  void Assign(PanelBitSet set, const std::uint8_t* bytes, std::size_t count);
  void Clear(PanelBitSet set);
  // A bit outside the set is ignored (false).
  void SetBit(PanelBitSet set, int bit, bool value = true);
  bool TestBit(PanelBitSet set, int bit) const;
  // Talk, listen, talk restore and listen restore.
  void ClearLabelSets();
  // Set `to` becomes a copy of `from` (two sets of one size; otherwise nothing).
  void Copy(PanelBitSet from, PanelBitSet to);

 private:
  static constexpr std::size_t kSets = 7;
  std::vector<bool>& Bits(PanelBitSet set) { return m_sets[static_cast<std::size_t>(set)]; }

  mutable std::mutex m_mutex;
  std::array<std::vector<bool>, kSets> m_sets;
};

}  // namespace orun
