#pragma once
// A fixed-size list of audio device names with the reference of each
// device (the sound server's name for it), as the device lists fill it.
//
// Threads: one thread at a time.
#include <array>
#include <string>

namespace orun {

// The device a listed name stands for; empty when none is kept.
using EndpointReference = std::string;

class CFilterList {
 public:
  static constexpr int kCapacity = 200;

  // The new name's index with an empty reference, or -1 (traced) when the
  // list is full.
  int Add(const std::string& name);
  // Ignored outside the held names.
  void SetMoniker(int index, EndpointReference reference);
  // The first index from start (-1 means 0) whose name equals name, else -1.
  int Find(int start, const std::string& name) const;

  int Count() const { return m_count; }
  // Empty outside the held names.
  const std::string& Name(int index) const;
  const EndpointReference& Moniker(int index) const;

 private:
  friend void ReleaseFilterList(CFilterList& list);

  std::array<std::string, kCapacity> m_names;
  std::array<EndpointReference, kCapacity> m_references;
  int m_count = 0;
};

// Drops every kept reference and empties the list.
void ReleaseFilterList(CFilterList& list);

}  // namespace orun
