#pragma once
// A label's selector name put aside while something else is shown in its
// place (a caller ID, an anonymous login's name), to be written back later.
// The whole 21-character field is copied, so restoring puts back exactly
// what was there.
//
// Threads: the thread serving the client.
#include <atomic>

namespace orun {

class CLabelList;

class CSavedSelectorName {
 public:
  // Copies the label's selector name; false when the label is not found.
  bool Save(const CLabelList& labels, int label);
  // Writes the saved name back and forgets it; false when none is saved.
  bool Restore(CLabelList& labels, int label);
  bool IsSaved() const { return m_saved.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> m_saved{false};
  char16_t m_name[21] = {};
};

}  // namespace orun
