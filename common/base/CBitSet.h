#pragma once
// A fixed-size bit set with a three-valued state (some bit set / all clear /
// unknown) that answers the frequent "is anything set" test without a scan.
// Bit n is bit (n % 8) of byte n / 8, least significant first; the byte
// buffer travels in messages as it is, so this layout is a wire layout.
//
// Threads: a set has one writer; other threads may test bits while it writes
// (talk and listen requests are read by data processing without a lock).
// Every byte and the state are accessed atomically with relaxed order, so a
// reader sees each byte old or new; writers publish their "changed" flags
// with release after the data.
#include <atomic>
#include <cstdint>
#include <memory>

namespace orun {

class CBitSet {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;
  enum State : std::uint32_t { kSomeSet = 0, kAllClear = 1, kUnknown = 2 };

  explicit CBitSet(std::uint16_t bits);
  CBitSet(const CBitSet& other);
  CBitSet& operator=(const CBitSet& other);
  ~CBitSet() = default;

  void SetBit(std::uint16_t n);
  void ClearBit(std::uint16_t n);
  void SetBitValue(std::uint16_t n, bool value) { value ? SetBit(n) : ClearBit(n); }
  bool TestBit(std::uint16_t n) const;
  void SetAll(bool value);
  bool IsEmpty();
  bool IsAnySet() { return !IsEmpty(); }
  // Next set bit after position (kNone starts at bit 0); kNone when there is none.
  std::uint16_t FindNextSetBit(std::uint16_t& position);
  // The first set bit at or above `from`, kNone when there is none; for
  // readers of a set they must not change (the state is left as it is).
  std::uint16_t FindSetBitFrom(std::uint16_t from) const;
  void CopyFrom(const CBitSet& other);
  void OrWith(const CBitSet& other);
  void XorWith(const CBitSet& other);
  // For direct writing of a received set; the state becomes unknown.
  std::uint8_t* GetBuffer();
  const std::uint8_t* Data() const { return m_bytes.get(); }
  // Copies the first min(count, byte count) bytes, each read atomically, for
  // a set another thread may be writing (a message payload).
  void CopyBytesTo(std::uint8_t* out, std::size_t count) const;
  std::uint16_t GetByteCount() const { return m_byteCount; }
  std::uint16_t GetBitCount() const { return m_bitCount; }
  State GetState() const { return static_cast<State>(m_state.load(std::memory_order_relaxed)); }
  bool operator==(const CBitSet& other) const;

 private:
  friend const CBitSet& BitSetAnd(const CBitSet& a, const CBitSet& b);
  friend const CBitSet& BitSetOr(const CBitSet& a, const CBitSet& b);

  std::uint8_t LoadByte(std::size_t i) const {
    return std::atomic_ref<std::uint8_t>(m_bytes[i]).load(std::memory_order_relaxed);
  }
  void StoreByte(std::size_t i, std::uint8_t v) {
    std::atomic_ref<std::uint8_t>(m_bytes[i]).store(v, std::memory_order_relaxed);
  }
  void SetState(State s) { m_state.store(s, std::memory_order_relaxed); }
  // A scan's verdict replaces only "unknown": a writer that set a bit (and
  // stored "some set") while the scan ran must not be overwritten with
  // "all clear", or TestBit would hide that bit.
  void SettleState(State s) {
    std::uint32_t expected = kUnknown;
    m_state.compare_exchange_strong(expected, s, std::memory_order_relaxed);
  }
  template <typename Op>
  void Combine(const CBitSet& other, Op op);

  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::uint16_t m_bitCount;
  std::uint16_t m_byteCount;
  std::atomic<std::uint32_t> m_state{kAllClear};
};

// a AND b, a OR b for sets of one size (at most 20,000 bits). The result may
// be the calling thread's scratch set, valid until that thread's next call of
// the same operation: copy it out at once.
const CBitSet& BitSetAnd(const CBitSet& a, const CBitSet& b);
const CBitSet& BitSetOr(const CBitSet& a, const CBitSet& b);

}  // namespace orun
