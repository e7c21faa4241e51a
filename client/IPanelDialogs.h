#pragma once
// The panel's statistics and selector-assignment dialogs as the session
// opens, feeds and closes them, without their toolkit (Deskset's windows:
// deskset/wx/CWxPanelDialogs).
//
// Threads: the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "client/CProfileSettings.h"

namespace orun {

// What the statistics dialog shows, refreshed on the main window's timer.
// Every figure is a cumulative counter.
struct PanelStatistics {
  std::uint32_t receiveBytesBeforeDecoding = 0;  // receive filter
  std::uint32_t receiveBytesAfterDecoding = 0;
  std::uint32_t receiveBytesAfterResampling = 0;
  std::uint32_t sendBytesBeforeResampling = 0;  // transmit filter
  std::uint32_t sendBytesAfterResampling = 0;
  std::uint32_t sendBytesAfterEncoding = 0;
  std::uint32_t packetsReceived = 0;  // receive filter
  std::uint32_t packetsLost = 0;
  std::uint32_t serverPacketsReceived = 0;  // the last status response
  std::uint32_t serverPacketsLost = 0;
};

class IStatisticsDialog {
 public:
  virtual ~IStatisticsDialog() = default;
  virtual void SetClientName(const std::string& text) = 0;
  virtual void Show() = 0;
  // False once the operator has hidden it: the session then deletes it.
  virtual bool IsShown() const = 0;
  virtual void Refresh(const PanelStatistics& statistics) = 0;
};

class ISelectorAssignmentDialog {
 public:
  virtual ~ISelectorAssignmentDialog() = default;
  virtual void Show() = 0;
  // Fills the System and Category lists from the system list and asks
  // Crossbar for the labels of the first choice (2016).
  virtual void Open() = 0;
  // The labels asked for have arrived (2017): fills the Label list.
  virtual void LoadLabelList() = 0;
  // Empties its three lists before it goes.
  virtual void EmptyLists() = 0;
  virtual WindowRect GetPosition() const = 0;
};

// Makes the statistics dialog (null: it could not); a Portlink device's too.
class IStatisticsDialogs {
 public:
  virtual ~IStatisticsDialogs() = default;
  // On a panel computer the statistics dialog takes its smaller layout.
  virtual std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() = 0;
};

// Makes the panel's dialogs (null: it could not).
class IPanelDialogs : public IStatisticsDialogs {
 public:
  virtual std::unique_ptr<ISelectorAssignmentDialog> MakeSelectorAssignmentDialog() = 0;
};

}  // namespace orun
