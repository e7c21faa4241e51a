/*
 * Runs one update offer from the question to its result. Start settles whether to download and
 * tells the handler, Tick then polls the handler and mirrors its progress in the view, and Finish
 * or Cancel leads to End, which reports a single result. The declined flag outlives the object.
 */
#include "client/CUpdateDialogLogic.h"

#include <atomic>
#include <cstdio>

namespace orun {
namespace {

// Set when the operator answers No; a reconnection's new offer is then
// declined without asking again.
std::atomic<bool> g_declined{false};

}  // namespace

bool CUpdateDialogLogic::WasDeclined() { return g_declined.load(std::memory_order_acquire); }

void CUpdateDialogLogic::ForgetDeclinedForTests() { g_declined.store(false, std::memory_order_release); }

std::string UpdateFileText(const std::string& name, std::uint32_t bytes) {
  char size[32];
  // Whole kilobytes, rounded down: 2,047 bytes are shown as 1 kB.
  std::snprintf(size, sizeof size, " (%d kB)", static_cast<int>(bytes / 1024));
  return name + size;
}

void CUpdateDialogLogic::Start() {
  if (m_handler == nullptr) {
    End(UpdateDialogResult::Cancel);
    return;
  }
  bool download = false;
  if (!m_handler->IsConfirmationRequired()) {
    download = true;
  } else if (!WasDeclined()) {
    download = m_view.AskDownload();
    // A Yes here counts for the launch too; an unprompted download leaves this false, so Finish
    // asks.
    m_confirmed = download;
    if (!download) g_declined.store(true, std::memory_order_release);
  }
  if (download) m_view.StartProgress(m_handler->GetBlockCount());
  else End(UpdateDialogResult::Cancel);
  m_handler->SetUserDecision(download);
}

void CUpdateDialogLogic::Tick() {
  if (m_ended || m_handler == nullptr) return;
  // A finished download comes first: its link closes as soon as it is done.
  if (m_handler->IsDownloadFinished()) {
    Finish();
    return;
  }
  if (!m_handler->IsConnected()) {
    Cancel();
    return;
  }
  std::string name;
  std::uint32_t bytes = 0;
  m_handler->GetCurrentComponent(name, bytes);
  if (!name.empty() && (name != m_nameShown || bytes != m_sizeShown)) {
    m_view.ShowCurrentFile(UpdateFileText(name, bytes));
    m_sizeShown = bytes;
    m_nameShown = name;
  }
  const std::uint32_t received = m_handler->GetBlocksReceived();
  // Steps are caught up one by one: 3 shown and 7 received give four.
  for (; m_blocksShown < received; ++m_blocksShown) m_view.StepProgress();
}

void CUpdateDialogLogic::Finish() {
  if (!m_handler->IsDownloadSuccessful()) {
    Cancel();
    return;
  }
  // Nothing downloaded runs before the operator has agreed to it.
  if (!m_confirmed) m_confirmed = m_view.AskLaunch();
  if (m_confirmed && m_handler->LaunchUpdateInstaller()) {
    End(UpdateDialogResult::Ok);
    return;
  }
  // Reached when the operator refuses the launch or the installer does not start.
  m_handler->DiscardDownload();
  End(UpdateDialogResult::Cancel);
}

void CUpdateDialogLogic::Cancel() {
  if (m_ended) return;
  if (m_handler != nullptr) m_handler->CancelDownload();
  End(UpdateDialogResult::Cancel);
}

void CUpdateDialogLogic::End(UpdateDialogResult result) {
  if (m_ended) return;
  // Set before the view is told, so that a call back into Cancel or Tick from there does nothing.
  m_ended = true;
  m_result = result;
  m_view.End(result);
}

}  // namespace orun
