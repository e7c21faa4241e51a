/*
 * Stores bits in a byte array beside a state that lets tests and scans skip the bytes when all are
 * clear. Setting a bit makes the state "some set"; clearing one makes it unknown, because other
 * bits may remain, until IsEmpty or a full FindNextSetBit pass settles it. Copy, OR and XOR share
 * Combine, which recomputes the state from the bytes it writes. The two free functions build their
 * results in per-thread scratch sets.
 */
#include "common/base/CBitSet.h"

#include <algorithm>

namespace orun {
namespace {
// Room for 2500 bytes; a first operand with more bits is cut to this size.
constexpr std::uint16_t kScratchBits = 20000;
}

// Rounds up to whole bytes: 20 bits take (20 + 7) / 8 = 3. The bytes start zeroed, which the
// initial "all clear" state relies on.
CBitSet::CBitSet(std::uint16_t bits)
    : m_bytes(new std::uint8_t[(bits + 7u) / 8u]()),
      m_bitCount(bits),
      m_byteCount(static_cast<std::uint16_t>((bits + 7u) / 8u)) {}

CBitSet::CBitSet(const CBitSet& other) : CBitSet(other.m_bitCount) { CopyFrom(other); }

CBitSet& CBitSet::operator=(const CBitSet& other) {
  if (this != &other) {
    // CopyFrom writes only the bytes both sets have, and this set keeps its own size. Without the
    // clearing, old bits beyond a shorter source would survive.
    SetAll(false);
    CopyFrom(other);
  }
  return *this;
}

void CBitSet::SetBit(std::uint16_t n) {
  if (n >= m_bitCount) return;
  // Bit 10 is mask 0x04 in byte 1. The atomic OR leaves the byte's other bits as they are.
  std::atomic_ref<std::uint8_t>(m_bytes[n / 8]).fetch_or(static_cast<std::uint8_t>(1u << (n % 8)),
                                                         std::memory_order_relaxed);
  // Without this an "all clear" state would make TestBit go on answering false for the new bit.
  SetState(kSomeSet);
}

void CBitSet::ClearBit(std::uint16_t n) {
  // Returning early also keeps a settled "all clear" from falling back to unknown, which would
  // cost a scan later.
  if (GetState() == kAllClear || n >= m_bitCount) return;
  std::atomic_ref<std::uint8_t>(m_bytes[n / 8]).fetch_and(static_cast<std::uint8_t>(~(1u << (n % 8))),
                                                          std::memory_order_relaxed);
  SetState(kUnknown);
}

bool CBitSet::TestBit(std::uint16_t n) const {
  if (GetState() == kAllClear || n >= m_bitCount) return false;
  return (LoadByte(n / 8) >> (n % 8)) & 1u;
}

// With 12 bits, setting all gives the bytes 0xFF and 0x0F.
void CBitSet::SetAll(bool value) {
  if (!value && GetState() == kAllClear) return;
  for (std::size_t i = 0; i < m_byteCount; ++i) StoreByte(i, value ? 0xFF : 0x00);
  // Padding bits above the bit count stay clear, or a set whose every bit
  // was cleared again would never scan as empty.
  if (value && m_bitCount % 8 != 0)
    StoreByte(m_byteCount - 1u, static_cast<std::uint8_t>((1u << (m_bitCount % 8)) - 1u));
  SetState(value ? kSomeSet : kAllClear);
}

bool CBitSet::IsEmpty() {
  const State s = GetState();
  if (s != kUnknown) return s == kAllClear;
  for (std::size_t i = 0; i < m_byteCount; ++i) {
    if (LoadByte(i) != 0) {
      SettleState(kSomeSet);
      return false;
    }
  }
  SettleState(kAllClear);
  // Reads the state again instead of returning true: a bit set during the scan has stored "some
  // set", which SettleState leaves alone.
  return GetState() == kAllClear;
}

std::uint16_t CBitSet::FindSetBitFrom(std::uint16_t from) const {
  if (GetState() == kAllClear) return kNone;
  for (std::uint32_t bit = from; bit < m_bitCount;) {
    // The shift drops the bits below the start, so the count of trailing zeros is relative to bit.
    // From bit 10 with byte 1 = 0x48: 0x48 >> 2 = 0x12 has one trailing zero, giving bit 11.
    const std::uint8_t byte = static_cast<std::uint8_t>(LoadByte(bit / 8) >> (bit % 8));
    if (byte == 0) {
      bit = (bit / 8 + 1) * 8;  // nothing more in this byte
      continue;
    }
    return static_cast<std::uint16_t>(bit + static_cast<unsigned>(__builtin_ctz(byte)));
  }
  return kNone;
}

// position is the caller's cursor: it moves to the bit found, or to kNone at the end. A further
// call after that starts again at bit 0, so a loop must stop at kNone.
std::uint16_t CBitSet::FindNextSetBit(std::uint16_t& position) {
  if (GetState() == kAllClear) {
    position = kNone;
    return kNone;
  }
  // Only a pass from bit 0 sees the whole set, so only such a pass may settle the state; a later
  // start that finds nothing says nothing about the bits before it.
  const bool fullScan = position == kNone;
  std::uint32_t bit = fullScan ? 0u : position + 1u;
  while (bit < m_bitCount) {
    const std::uint8_t byte = static_cast<std::uint8_t>(LoadByte(bit / 8) >> (bit % 8));
    if (byte == 0) {
      bit = (bit / 8 + 1) * 8;  // rest of this byte is clear: next byte boundary
      continue;
    }
    if (byte & 1u) {
      if (fullScan) SettleState(kSomeSet);
      position = static_cast<std::uint16_t>(bit);
      return position;
    }
    ++bit;
  }
  if (fullScan) SettleState(kAllClear);
  position = kNone;
  return kNone;
}

// Applies op to each pair of bytes both sets have. Skipping two clear sets is right only while op
// turns two zero bytes into zero, as copy, OR, XOR and AND do; a new op must do the same.
template <typename Op>
void CBitSet::Combine(const CBitSet& other, Op op) {
  if (GetState() == kAllClear && other.GetState() == kAllClear) return;
  const std::size_t n = std::min(m_byteCount, other.m_byteCount);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(op(LoadByte(i), other.LoadByte(i)));
    StoreByte(i, v);
    any = any || v != 0;
  }
  // Bytes beyond the shorter set keep their value: the state can only be
  // settled when they are known to be clear.
  if (!any && n < m_byteCount) {
    for (std::size_t i = n; i < m_byteCount && !any; ++i) any = LoadByte(i) != 0;
  }
  SetState(any ? kSomeSet : kAllClear);
}

void CBitSet::CopyFrom(const CBitSet& other) {
  Combine(other, [](std::uint8_t, std::uint8_t b) { return b; });
}

void CBitSet::OrWith(const CBitSet& other) {
  Combine(other, [](std::uint8_t a, std::uint8_t b) { return a | b; });
}

void CBitSet::XorWith(const CBitSet& other) {
  Combine(other, [](std::uint8_t a, std::uint8_t b) { return a ^ b; });
}

void CBitSet::CopyBytesTo(std::uint8_t* out, std::size_t count) const {
  const std::size_t n = std::min<std::size_t>(count, m_byteCount);
  for (std::size_t i = 0; i < n; ++i) out[i] = LoadByte(i);
}

std::uint8_t* CBitSet::GetBuffer() {
  // A scan may settle the state again, so call this anew before later writes instead of reusing an
  // old pointer; otherwise the state can hide the new bits.
  SetState(kUnknown);
  return m_bytes.get();
}

bool CBitSet::operator==(const CBitSet& other) const {
  if (m_bitCount != other.m_bitCount) return false;
  for (std::size_t i = 0; i < m_byteCount; ++i) {
    // The last byte is compared only up to the bit count, so padding bits written through
    // GetBuffer make no difference: with 12 bits the masks are 0xFF and 0x0F.
    const unsigned bits = (i + 1) * 8 <= m_bitCount ? 8u : m_bitCount % 8u;
    const auto mask = static_cast<std::uint8_t>((1u << bits) - 1u);
    if ((LoadByte(i) & mask) != (other.LoadByte(i) & mask)) return false;
  }
  return true;
}

const CBitSet& BitSetAnd(const CBitSet& a, const CBitSet& b) {
  // An all-clear operand is itself the result, so the reference may be to a or b, and then lives
  // only as long as that set.
  if (a.GetState() == CBitSet::kAllClear) return a;
  if (b.GetState() == CBitSet::kAllClear) return b;
  thread_local CBitSet scratch(kScratchBits);  // one per thread: callers on any thread never share it
  // Only the counts change; the buffer keeps its full room, so a thread allocates just once.
  scratch.m_bitCount = std::min<std::uint16_t>(a.m_bitCount, kScratchBits);
  scratch.m_byteCount = static_cast<std::uint16_t>((scratch.m_bitCount + 7u) / 8u);
  // This clears the previous result, so that result must not be passed in again as an operand.
  scratch.SetAll(false);
  scratch.CopyFrom(a);
  scratch.Combine(b, [](std::uint8_t x, std::uint8_t y) { return x & y; });
  return scratch;
}

const CBitSet& BitSetOr(const CBitSet& a, const CBitSet& b) {
  // OR with an all-clear set changes nothing, so the other operand is returned as it is.
  if (a.GetState() == CBitSet::kAllClear) return b;
  if (b.GetState() == CBitSet::kAllClear) return a;
  thread_local CBitSet scratch(kScratchBits);  // one per thread: callers on any thread never share it
  scratch.m_bitCount = std::min<std::uint16_t>(a.m_bitCount, kScratchBits);
  scratch.m_byteCount = static_cast<std::uint16_t>((scratch.m_bitCount + 7u) / 8u);
  scratch.SetAll(false);
  scratch.CopyFrom(a);
  scratch.OrWith(b);
  return scratch;
}

}  // namespace orun
