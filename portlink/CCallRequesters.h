#pragma once
// The panels that ask for a device's attention (call notifications), kept by
// their label id: the first one takes a telephone line off-hook, the last
// one to let go puts it back. Label ids outside 10000-29999 are traced and
// ignored.
//
// Threads: the device's connection thread only (the reader of its link).
#include <bitset>
#include <cstddef>

namespace orun {

class CCallRequesters {
 public:
  static constexpr int kFirstLabelId = 10000;
  static constexpr int kLabels = 20000;

  // True when labelId is the first requester.
  bool Add(int labelId);
  // True when labelId was the last requester.
  bool Remove(int labelId);
  void Clear();
  bool IsEmpty() const { return m_count == 0; }

 private:
  bool IsLabel(int labelId) const;

  std::bitset<kLabels> m_requesters;
  std::size_t m_count = 0;
};

}  // namespace orun
