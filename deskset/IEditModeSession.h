#pragma once
// What the edit modes need of the panel session beyond the selector keys'
// ISelectorSession: the stored party-line membership answer, the selector
// assignment dialog the session owns, and the new-assignments notification
// it posts to the main window. CPanelSessionSelectors adapts CPanelSession;
// tests record.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <vector>

namespace orun {

class IEditModeSession {
 public:
  virtual ~IEditModeSession() = default;
  // The last membership response (6024) as the link stored it.
  virtual std::vector<std::uint8_t> GetPartyLineBuffer() const = 0;
  // Opens the selector assignment dialog, or shows it again; true when it is open.
  virtual bool ShowSelectorAssignmentDialog() = 0;
  virtual void CloseSelectorAssignmentDialog() = 0;
  // Posts 33006 to the main window as if new selector assignments had arrived.
  virtual void PostNewSelectorAssignments() = 0;
};

}  // namespace orun
