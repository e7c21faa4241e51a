#pragma once
// The update dialog as the test station plays it: the operator's answers
// come from the command line (--update), and the dialog's window is only
// counted, so the station runs CUpdateDialogLogic exactly as a client does.
//
// Threads: the station's main thread.
#include <cstdint>
#include <optional>
#include <string>

#include "client/IUpdateDialogView.h"
#include "tools/station/StationOptions.h"

namespace orun {

class CStationUpdateView final : public IUpdateDialogView {
 public:
  explicit CStationUpdateView(StationUpdateAnswer answer) : m_answer(answer) {}

  // Accept and cancel say Yes to the download; only accept starts an installer.
  bool AskDownload() override { return m_answer != StationUpdateAnswer::Decline; }
  bool AskLaunch() override { return m_answer == StationUpdateAnswer::Accept; }
  void StartProgress(std::uint32_t) override {}
  void StepProgress() override { ++m_steps; }
  void ShowCurrentFile(const std::string&) override {}
  void End(UpdateDialogResult result) override { m_result = result; }

  int Steps() const { return m_steps; }
  std::optional<UpdateDialogResult> Result() const { return m_result; }

 private:
  const StationUpdateAnswer m_answer;
  int m_steps = 0;
  std::optional<UpdateDialogResult> m_result;
};

}  // namespace orun
