#pragma once
// The update dialog without its toolkit: decides whether an offered update
// is downloaded (asking the operator unless the offer says not to, and never
// again in this run once the operator said No), follows the download on the
// dialog's timer, starts the installer only once the operator has confirmed
// the update, and cancels on request or when the link is lost.
//
//   Start: no handler -> Cancel. Unprompted offer -> download. Prompted ->
//          ask (Yes: download; No: declined for the rest of the run), or,
//          once declined, neither ask nor download. Then tell the handler.
//   Tick:  finished -> confirmed (asked now when not before) and started:
//          Ok, else Cancel; link lost -> Cancel; new component (name or size) -> its
//          "name (N kB)"; new blocks -> one progress step each.
//   Cancel: ask the handler to cancel, end with Cancel.
//
// Threads: the user-interface thread; the declined flag is process-wide.
#include <cstdint>
#include <string>

#include "client/IUpdateDialogView.h"
#include "client/IUpdateDownload.h"

namespace orun {

class CUpdateDialogLogic {
 public:
  static constexpr int kTimerId = 10000;
  static constexpr int kTickMs = 5;

  explicit CUpdateDialogLogic(IUpdateDialogView& view) : m_view(view) {}

  void SetHandler(IUpdateDownload* handler) { m_handler = handler; }
  // The dialog's start; the view may have ended the run already.
  void Start();
  // The timer's tick.
  void Tick();
  // The Cancel button, or closing the window.
  void Cancel();

  bool HasEnded() const { return m_ended; }
  UpdateDialogResult Result() const { return m_result; }

  // The operator answered No in this run.
  static bool WasDeclined();
  // Tests only: a new run.
  static void ForgetDeclinedForTests();

 private:
  void End(UpdateDialogResult result);
  void Finish();

  IUpdateDialogView& m_view;
  IUpdateDownload* m_handler = nullptr;
  bool m_confirmed = false;  // the operator said Yes to this update
  bool m_ended = false;
  UpdateDialogResult m_result = UpdateDialogResult::Cancel;
  std::uint32_t m_blocksShown = 0;
  std::uint32_t m_sizeShown = 0;
  std::string m_nameShown;
};

// "%s (%d kB)" of a file name and its size.
std::string UpdateFileText(const std::string& name, std::uint32_t bytes);

}  // namespace orun
