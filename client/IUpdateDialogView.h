#pragma once
// What the update dialog's logic asks of its window: the two questions, the
// progress bar, the current file's text and the end of the modal run. The
// wx window implements it; tests and the test station script it.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>

namespace orun {

enum class UpdateDialogResult { Ok, Cancel };

class IUpdateDialogView {
 public:
  virtual ~IUpdateDialogView() = default;
  // "An updated version is available. Do you wish to download it?" with Yes
  // and No; true for Yes.
  virtual bool AskDownload() = 0;
  // Before starting an installer the operator was not asked about (an offer
  // that downloads unprompted); true to start it.
  virtual bool AskLaunch() = 0;
  // Progress bar from 0 to blocks, one step per block; the dialog's timer
  // (5 ms) starts ticking.
  virtual void StartProgress(std::uint32_t blocks) = 0;
  virtual void StepProgress() = 0;
  virtual void ShowCurrentFile(const std::string& text) = 0;
  // Ends the modal run (once).
  virtual void End(UpdateDialogResult result) = 0;
};

}  // namespace orun
