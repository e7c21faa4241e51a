#pragma once
// A session's flag that asks data processing for work (talk changed, listen
// changed, resolve audio). Raising it also sets the session's bit in its
// table's set of sessions to resolve, so a pass visits only sessions that
// have something to do. It reads and writes like the std::atomic it
// replaces, so every writer marks the session as it raises the flag.
//
// Threads: any thread raises; data processing takes (exchange to 0). The
// mark is set after the value, with release: whoever takes the mark
// (acquire) sees the flag up.
#include <atomic>
#include <cstdint>

namespace orun {

class CResolveFlag {
 public:
  // Before use: the word and bit of the session in its table's set; without
  // them (a session outside a table) the flag marks nothing.
  void SetMark(std::atomic<std::uint64_t>* word, std::uint64_t bit) {
    m_mark = word;
    m_bit = bit;
  }
  void store(std::uint32_t value, std::memory_order order = std::memory_order_seq_cst) {
    m_value.store(value, order);
    if (value != 0) Mark();
  }
  std::uint32_t exchange(std::uint32_t value, std::memory_order order = std::memory_order_seq_cst) {
    const std::uint32_t old = m_value.exchange(value, order);
    if (value != 0) Mark();
    return old;
  }
  std::uint32_t load(std::memory_order order = std::memory_order_seq_cst) const { return m_value.load(order); }
  // Marks the session without raising the flag (it became active and must
  // be looked at again).
  void Mark() {
    if (m_mark) m_mark->fetch_or(m_bit, std::memory_order_release);
  }

 private:
  std::atomic<std::uint32_t> m_value{0};
  std::atomic<std::uint64_t>* m_mark = nullptr;
  std::uint64_t m_bit = 0;
};

}  // namespace orun
