#pragma once
// The panel's statistics and selector-assignment dialogs as the session
// opens, feeds and closes them, without their toolkit; the windows that
// implement them come with the panel's main window.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "client/CProfileSettings.h"

namespace orun {

// What the statistics dialog shows, refreshed on the main window's timer.
struct PanelStatistics {
  std::uint32_t bytesReceived = 0;     // receive filter, before decoding
  std::uint32_t bytesSent = 0;         // transmit filter, after encoding
  std::uint32_t packetsReceived = 0;   // receive filter
  std::uint32_t packetsLost = 0;
  std::uint32_t serverPacketsReceived = 0;  // the last status response
  std::uint32_t serverPacketsLost = 0;
};

class IStatisticsDialog {
 public:
  virtual ~IStatisticsDialog() = default;
  virtual void SetLabelText(const std::string& text) = 0;
  virtual void Show() = 0;
  // False once the operator has hidden it: the session then deletes it.
  virtual bool IsShown() const = 0;
  virtual void Refresh(const PanelStatistics& statistics) = 0;
};

class ISelectorAssignmentDialog {
 public:
  virtual ~ISelectorAssignmentDialog() = default;
  virtual void Show() = 0;
  // Fills its lists from the system list and the label list.
  virtual void LoadLists() = 0;
  // Empties its three lists before it goes.
  virtual void EmptyLists() = 0;
  virtual WindowRect GetPosition() const = 0;
};

// Makes the dialogs (null: it could not).
class IPanelDialogs {
 public:
  virtual ~IPanelDialogs() = default;
  // On a panel computer the statistics dialog takes its smaller layout.
  virtual std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() = 0;
  virtual std::unique_ptr<ISelectorAssignmentDialog> MakeSelectorAssignmentDialog() = 0;
};

}  // namespace orun
