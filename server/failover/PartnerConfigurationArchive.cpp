/*
 * Replays a list of records through a record store into a temporary configuration object, then
 * writes that object to an unused path in the archive folder. Both public functions share this
 * routine and differ in the file's base name and the peer text.
 */
#include "server/failover/PartnerConfigurationArchive.h"

#include <memory>

#include "common/base/DataFile.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "platform/LocalTime.h"
#include "server/config/CConfigurationArchive.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/failover/CFailoverRecordStore.h"

namespace orun {

namespace {

std::string ArchiveConfiguration(const char* baseName, const std::vector<CFailoverTransferBuffer::Record>& records,
                                 const std::string& peerText, std::uint64_t changeMs, std::uint64_t lineage,
                                 CFailoverRecordQueue& requests, CFailoverState& state) {
  const std::string dataFolder = CrossbarDataFolder();
  CConfigurationArchive archive;
  archive.SetFolder(dataFolder + "/" + CConfigurationArchive::kFolderName);
  if (!CreateFolders(archive.Folder(), nullptr, kPrivateFolderMode)) {
    TracePrint("ERROR: Unable to create Configuration Archive sub-directory");
    return {};
  }
  // An empty path means no file name could be had, and nothing is built or written.
  const std::string path = archive.FreePath(LocalTimeNow(), baseName);
  if (path.empty()) return {};
  // This object is separate from the live configuration and gets the archive path, so WriteFile
  // goes to the new file.
  auto copy = std::make_unique<CConfigurationDataFile>(SoundFolderIn(dataFolder), path);
  copy->SetGraphicsFolder(GraphicsFolderIn(dataFolder));
  CFailoverRecordStore store(*copy, nullptr, requests, state);
  // Set before the first record is handled, so that it holds for the whole replay.
  store.SetArchiveOnly();
  // The result of Handle is dropped on purpose: whatever it returns for one record, the remaining
  // ones are still replayed and the file is written with what was stored.
  for (const CFailoverTransferBuffer::Record& record : records)
    (void)store.Handle(peerText, record.id, record.parameter, record.payload.data(),
                       static_cast<int>(record.payload.size()));
  // Time and lineage come after the replay, so the caller's values are the ones in place when the
  // file is written, whatever storing the records did to them.
  copy->SetLastChangeMs(changeMs);
  copy->SetLineage(lineage);
  // Nonzero means failure; the path is returned only after a successful write, so callers can take
  // a non-empty result as a written file.
  if (copy->WriteFile() != 0) {
    TracePrint("ERROR: Unable to write a configuration to %s", path.c_str());
    return {};
  }
  return path;
}

}  // namespace

std::string ArchivePartnerConfiguration(const std::vector<CFailoverTransferBuffer::Record>& records,
                                        const std::string& peerText, std::uint64_t changeMs, std::uint64_t lineage,
                                        CFailoverRecordQueue& requests, CFailoverState& state) {
  return ArchiveConfiguration("PartnerConfiguration", records, peerText, changeMs, lineage, requests, state);
}

// These records come from this server, so "local" takes the place of a peer address.
std::string ArchiveReplacedConfiguration(const std::vector<CFailoverTransferBuffer::Record>& records,
                                         std::uint64_t changeMs, std::uint64_t lineage,
                                         CFailoverRecordQueue& requests, CFailoverState& state) {
  return ArchiveConfiguration("ReplacedConfiguration", records, "local", changeMs, lineage, requests, state);
}

}  // namespace orun
