/*
 * Asks the server whether this program is compatible and whether an update is offered, downloads
 * the update's components into a temporary folder and starts the installer. ProcessState sends the
 * requests in states 0, 2, 5 and 7; the answers are awaited in 1, 3, 6 and 8, and each answer
 * handler ignores messages outside its own state. State 4 waits for the user's decision. The
 * connection thread owns the states, while other threads go through atomics, a condition variable
 * and a mutex for the display data. A check or download ends in the login state or with a closed
 * link, and a successful download is left for LaunchUpdateInstaller and DiscardDownload.
 */
#include "client/CServerConnectionUpdateSubHandler.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "client/UpdateInstallerArguments.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/DataFile.h"
#include "common/log/Trace.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageParsers.h"
#include "common/net/MessageSend.h"
#include "platform/PrivateFolder.h"
#include "platform/Spawn.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceApplicationUpdate);

}  // namespace

CServerConnectionUpdateSubHandler::CServerConnectionUpdateSubHandler(ClientProgramIdentity identity)
    : m_identity(std::move(identity)) {}

CServerConnectionUpdateSubHandler::~CServerConnectionUpdateSubHandler() = default;

// Each link starts from a clean slate, so no answer, decision or path from an earlier link can
// steer this one. The link flag and the start counter come last: a thread released by the counter
// then finds the other flags already reset.
void CServerConnectionUpdateSubHandler::OnConnected() {
  (void)m_file.Close();
  m_downloadFinished.store(false, std::memory_order_release);
  m_downloadSucceeded.store(false, std::memory_order_release);
  m_cancelRequested.store(false, std::memory_order_release);
  m_compatible.store(false, std::memory_order_release);
  m_updateAvailable.store(false, std::memory_order_release);
  m_compatibilityAnswered.store(false, std::memory_order_release);
  m_checkDone.store(false, std::memory_order_release);
  m_prompt.store(false, std::memory_order_release);
  m_decision.store(Decision::None, std::memory_order_release);
  m_blocksReceived.store(0, std::memory_order_release);
  m_downloadFolder.clear();
  m_installerPath.clear();
  m_launchMode = 0;
  m_components.clear();
  m_linkUp.store(true, std::memory_order_release);
  // A counter rather than a flag, so a waiting thread notices the new link even if that link has
  // ended again before the thread runs.
  m_linkStarts.fetch_add(1, std::memory_order_acq_rel);
  WakeWaiters();
}

// After a successful download the folder is kept, because the installer in it has still to be
// started.
void CServerConnectionUpdateSubHandler::OnDisconnected() {
  // A link that ends during a download leaves nothing behind.
  if (!m_downloadSucceeded.load(std::memory_order_acquire) && !m_downloadFolder.empty()) {
    (void)m_file.Close();
    RemoveDownloadFolder();
  }
  // Here, not after the base's OnDisconnected: once that has run, the
  // handler's owner may destroy it.
  m_linkUp.store(false, std::memory_order_release);
  // WaitForUpdateCheck also waits for the link to go down, so it has to be woken here as well.
  WakeWaiters();
}

// The flags are atomics changed without the mutex. Taking and releasing it before the notify
// closes the gap in which a waiter has tested its condition but is not yet asleep, and would miss
// the wake-up. Callers must change the flag before calling this.
void CServerConnectionUpdateSubHandler::WakeWaiters() {
  { std::lock_guard lock(m_waitMutex); }
  m_checkChanged.notify_all();
}

// The caller reads LinkStarts() before it causes a new link and passes that number: with 2 it
// waits until the counter is no longer 2, and returns at once if that has already happened. There
// is no time limit.
void CServerConnectionUpdateSubHandler::WaitForLinkStart(unsigned before) {
  std::unique_lock lock(m_waitMutex);
  m_checkChanged.wait(lock, [&] { return LinkStarts() != before; });
}

// Callers store the outcome flags first, since a woken thread reads them straight away. The
// optional notice runs on the calling thread, after the mutex has been released.
void CServerConnectionUpdateSubHandler::SetCheckDone() {
  m_checkDone.store(true, std::memory_order_release);
  WakeWaiters();
  if (m_checkDoneNotice) m_checkDoneNotice();
}

// A negative timeout waits without limit and 0 only looks. False can mean no update, a timeout or
// a link that is down, so the caller has to ask further to tell them apart. The link is part of
// the condition because a link lost before the check ends would otherwise leave an unlimited wait
// hanging.
bool CServerConnectionUpdateSubHandler::WaitForUpdateCheck(int timeoutMs) {
  const auto done = [this] { return IsCheckDone() || !m_linkUp.load(std::memory_order_acquire); };
  std::unique_lock lock(m_waitMutex);
  if (timeoutMs < 0) m_checkChanged.wait(lock, done);
  else (void)m_checkChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  return IsCheckDone() && IsUpdateAvailable();
}

// The string is plain data written by the connection thread, so it is not touched until the
// finished flag is seen. After a failed download the result is empty as well, because the folder
// was removed and its path cleared first.
std::string CServerConnectionUpdateSubHandler::GetDownloadFolder() const {
  return IsDownloadFinished() ? m_downloadFolder : std::string();
}

// Only posts the choice; the state changes when ProcessState next runs in state 4. A second call
// before that replaces the first.
void CServerConnectionUpdateSubHandler::SetUserDecision(bool download) {
  m_decision.store(download ? Decision::Download : Decision::Decline, std::memory_order_release);
}

// One lock covers both values, so the name and the size belong to the same component.
void CServerConnectionUpdateSubHandler::GetCurrentComponent(std::string& name, std::uint32_t& bytes) const {
  std::lock_guard lock(m_displayMutex);
  name = m_currentName;
  bytes = m_currentBytes;
}

// --- States -----------------------------------------------------------------------

void CServerConnectionUpdateSubHandler::ProcessState() {
  // States 1, 3, 6 and 8 have no case because they wait for an answer that arrives through
  // OnMessage.
  switch (GetProtocolState()) {
    case 0: SendCompatibilityRequest(); break;
    case 2: SendInfoRequest(); break;
    case 4: {
      // The decision is the user-interface thread's; the state stays this
      // thread's, so a refresh never overwrites it.
      const Decision decision = m_decision.exchange(Decision::None, std::memory_order_acq_rel);
      // The exchange above reads and clears the decision in one step, so it is acted on once and a
      // decision posted at that moment is not wiped out.
      if (decision == Decision::Download) {
        m_componentIndex = 0;
        m_blocksReceived.store(0, std::memory_order_release);
        SetProtocolState(5);
      } else if (decision == Decision::Decline) {
        SetProtocolState(kLoginState);
      } else if (m_infoRefresh.IsExpired()) {
        // The offer is asked for again when the user takes long. The states then run 2, 3 and back
        // to 4, where OnInfoResponse has restarted the timer; a decision posted meanwhile waits
        // for state 4.
        SetProtocolState(2);
      }
      break;
    }
    case 5: RequestComponent(); break;
    case 7:
      // Tested before each block request, so a cancel takes effect between blocks and not only at
      // the end of a component.
      if (m_cancelRequested.load(std::memory_order_acquire)) {
        AbandonDownload();
        break;
      }
      SendComponentRequest(Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST), m_blockNumber);
      SetProtocolState(8);
      break;
    default: break;
  }
}

// The flags of an earlier check are cleared before state 1 is entered, and only in state 1 is an
// answer accepted, so a new answer cannot be wiped out here.
void CServerConnectionUpdateSubHandler::SendCompatibilityRequest() {
  ApplicationIdentityPayload request{};
  request.applicationId = m_identity.applicationId;
  request.packedVersion = m_identity.packedVersion;
  (void)QueueMessage<MessageId::APPLICATION_COMPATIBILITY_REQUEST>(*GetOutgoingQueue(), 0, request);
  m_compatibilityAnswered.store(false, std::memory_order_release);
  m_checkDone.store(false, std::memory_order_release);
  SetProtocolState(1);
}

void CServerConnectionUpdateSubHandler::SendInfoRequest() {
  ApplicationInfoRequestPayload request{};
  request.applicationId = m_identity.applicationId;
  (void)QueueMessage<MessageId::APPLICATION_INFO_REQUEST>(*GetOutgoingQueue(), 0, request);
  SetProtocolState(3);
}

void CServerConnectionUpdateSubHandler::RequestComponent() {
  if (m_cancelRequested.load(std::memory_order_acquire)) {
    AbandonDownload();
    return;
  }
  // The folder is made once, for the first component. The test for an empty path matters when
  // component 0 is restarted: the existing folder is used again. If it cannot be created, the
  // update is given up and the login goes on.
  if (m_componentIndex == 0 && m_downloadFolder.empty() && !CreateDownloadFolder()) {
    SetProtocolState(kLoginState);
    return;
  }
  SendComponentRequest(Id(MessageId::APPLICATION_COMPONENT_INFO_REQUEST), 0);
  SetProtocolState(6);
}

// One payload layout serves the info request and the data request. The id is known only at run
// time, hence PushMessage; the info request passes block 0.
void CServerConnectionUpdateSubHandler::SendComponentRequest(std::uint16_t id, std::uint16_t block) {
  ApplicationComponentRequestPayload request{};
  request.applicationId = m_identity.applicationId;
  request.componentIndex = m_componentIndex;
  request.blockNumber = block;
  (void)GetOutgoingQueue()->PushMessage(id, 0, &request, sizeof request);
}

// For the short name "Panel" and version 0x04000000 the prefix is "Panel_Update_0x04000000_". A
// long short name is cut so that the prefix fits in 63 characters. On failure m_downloadFolder
// stays empty, which other methods read as no folder.
bool CServerConnectionUpdateSubHandler::CreateDownloadFolder() {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%s_Update_0x%08x_", m_identity.shortName.c_str(),
                GetOfferedVersion());
  int error = 0;
  m_downloadFolder = CreatePrivateTempFolder(prefix, &error);
  if (m_downloadFolder.empty()) {
    TraceError(kTrace, "[%s] ERROR: Unable to create temporary download directory! (%d)", GetPeerText().c_str(),
               error);
    return false;
  }
  return true;
}

// --- Messages ---------------------------------------------------------------------

void CServerConnectionUpdateSubHandler::OnMessage(std::uint16_t id, std::uint16_t parameter,
                                                  const std::uint8_t* payload, int length) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::APPLICATION_ID: OnApplicationId(payload, length); return;
    case MessageId::APPLICATION_COMPATIBILITY_RESPONSE: OnCompatibilityResponse(payload, length); return;
    case MessageId::APPLICATION_INFO_RESPONSE: OnInfoResponse(parameter, payload, length); return;
    case MessageId::APPLICATION_COMPONENT_INFO_RESPONSE: OnComponentInfoResponse(parameter, payload, length); return;
    case MessageId::APPLICATION_COMPONENT_DATA_RESPONSE: OnComponentDataResponse(payload, length); return;
    default:
      TraceWarning(kTrace, "[%s] Message ID %d not recognized (Size of message: %d bytes)", GetPeerText().c_str(), id,
                   length);
      return;
  }
}

// Accepted in any state and leaves the state alone; it only records who the peer is.
void CServerConnectionUpdateSubHandler::OnApplicationId(const std::uint8_t* payload, int length) {
  ApplicationIdentityPayload identity{};
  if (ReadFixedPayload(MessageId::APPLICATION_ID, 0, payload, static_cast<std::size_t>(length), identity) !=
      PayloadCheck::Ok)
    return;
  TraceInfo(kTrace, "{%s}: Received APPLICATION_ID (Identifier: %d, Version: %d)", GetPeerText().c_str(),
            static_cast<int>(identity.applicationId), static_cast<int>(identity.packedVersion));
  SetPeerApplicationId(identity.applicationId);
  SetPeerVersion(identity.packedVersion);
}

void CServerConnectionUpdateSubHandler::OnCompatibilityResponse(const std::uint8_t* payload, int length) {
  if (GetProtocolState() != 1) return;
  CompatibilityAnswer answer;
  const PayloadCheck check = ParseCompatibilityResponse(payload, static_cast<std::size_t>(length), answer);
  bool compatible = false;
  bool update = false;
  // A refused payload leaves both results false, so it ends like an incompatible server: the link
  // is closed.
  if (check != PayloadCheck::Ok) {
    TraceError(kTrace, "{%s}: APPLICATION_COMPATIBILITY_RESPONSE refused: %s", GetPeerText().c_str(),
               PayloadCheckText(check));
  } else if (answer.hasIdentity) {
    // An answer without the server's identity (an old server) counts as not compatible.
    TraceInfo(kTrace, "{%s}: Received APPLICATION_COMPATIBILITY_RESPONSE (Compatible: %d, Update Available: %d)",
              GetPeerText().c_str(), answer.compatible ? 1 : 0, answer.updateAvailable ? 1 : 0);
    SetPeerApplicationId(answer.applicationId);
    SetPeerVersion(answer.packedVersion);
    // The answer's flags count only if this program accepts the server's identity and version;
    // otherwise both stay false.
    if (m_identity.acceptsServer(answer.applicationId, answer.packedVersion)) {
      compatible = answer.compatible;
      update = answer.updateAvailable;
    } else {
      CSoftwareVersion version;
      version.SetPacked(answer.packedVersion);
      TraceError(kTrace, "{%s}: Server 0x%08x version %s is not accepted", GetPeerText().c_str(),
                 answer.applicationId, version.Format().c_str());
    }
  }
  m_compatible.store(compatible, std::memory_order_release);
  m_updateAvailable.store(update, std::memory_order_release);
  // Stored after the two results, so a thread that sees the answered flag also sees the results
  // that belong to it.
  m_compatibilityAnswered.store(true, std::memory_order_release);
  // An update comes before compatibility, so an incompatible program can still fetch one. The
  // check is not marked done on this path: that waits for the offer's details in OnInfoResponse.
  if (update) {
    SetProtocolState(2);
  } else if (!compatible) {
    RequestClose();
    SetCheckDone();
  } else {
    SetProtocolState(kLoginState);
    SetCheckDone();
  }
}

void CServerConnectionUpdateSubHandler::OnInfoResponse(std::uint16_t parameter, const std::uint8_t* payload,
                                                       int length) {
  if (GetProtocolState() != 3) return;
  ApplicationInfoResponsePayload info{};
  const PayloadCheck check =
      ReadFixedPayload(MessageId::APPLICATION_INFO_RESPONSE, parameter, payload, static_cast<std::size_t>(length), info);
  if (check == PayloadCheck::Ok)
    TraceInfo(kTrace, "{%s}: Received APPLICATION_INFO_RESPONSE (Version: 0x%08x, # of Components: %d)",
              GetPeerText().c_str(), info.packedVersion, info.fileCount);
  if (check != PayloadCheck::Ok || info.packedVersion == 0 || info.fileCount == 0 || info.fileCount > kMaxComponents) {
    // Nothing that could be downloaded: the login goes on.
    TraceError(kTrace, "{%s}: No usable update offered (%s, %d components)", GetPeerText().c_str(),
               PayloadCheckText(check), check == PayloadCheck::Ok ? info.fileCount : 0);
    // Withdraws the offer before the check is marked done, so WaitForUpdateCheck returns false.
    // This applies to a refresh too.
    m_updateAvailable.store(false, std::memory_order_release);
    SetProtocolState(kLoginState);
    SetCheckDone();
    return;
  }
  m_prompt.store(info.prompt != 0, std::memory_order_release);
  m_offeredVersion.store(info.packedVersion, std::memory_order_release);
  m_componentCount.store(info.fileCount, std::memory_order_release);
  m_totalBytes.store(info.totalBytes, std::memory_order_release);
  // Counted over the total, not per component, so it is an estimate: 2500 bytes in blocks of 1000
  // would give 2 + 1 = 3. It is at least 1.
  m_blockCount.store(info.totalBytes / kBlockBytes + 1, std::memory_order_release);
  m_blocksReceived.store(0, std::memory_order_release);
  m_infoRefresh.Start(kInfoRefreshMs);
  SetProtocolState(4);
  // Comes after all details of the offer are stored, since a woken thread may read them at once. A
  // refresh passes here as well, so the notice can run more than once per link.
  SetCheckDone();
}

void CServerConnectionUpdateSubHandler::OnComponentInfoResponse(std::uint16_t parameter, const std::uint8_t* payload,
                                                                int length) {
  if (GetProtocolState() != 6) return;
  ApplicationComponentInfoResponsePayload info{};
  if (ReadFixedPayload(MessageId::APPLICATION_COMPONENT_INFO_RESPONSE, parameter, payload,
                       static_cast<std::size_t>(length), info) != PayloadCheck::Ok)
    return;
  const std::string name = FieldToUtf8(info.fileName, std::size(info.fileName));
  TraceInfo(kTrace, "{%s}: Received APPLICATION_COMPONENT_INFO_RESPONSE (Component: %d, File Name: %s, File Size: %d)",
            GetPeerText().c_str(), m_componentIndex, name.c_str(), static_cast<int>(info.fileBytes));
  // The name comes from the peer: one plain file name inside the folder, or nothing.
  const std::string path = DataFilePath(m_downloadFolder, name);
  // An empty path means the name was refused. No single component may be larger than the total the
  // server announced for the whole update.
  if (path.empty() || info.fileBytes > m_totalBytes.load(std::memory_order_acquire)) {
    TraceError(kTrace, "[%s] ERROR: Component %d refused (name '%s', %u bytes)", GetPeerText().c_str(),
               m_componentIndex, name.c_str(), info.fileBytes);
    FailDownload();
    return;
  }
  m_componentPath = path;
  if (info.launch != 0) {
    // The last such component is the installer.
    m_installerPath = path;
    m_launchMode = info.launch;
  }
  // Entries are stored by index, not appended, so a restarted component overwrites its own entry.
  // With two entries present, index 2 grows the list to three.
  if (m_components.size() <= m_componentIndex) m_components.resize(m_componentIndex + 1u);
  m_components[m_componentIndex] = {path, info.fileBytes};
  m_componentBytes = info.fileBytes;
  m_blockNumber = 0;
  m_componentReceived = 0;
  // Remembers the progress at the start of this component, so that RestartComponent can go back to
  // it.
  m_blocksBeforeComponent = m_blocksReceived.load(std::memory_order_acquire);
  {
    std::lock_guard lock(m_displayMutex);
    m_currentName = name;
    m_currentBytes = info.fileBytes;
  }
  SetProtocolState(7);
}

void CServerConnectionUpdateSubHandler::OnComponentDataResponse(const std::uint8_t* payload, int length) {
  if (GetProtocolState() != 8) return;
  ApplicationComponentDataHead head{};
  const std::uint8_t* data = nullptr;
  if (ParseComponentDataResponse(payload, static_cast<std::size_t>(length), head, data) != PayloadCheck::Ok) return;
  // Tested before the block number comparison, which would otherwise take this value for a block
  // out of order and restart the component.
  if (head.blockNumber == kFailedBlock) {
    // The server cannot read its file: asking again would get the same answer.
    TraceError(kTrace, "[%s] ERROR: Server failed to read block %d of component %d", GetPeerText().c_str(),
               m_blockNumber, m_componentIndex);
    FailDownload();
    return;
  }
  if (head.blockNumber != m_blockNumber) {
    TraceError(kTrace, "[%s] ERROR: Not the Block expected ... re-requesting last block", GetPeerText().c_str());
    RestartComponent();
    return;
  }
  // Block 0 creates the file, so a restarted component starts with a new one. Later blocks go on
  // writing to the file that is already open.
  if (head.blockNumber == 0) {
    const int error = m_file.Create(m_componentPath);
    if (error != 0) {
      TraceError(kTrace, "Error %d opening file %s", error, m_componentPath.c_str());
      FailDownload();
      return;
    }
  } else if (m_cancelRequested.load(std::memory_order_acquire)) {
    AbandonDownload();
    return;
  }
  if (!StoreBlock(data, head.dataBytes)) return;
  // A component of 0 bytes is complete after its empty block 0. The sum cannot pass the announced
  // size, because StoreBlock refuses a block that is too long.
  if (m_componentReceived >= m_componentBytes) {
    (void)FinishComponent();
    return;
  }
  ++m_blockNumber;
  m_blocksReceived.fetch_add(1, std::memory_order_acq_rel);
  SetProtocolState(7);
}

bool CServerConnectionUpdateSubHandler::StoreBlock(const std::uint8_t* data, std::uint32_t bytes) {
  // Compares with the space left instead of adding, which could overflow: with 2000 of 2500 bytes
  // received, a block of 600 is refused because 500 are left. The subtraction cannot go below
  // zero, as this test keeps the received count within the size. When false is returned, the
  // download has already been failed.
  if (bytes > m_componentBytes - m_componentReceived) {
    TraceError(kTrace, "[%s] ERROR: Block %d of component %d is longer than the component", GetPeerText().c_str(),
               m_blockNumber, m_componentIndex);
    FailDownload();
    return false;
  }
  const int error = m_file.Write(data, bytes);
  if (error != 0) {
    TraceError(kTrace, "Error %d writing file", error);
    FailDownload();
    return false;
  }
  m_componentReceived += bytes;
  return true;
}

bool CServerConnectionUpdateSubHandler::FinishComponent() {
  // The result of closing counts too, because a write error may show up only then.
  const int error = m_file.Close();
  if (error != 0) {
    TraceError(kTrace, "Error %d closing file", error);
    FailDownload();
    return false;
  }
  ++m_componentIndex;
  // The restart limit applies to each component, not to the whole download.
  m_componentRestarts = 0;
  if (m_componentIndex < GetComponentCount()) {
    SetProtocolState(5);
    return true;
  }
  // The result is stored before the finished flag, so a thread that sees the download finished
  // reads the right result.
  m_downloadSucceeded.store(true, std::memory_order_release);
  m_downloadFinished.store(true, std::memory_order_release);
  RequestClose();
  return true;
}

// Begins the component again from state 5, so its name and size are asked for anew as well. The
// progress goes back to where the component began. With a limit of 3, the fourth restart in a row
// would fail the download.
void CServerConnectionUpdateSubHandler::RestartComponent() {
  (void)m_file.Close();
  if (!m_componentPath.empty()) (void)std::remove(m_componentPath.c_str());
  m_blockNumber = 0;
  m_componentReceived = 0;
  m_blocksReceived.store(m_blocksBeforeComponent, std::memory_order_release);
  if (++m_componentRestarts > kMaxComponentRestarts) {
    FailDownload();
    return;
  }
  SetProtocolState(5);
}

// The file is closed before the folder is removed, since some platforms do not delete an open
// file. The finished flag is set last, when the folder is gone and the result is stored.
// OnDisconnected later finds an empty path and has nothing left to remove.
void CServerConnectionUpdateSubHandler::FailDownload() {
  (void)m_file.Close();
  RemoveDownloadFolder();
  m_downloadSucceeded.store(false, std::memory_order_release);
  m_downloadFinished.store(true, std::memory_order_release);
  RequestClose();
}

// Unlike a failure, a cancel keeps the link and goes on to the login. The request flag is cleared
// so that it does not act a second time.
void CServerConnectionUpdateSubHandler::AbandonDownload() {
  (void)m_file.Close();
  RemoveDownloadFolder();
  m_cancelRequested.store(false, std::memory_order_release);
  TraceInfo(kTrace, "[%s] Update download cancelled", GetPeerText().c_str());
  SetProtocolState(kLoginState);
}

// The empty test makes repeated calls harmless and keeps an empty path from RemoveFolderTree. The
// path is cleared even if the removal fails, so it is not tried again.
void CServerConnectionUpdateSubHandler::RemoveDownloadFolder() {
  if (m_downloadFolder.empty()) return;
  if (!RemoveFolderTree(m_downloadFolder))
    TraceError(kTrace, "[%s] ERROR: Unable to remove download directory %s", GetPeerText().c_str(),
               m_downloadFolder.c_str());
  m_downloadFolder.clear();
}

// --- Launch -----------------------------------------------------------------------

bool CServerConnectionUpdateSubHandler::LaunchUpdateInstaller() {
  if (!IsDownloadFinished() || !IsDownloadSuccessful()) return false;
  // Every component must still be a regular file of the announced size before anything is started.
  // In the trace, -1 bytes means that no size could be read.
  for (const Component& component : m_components) {
    const auto bytes = RegularFileSize(component.path);
    if (!bytes || *bytes != component.bytes) {
      TraceError(kTrace, "ERROR: CServerConnectionUpdateSubHandler::LaunchUpdateInstaller: %s holds %lld bytes, %u announced",
                 component.path.c_str(), bytes ? static_cast<long long>(*bytes) : -1LL, component.bytes);
      return false;
    }
  }
  const std::string quoted = "\"" + m_installerPath + "\"";
  // Empty when no component was marked for launch.
  if (m_installerPath.empty()) {
    TraceError(kTrace, "ERROR: CServerConnectionUpdateSubHandler::LaunchUpdateInstaller: Failed to spawn %s. (%d)",
               quoted.c_str(), 0);
    return false;
  }
  InstallerArguments arguments;
  // Only launch mode 2 hands on arguments built from this program's own command line; otherwise
  // the installer starts without any.
  if (m_launchMode == 2) arguments = BuildInstallerArguments(m_identity.commandLine);
  EnvironmentVariables environment;
  // The password goes through the environment, because command lines can often be seen in process
  // listings.
  if (arguments.hasPassword) environment.emplace_back(std::string(kLoginPasswordVariable), arguments.password);
  // The downloaded file needs execute permission before it can be started. If that fails, the
  // start is skipped and the trace shows the permission error.
  int error = MakeOwnerExecutable(m_installerPath);
  if (error == 0) error = SpawnProgram(m_installerPath, arguments.arguments, environment);
  if (error != 0) {
    TraceError(kTrace, "ERROR: CServerConnectionUpdateSubHandler::LaunchUpdateInstaller: Failed to spawn %s. (%d)",
               quoted.c_str(), error);
    return false;
  }
  return true;
}

// A failed or cancelled download has already removed its folder, so only a successful one is
// handled. The success flag stays set, but a later LaunchUpdateInstaller stops at its file checks
// once the folder is gone.
void CServerConnectionUpdateSubHandler::DiscardDownload() {
  // A finished download's folder is no longer the connection thread's.
  if (!IsDownloadSuccessful()) return;
  RemoveDownloadFolder();
}

}  // namespace orun
