/*
 * Picks the update package that suits a connecting program and serves its files block by block.
 * The application thread parses the update text into a table and swaps it in through an atomic
 * shared pointer; connection threads take their own reference and look up an entry by application
 * id and version. AnswerRequest checks a message, calls the matching getter and queues the reply.
 * No position is kept between requests: each answer is worked out afresh from the table and the
 * files on disk.
 */
#include "server/app/CApplicationUpdateService.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/base/CSoftwareVersion.h"
#include "common/base/Hresult.h"
#include "common/base/LittleEndian.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "common/net/ApplicationIds.h"
#include "common/net/MessageSend.h"

namespace orun {

namespace {

const std::uint32_t kTrace = TraceCode(kTraceApplicationUpdate);
// Portlink builds that must never be offered an update.
constexpr std::uint32_t kPortlinkHeldFirst = 0x2101F421u;
constexpr std::uint32_t kPortlinkHeldLast = 0x2101FD21u;

// An empty path, a file without a stamp and a file of no bytes all give 0, so callers cannot tell
// them apart.
std::uint64_t FileBytes(const std::string& path) {
  const auto stamp = path.empty() ? std::nullopt : GetFileStamp(path);
  return stamp ? stamp->size : 0;
}

}  // namespace

// Only stores the names; ReadApplicationUpdateFile must follow to fill the table. Connection
// threads read m_folder without a lock, so this has to be done before they start asking.
void CApplicationUpdateService::SetUpdateFile(const std::string& updateFolder, const std::string& fileName) {
  m_folder = updateFolder;
  m_fileName = fileName;
}

std::int32_t CApplicationUpdateService::ReadApplicationUpdateFile() {
  // Early returns below leave this empty table in place, so an unreadable file withdraws the old
  // offers instead of keeping them.
  m_table.store(std::make_shared<const UpdateTable>(), std::memory_order_release);
  if (m_fileName.empty()) return 0;
  std::ifstream file(m_fileName, std::ios::binary);
  if (!file) {
    // errno is saved before the trace call can change it, and ENOENT replaces a 0 so that the
    // failure still carries an error number.
    const int error = errno;
    TraceError(kTrace, "Failed to Open Applicaiton Update File: %c%s%c", '"', m_fileName.c_str(), '"');
    return HresultFromErrno(error != 0 ? error : ENOENT);
  }
  // The stamp is taken before the content is read, so a change made during the read shows as a
  // different stamp later.
  if (const auto stamp = GetFileStamp(m_fileName)) m_lastStamp = *stamp;
  std::string text(kMaxUpdateFileBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read with eof and fail set, which is normal; bad means
  // a real read error. Bytes beyond kMaxUpdateFileBytes are not read.
  if (file.bad()) {
    TraceError(kTrace, "Failed to Read File %c%s%c", '"', m_fileName.c_str(), '"');
    return HresultFromErrno(EIO);
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  auto table = std::make_shared<const UpdateTable>(ParseApplicationUpdateText(text, m_folder));
  TraceUnfiltered(kTrace, "Successfully parsed application update file: %c%s%c ...  # of applications: %d", '"',
                  m_fileName.c_str(), '"', static_cast<int>(table->size()));
  // EntryVersion looks at the component file on disk, so it is asked only for valid entries; the
  // others are listed with version 0.
  for (const UpdateEntry& entry : *table)
    TraceInfo(kTrace, "[Updater] %s - v0x%08x ... Valid: %s, Enabled: %s, Version Range: 0x%08x-0x%08x",
              entry.description.c_str(), entry.valid ? EntryVersion(entry) : 0u, entry.valid ? "Yes" : "No",
              entry.enabled ? "Yes" : "No", entry.firstVersion, entry.lastVersion);
  m_table.store(std::move(table), std::memory_order_release);
  return 0;
}

bool CApplicationUpdateService::CheckApplicationUpdateFileChanged() {
  if (m_fileName.empty() || !m_recheck.IsExpired()) return false;
  // Must be read before Start makes the timer active. A pass that finds it inactive only notes a
  // differing stamp; a pass that finds it active reloads.
  const bool wasActive = m_recheck.IsActive();
  m_recheck.Start(kRecheckMs);
  const auto stamp = GetFileStamp(m_fileName);
  // While the file has no stamp, for instance because it is being replaced, the current table
  // stays in use.
  if (!stamp || *stamp == m_lastStamp) return false;
  bool reloaded = false;
  if (wasActive) {
    TraceInfo(kTrace, "Application Update file has changed ... re-loading.");
    ReadApplicationUpdateFile();
    reloaded = true;
  }
  // This stamp is older than the reload, so a write that came in between differs from it and is
  // picked up at the next check. It is stored even if the reload failed, so a retry waits for
  // another change.
  m_lastStamp = *stamp;
  return reloaded;
}

// Table order decides between overlapping ranges. The result points into the table, so the caller
// must hold the table's shared pointer for as long as it uses the entry.
const UpdateEntry* CApplicationUpdateService::FindEntry(const UpdateTable& table, std::uint32_t applicationId,
                                                        std::uint32_t version) {
  for (const UpdateEntry& entry : table)
    if (entry.valid && entry.enabled && entry.applicationId == applicationId && entry.InRange(version)) return &entry;
  return nullptr;
}

// The first component stands for the whole package: if it is missing or empty the answer is 0,
// even when the entry names a build version. Otherwise that build version wins over the stamp
// inside the file. Callers take 0 as no update.
std::uint32_t CApplicationUpdateService::EntryVersion(const UpdateEntry& entry) const {
  const std::string first = UpdateComponentPath(m_folder, entry, 0);
  if (FileBytes(first) == 0) return 0;
  if (entry.buildVersion != 0) return entry.buildVersion;
  CSoftwareVersion version;
  if (!version.ReadFileVersion(first)) {
    TraceWarning(kTrace, "[Updater] %s: %s carries no version stamp ... no update offered", entry.description.c_str(),
                 first.c_str());
    return 0;
  }
  return version.GetPacked();
}

std::uint32_t CApplicationUpdateService::GetComponentVersion(std::uint32_t applicationId,
                                                             std::uint32_t peerVersion) const {
  // The local shared pointer keeps the table, and with it the entry, alive if a reload publishes
  // another one meanwhile.
  const auto table = Table();
  const UpdateEntry* entry = FindEntry(*table, applicationId, peerVersion);
  return entry != nullptr ? EntryVersion(*entry) : 0;
}

bool CApplicationUpdateService::IsUpdateAvailable(std::uint32_t applicationId, std::uint32_t packedVersion) {
  // Both ends belong to the range: 0x2101FD21 is refused here, 0x2101FD22 goes on to the table.
  // The test comes first so that even a mandatory entry is not offered.
  if (applicationId == kApplicationIdPortlink && packedVersion >= kPortlinkHeldFirst &&
      packedVersion <= kPortlinkHeldLast)
    return false;
  const auto table = Table();
  const UpdateEntry* entry = FindEntry(*table, applicationId, packedVersion);
  if (entry == nullptr) return false;
  const std::uint32_t packageVersion = EntryVersion(*entry);
  if (packageVersion == 0) return false;
  // A mandatory entry skips the comparison, so a program already at the package's version is still
  // offered it while that version lies in the entry's range.
  if (entry->mandatory) return true;
  CSoftwareVersion own;
  own.SetPacked(packedVersion);
  CSoftwareVersion package;
  package.SetPacked(packageVersion);
  return own.IsOlderThan(package);
}

ApplicationInfoResponsePayload CApplicationUpdateService::GetApplicationUpdateInfo(std::uint32_t applicationId,
                                                                                  std::uint32_t peerVersion) const {
  ApplicationInfoResponsePayload info{};
  const auto table = Table();
  const UpdateEntry* entry = FindEntry(*table, applicationId, peerVersion);
  if (entry == nullptr) return info;
  info.packedVersion = EntryVersion(*entry);
  // Summed in 64 bits and then capped: two files of 3,000,000,000 bytes give 6,000,000,000,
  // reported as 4,294,967,295. A missing file adds 0 bytes but still counts in fileCount.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < entry->components.size(); ++i) {
    TraceDetail(kTrace, "GetComponentFileSize() ... Component Index: %d, Component Filename: %s", static_cast<int>(i),
                entry->components[i].fileName.c_str());
    total += FileBytes(UpdateComponentPath(m_folder, *entry, i));
  }
  info.totalBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
  info.fileCount = static_cast<std::uint16_t>(entry->components.size());
  info.prompt = entry->prompt ? 1 : 0;
  return info;
}

ApplicationComponentInfoResponsePayload CApplicationUpdateService::GetComponentInfo(std::uint32_t applicationId,
                                                                                   std::uint16_t index,
                                                                                   std::uint32_t peerVersion) const {
  ApplicationComponentInfoResponsePayload info{};
  const auto table = Table();
  const UpdateEntry* entry = FindEntry(*table, applicationId, peerVersion);
  if (entry == nullptr || index >= entry->components.size()) return info;
  const std::string& name = entry->components[index].fileName;
  // Stops one element short of the array; since info starts zeroed, a name that is too long is cut
  // and still ends in a zero.
  for (std::size_t i = 0; i < name.size() && i + 1 < std::size(info.fileName); ++i)
    info.fileName[i] = static_cast<unsigned char>(name[i]);
  info.fileBytes = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(FileBytes(UpdateComponentPath(m_folder, *entry, index)), UINT32_MAX));
  info.launch = entry->components[index].launch;
  return info;
}

bool CApplicationUpdateService::GetComponentData(std::uint32_t applicationId, std::uint16_t index,
                                                 std::uint16_t block, std::uint32_t peerVersion,
                                                 std::vector<std::uint8_t>& data) const {
  data.clear();
  const auto table = Table();
  const UpdateEntry* entry = FindEntry(*table, applicationId, peerVersion);
  // kFailedBlock marks a failed answer, so it cannot name real data; the highest block that can be
  // served is 0xFFFE.
  if (entry == nullptr || index >= entry->components.size() || block == kFailedBlock) return false;
  const std::string path = UpdateComponentPath(m_folder, *entry, index);
  std::ifstream file(path, std::ios::binary);
  if (path.empty() || !file) {
    TraceError(kTrace, "ReadComponentData() ... Error %d opening file %s", errno, path.c_str());
    return false;
  }
  // Widened before multiplying so that high block numbers do not overflow. Block 3 starts at 3 *
  // kMaxUpdateBlockBytes; an offset equal to the file size is already past the last byte and is
  // refused.
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * kMaxUpdateBlockBytes;
  if (offset >= FileBytes(path)) return false;
  data.resize(kMaxUpdateBlockBytes);
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // The last block of a file is usually shorter than the buffer, so the vector is cut to the bytes
  // really read.
  data.resize(static_cast<std::size_t>(file.gcount()));
  if (data.empty()) {
    TraceError(kTrace, "ReadComponentData() ... Error %d reading file %s", errno, path.c_str());
    return false;
  }
  return true;
}

void CApplicationUpdateService::AnswerRequest(const std::string& peerText, std::uint16_t id,
                                              const std::uint8_t* payload, int length, std::uint32_t peerVersion,
                                              CMessageFifo& queue) {
  // A negative length becomes 0 here, as the cast would otherwise turn it into a huge size. The
  // check has to pass before the payload is read at fixed offsets below.
  const PayloadCheck check = CheckMessagePayload(id, 0, payload, static_cast<std::size_t>(std::max(length, 0)));
  if (check != PayloadCheck::Ok) {
    TraceWarning(kTrace, "[%s] %s (Size: %d) refused: %s", peerText.c_str(), MessageName(id), length,
                 PayloadCheckText(check));
    return;
  }
  const std::uint32_t applicationId = GetLe32(payload);
  if (id == Id(MessageId::APPLICATION_INFO_REQUEST)) {
    TraceInfo(kTrace, "[%s]: Received APPLICATION_INFO_REQUEST (Size: %d) ...  App ID: 0x%08x", peerText.c_str(),
              length, applicationId);
    (void)QueueMessage<MessageId::APPLICATION_INFO_RESPONSE>(queue, 0,
                                                             GetApplicationUpdateInfo(applicationId, peerVersion));
    return;
  }
  // Little-endian fields after the 32-bit id: bytes 4 and 5 hold the component index, 6 and 7 the
  // block. An APPLICATION_INFO_REQUEST has returned by now, so its payload is not read past the
  // id.
  const std::uint16_t index = GetLe16(payload + 4);
  const std::uint16_t block = GetLe16(payload + 6);
  if (id == Id(MessageId::APPLICATION_COMPONENT_INFO_REQUEST)) {
    TraceInfo(kTrace, "[%s] Received APPLICATION_COMPONENT_INFO_REQUEST (Size: %d) ... App ID: 0x%08x, Component: %d",
              peerText.c_str(), length, applicationId, index);
    (void)QueueMessage<MessageId::APPLICATION_COMPONENT_INFO_RESPONSE>(
        queue, 0, GetComponentInfo(applicationId, index, peerVersion));
    return;
  }
  if (id != Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST)) return;
  // Only the first block is traced, so a long transfer leaves one line per component, not one per
  // block.
  if (block == 0)
    TraceInfo(kTrace,
              "[%s] Received APPLICATION_COMPONENT_DATA_REQUEST (Size: %d) ... App ID: 0x%08x, Component: %d, Block: %d",
              peerText.c_str(), length, applicationId, index, block);
  std::vector<std::uint8_t> data;
  if (GetComponentData(applicationId, index, block, peerVersion, data)) {
    (void)QueueBuilt(queue, MessageId::APPLICATION_COMPONENT_DATA_RESPONSE, 0,
                     BuildComponentDataResponse(block, data.data(), static_cast<std::uint16_t>(data.size())));
    return;
  }
  // The client asks again for a failed block; the bytes carry nothing.
  TraceError(kTrace, "[-]: ERROR: Failed to read component data ... invalidating Block # to force re-request");
  // GetComponentData leaves the vector empty on failure, so it is refilled to a full block of
  // zeros. A request beyond the end of the file ends here too.
  data.assign(kMaxUpdateBlockBytes, 0);
  (void)QueueBuilt(queue, MessageId::APPLICATION_COMPONENT_DATA_RESPONSE, 0,
                   BuildComponentDataResponse(kFailedBlock, data.data(), kMaxUpdateBlockBytes));
}

}  // namespace orun
