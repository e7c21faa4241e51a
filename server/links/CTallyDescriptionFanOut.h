#pragma once
// The tally displays share one change slot of the store (observer slot 11).
// Reading and clearing it from each display would give each rename to the
// first display that looked, and one display leaving would stop the slot
// for all. So whichever display looks first copies the slot's label marks
// into a pending list of every display that takes descriptions; each then
// sends and clears only its own. The slot runs while at least one such
// display is connected.
//
// Threads: the displays' link loops call in; one mutex guards the joined
// lists (each display's list is touched only under it) and the slot's start
// and stop. Nothing else is done under it.
#include <cstdint>
#include <mutex>
#include <vector>

namespace orun {

class CConfigurationChangeTracker;

class CTallyDescriptionFanOut {
 public:
  using LabelIds = std::vector<std::int16_t>;

  // pending lives until Leave; the first display to join starts the slot.
  void Join(CConfigurationChangeTracker& tracker, LabelIds* pending);
  // The last display to leave stops the slot (its marks go with it).
  void Leave(CConfigurationChangeTracker& tracker, LabelIds* pending);
  // Hands the slot's changed labels to every joined display, then moves
  // this display's own pending labels into out (ids in the order marked).
  void Take(CConfigurationChangeTracker& tracker, LabelIds* pending, LabelIds& out);

 private:
  std::mutex m_mutex;
  std::vector<LabelIds*> m_joined;  // guarded by m_mutex
};

// The process's fan-out.
CTallyDescriptionFanOut& TallyDescriptionFanOut();

}  // namespace orun
