#pragma once
// The update part of a client's server connection handler: it opens every
// link with the handshake (application id and packed version), learns
// whether the server accepts this program and offers an update, and
// downloads an accepted offer into a private folder. The protocol state of
// the shared CConnectionHandler says which part works: 0-8 this one, 9 and
// above the login part.
//
//   0 send 1 (compatibility) -> 1 wait for 2
//       -> no update: 9 (login), or the link closed when not compatible
//       -> update:    2 send 3 (info) -> 3 wait for 4 -> 4 wait for the user,
//                     asking again every 1,000 ms (back to 2)
//   4 -> declined: 9; accepted: for each component
//       5 send 5 (component info) -> 6 wait for 6 -> 7 send 7 (block) -> 8 wait for 8
//   after the last block of the last component: finished, the link closed.
//
// The installer is not started here: the update dialog starts it (through
// LaunchUpdateInstaller) once the operator has confirmed it. A cancelled or
// failed download deletes its folder; a finished one is kept for the launch.
//
// Threads: the connection thread calls the handler operations and owns every
// member that is not atomic. The user-interface thread calls the
// IUpdateDownload operations and WaitForUpdateCheck: it reads the atomics,
// writes only the decision and the cancel request, and reads the current
// component's name under m_displayMutex. LaunchUpdateInstaller and
// DiscardDownload read the download's files only after IsDownloadFinished
// (its release store publishes them) and while no link runs.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/ClientProgramIdentity.h"
#include "client/IUpdateDownload.h"
#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "platform/CNewFile.h"

namespace orun {

class CServerConnectionUpdateSubHandler : public virtual CConnectionHandler, public IUpdateDownload {
 public:
  // Blocks of an update download, and the highest protocol state of this part.
  static constexpr std::uint32_t kBlockBytes = 16350;
  static constexpr int kLastUpdateState = 8;
  static constexpr int kLoginState = 9;
  static constexpr std::uint32_t kInfoRefreshMs = 1000;
  // Packages of more components are refused (the server keeps at most ten).
  static constexpr std::uint16_t kMaxComponents = 10;
  // A component restarted this often after wrong blocks fails the download.
  static constexpr int kMaxComponentRestarts = 3;
  // The server's answer to a block it could not read.
  static constexpr std::uint16_t kFailedBlock = 0xFFFF;

  explicit CServerConnectionUpdateSubHandler(ClientProgramIdentity identity);
  ~CServerConnectionUpdateSubHandler() override;

  // The combining handler calls these (it calls CConnectionHandler's own).
  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void ProcessState() override;
  void OnDisconnected() override;

  // User-interface thread: waits while the link runs until the handshake
  // (and the offer, when there is one) is known, at most timeoutMs (< 0:
  // no bound). Returns the update-available flag.
  bool WaitForUpdateCheck(int timeoutMs = -1);
  // Before the link starts: called on the connection thread each time the
  // check is done, for an owner that waits on events rather than on
  // WaitForUpdateCheck.
  void SetCheckDoneNotice(std::function<void()> notice) { m_checkDoneNotice = std::move(notice); }
  bool IsCompatible() const { return m_compatible.load(std::memory_order_acquire); }
  bool IsUpdateAvailable() const { return m_updateAvailable.load(std::memory_order_acquire); }
  bool IsCheckDone() const { return m_checkDone.load(std::memory_order_acquire); }
  std::uint32_t GetOfferedVersion() const { return m_offeredVersion.load(std::memory_order_acquire); }
  std::uint16_t GetComponentCount() const { return m_componentCount.load(std::memory_order_acquire); }
  // The private folder of the download; valid after IsDownloadFinished.
  std::string GetDownloadFolder() const;

  // IUpdateDownload.
  bool IsConnected() const override { return CConnectionHandler::IsConnected(); }
  bool IsConfirmationRequired() const override { return m_prompt.load(std::memory_order_acquire); }
  void SetUserDecision(bool download) override;
  void CancelDownload() override { m_cancelRequested.store(true, std::memory_order_release); }
  bool IsDownloadFinished() const override { return m_downloadFinished.load(std::memory_order_acquire); }
  bool IsDownloadSuccessful() const override { return m_downloadSucceeded.load(std::memory_order_acquire); }
  void GetCurrentComponent(std::string& name, std::uint32_t& bytes) const override;
  std::uint32_t GetBlockCount() const override { return m_blockCount.load(std::memory_order_acquire); }
  std::uint32_t GetBlocksReceived() const override { return m_blocksReceived.load(std::memory_order_acquire); }
  bool LaunchUpdateInstaller() override;
  void DiscardDownload() override;

 protected:
  // For the combining handler: links started so far, and a wait until one
  // more has started (its OnConnected ran).
  unsigned LinkStarts() const { return m_linkStarts.load(std::memory_order_acquire); }
  void WaitForLinkStart(unsigned before);

 private:
  enum class Decision : int { None, Download, Decline };
  struct Component {
    std::string path;
    std::uint32_t bytes = 0;
  };

  void OnApplicationId(const std::uint8_t* payload, int length);
  void OnCompatibilityResponse(const std::uint8_t* payload, int length);
  void OnInfoResponse(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void OnComponentInfoResponse(std::uint16_t parameter, const std::uint8_t* payload, int length);
  void OnComponentDataResponse(const std::uint8_t* payload, int length);
  // Each returns false when the download has ended.
  bool StoreBlock(const std::uint8_t* data, std::uint32_t bytes);
  bool FinishComponent();

  void SendCompatibilityRequest();
  void SendInfoRequest();
  void RequestComponent();
  void SendComponentRequest(std::uint16_t id, std::uint16_t block);
  bool CreateDownloadFolder();
  // Begins the current component again from block 0 after a wrong block.
  void RestartComponent();
  // The download ends unsuccessfully: folder deleted, link closed.
  void FailDownload();
  // A cancel request: folder deleted, the login goes on.
  void AbandonDownload();
  void RemoveDownloadFolder();
  void SetCheckDone();
  void WakeWaiters();

  const ClientProgramIdentity m_identity;
  std::function<void()> m_checkDoneNotice;  // set before the link starts

  // Written by the connection thread, read by the user-interface thread.
  std::atomic<bool> m_downloadFinished{false};
  std::atomic<bool> m_downloadSucceeded{false};
  std::atomic<bool> m_cancelRequested{false};
  std::atomic<bool> m_compatible{false};
  std::atomic<bool> m_updateAvailable{false};
  std::atomic<bool> m_compatibilityAnswered{false};
  std::atomic<bool> m_checkDone{false};
  std::atomic<bool> m_prompt{false};
  std::atomic<std::uint32_t> m_offeredVersion{0};
  std::atomic<std::uint16_t> m_componentCount{0};
  std::atomic<std::uint32_t> m_totalBytes{0};
  std::atomic<std::uint32_t> m_blockCount{0};
  std::atomic<std::uint32_t> m_blocksReceived{0};
  std::atomic<Decision> m_decision{Decision::None};  // written by the user-interface thread
  std::atomic<unsigned> m_linkStarts{0};
  std::atomic<bool> m_linkUp{false};  // between this part's OnConnected and OnDisconnected

  // Connection thread only (and the launch, after the download finished).
  std::uint16_t m_componentIndex = 0;
  std::string m_downloadFolder;
  std::uint16_t m_blockNumber = 0;
  std::uint32_t m_componentBytes = 0;
  std::uint32_t m_componentReceived = 0;
  std::uint32_t m_blocksBeforeComponent = 0;  // blocks received before the current component
  int m_componentRestarts = 0;
  std::string m_componentPath;
  std::string m_installerPath;
  std::uint8_t m_launchMode = 0;
  std::vector<Component> m_components;
  CNewFile m_file;
  CTimeout m_infoRefresh;

  mutable std::mutex m_displayMutex;
  std::string m_currentName;          // guarded by m_displayMutex
  std::uint32_t m_currentBytes = 0;   // guarded by m_displayMutex

  std::mutex m_waitMutex;  // with m_checkChanged: wakes WaitForUpdateCheck and WaitForLinkStart
  std::condition_variable m_checkChanged;
};

}  // namespace orun
