/*
 * Carries the configuration between its text file and memory, and lends the same section writers
 * to other sinks and to JSON. A read decodes the file, checks its version, lets the section reader
 * fill the configuration, rebuilds the indexes and, for another layout version, goes straight on
 * into a write. A write renders the sections in a fixed order, keeps an archive copy when one was
 * asked for and then replaces the file. Both directions use one UTF-16 buffer and clear it when
 * done, so they must not overlap.
 */
#include "server/config/CConfigurationDataFile.h"

#include <cstring>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <tuple>

#include "common/log/CLogFile.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "platform/LocalTime.h"
#include "server/config/CConfigurationJsonSink.h"
#include "server/config/CConfigurationTextSink.h"
#include "server/config/CLabelJsonView.h"
#include "server/config/CLabelReferences.h"
#include "server/config/CLabelSectionWriter.h"
#include "server/config/CSystemSectionsWriter.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigTextDecoding.h"
#include "server/config/ConfigurationTextSize.h"

namespace orun {

const char* ConfigReadStatusName(ConfigReadStatus status) {
  switch (status) {
    case ConfigReadStatus::Read: return "read";
    case ConfigReadStatus::Missing: return "missing";
    case ConfigReadStatus::Unreadable: return "unreadable";
    case ConfigReadStatus::TooNew: return "too new";
  }
  // The switch has no default, so a compiler with switch warnings on points out an enumerator
  // added without a name; this line serves values outside the enum.
  return "?";
}

CConfigurationDataFile::CConfigurationDataFile(std::string soundFolder, std::string filePath)
    : CConfigurationData(soundFolder), m_filePath(std::move(filePath)) {
  // The base constructor has already run with soundFolder, so the parameter may be moved from
  // here.
  m_folders.sounds = std::move(soundFolder);
  m_order.reserve(kMaxLabels);
}

CConfigurationDataFile::~CConfigurationDataFile() = default;

// Shared exit for a refused read. ReadFile calls it before the section reader has run, so the
// configuration held stays as it was; only the error text is set and the decoded text dropped.
ConfigReadStatus CConfigurationDataFile::Refuse(ConfigReadStatus status, std::string reason) {
  m_readError = std::move(reason);
  m_text.clear();
  TracePrint("ERROR: Configuration file %s not read: %s", m_filePath.c_str(), m_readError.c_str());
  return status;
}

ConfigReadStatus CConfigurationDataFile::ReadFile() {
  m_readError.clear();
  if (!FileExists(m_filePath)) {
    m_readError = "the file does not exist";
    TracePrint("ERROR: Unable to open configuration file for reading: %s", m_filePath.c_str());
    return ConfigReadStatus::Missing;
  }
  std::string error;
  std::optional<std::string> bytes;
  try {
    // Whatever its size: a read that cannot be completed is refused, never
    // taken for a short file.
    bytes = ReadWholeFile(m_filePath, &error);
    // Resetting the bytes doubles as the failure mark: a failed read, a failed decode and
    // exhausted memory all end at the one test below, with error holding the reason.
    if (bytes && !DecodeConfigurationText(*bytes, m_text, error)) bytes.reset();
  } catch (const std::bad_alloc&) {
    bytes.reset();
    error = "the file is too large for this computer's memory";
  }
  if (!bytes) return Refuse(ConfigReadStatus::Unreadable, error);
  // Frees the raw bytes before parsing, so a large file is not held in both encodings while the
  // reader works.
  bytes.reset();

  // The version is looked up before anything is applied, because the reader changes the
  // configuration as it goes. With a current version of 5, a file marked 6 stops here, while one
  // without an information section yields 0 and goes on.
  if (const int version = CConfigurationFileReader::FindFileVersion(m_text); version > cfgkey::kCurrentFileVersion) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "its layout version %d is newer than this program's %d", version,
                  cfgkey::kCurrentFileVersion);
    return Refuse(ConfigReadStatus::TooNew, reason);
  }

  // Setters that would ask for a save stay quiet while the file is read.
  SetLoaded(false);
  CConfigurationFileReader reader(*this, m_references, m_folders);
  m_fileVersion = reader.Apply(m_text, m_firstRead);
  // Cleared only after an applied read: a missing or refused file leaves the two-pass first read
  // still to come.
  m_firstRead = false;
  // The counts, the next label id and the index tables follow the labels read.
  RebuildIndexTables();
  m_text.clear();
  // Must come before the WriteFile below, which takes this request and copies the old file before
  // replacing it.
  RequestArchive();
  if (m_fileVersion != cfgkey::kCurrentFileVersion) {
    // The old file goes to the archive first; without an archive it is kept
    // as it is until the next save rather than lost.
    if (ArchiveFolder().empty()) {
      TracePrint("***WARNING*** Configuration File \"%s\" of version %d is not rewritten: no archive folder to keep it in",
                 m_filePath.c_str(), m_fileVersion);
    } else if (WriteFile() == 0) {
      TracePrint("Updated Configuration File %c%s%c from version %d to %d", '"', m_filePath.c_str(), '"',
                 m_fileVersion, cfgkey::kCurrentFileVersion);
      // Reached only when the rewrite worked. After a failed one the old number stays, yet the
      // read still counts as Read, since the configuration has been applied.
      m_fileVersion = cfgkey::kCurrentFileVersion;
    }
  }
  SetLoaded(true);
  return ConfigReadStatus::Read;
}

bool CConfigurationDataFile::ReloadConfigurationFile() {
  const ConfigReadStatus status = ReadFile();
  if (status == ConfigReadStatus::Read) return true;
  // Only a missing file is written afresh; the other two failures fall through, so a file that
  // could not be read or is too new is not overwritten.
  if (status == ConfigReadStatus::Missing && WriteFile() == 0) return true;
  TracePrint("ERROR: Unable to read or write Configuration File");
  return false;
}

// Rebuilds the order from scratch, leaving out free slots. It holds slots, not label ids, so it is
// valid only until the records change.
void CConfigurationDataFile::SortLabels() {
  m_order.clear();
  const tagLabelInfo* records = Records();
  for (int slot = 0; slot < RecordCount(); ++slot) {
    if (records[slot].labelId != kNoLabel) m_order.push_back(slot);
  }
  const auto key = [records](int slot) {
    const tagLabelInfo& r = records[slot];
    // A label without a place is written without its number: its id alone
    // orders it, or the order would change once the file is read back.
    const std::int16_t number = r.systemType == kNotPlaced ? std::int16_t{0} : r.labelIndex;
    // Tuples compare member by member: within one system and category, number 2 comes before
    // number 10 whatever their ids. The id comes last to settle ties, because std::sort does not
    // keep equal elements in order.
    return std::make_tuple(r.systemType, r.systemIndex, r.labelCategory, number, r.labelId);
  };
  std::sort(m_order.begin(), m_order.end(), [&key](int a, int b) { return key(a) < key(b); });
}

// The file information goes first because the reader hands the version found there to the sections
// that follow. SortLabels must run before the loop, which walks m_order.
void CConfigurationDataFile::RenderFile(CConfigurationTextSink& text) {
  const CLabelReferences references(*this);
  const CSystemSectionsWriter system(*this);
  const CLabelSectionWriter labels(*this, references);

  text.BeginFile();
  system.WriteFileInformation(text);
  system.WriteSystemSettings(text);
  system.WriteExternalSystems(text);
  system.WriteUserInterfaceSettings(text);
  labels.WriteDefaultsSection(text);
  SortLabels();
  for (const int slot : m_order) labels.WriteLabelSection(text, Records()[slot].labelId, true);
  text.EndFile();
}

std::int32_t CConfigurationDataFile::WriteFile() {
  m_text.clear();
  CConfigurationTextSink text(m_text);
  RenderFile(text);
  ReportConfigurationTextSize(text.Bytes().size());

  m_lastArchivePath.clear();
  // Tests and clears the request in one atomic step; one raised by another thread after this waits
  // for the next write. The copy has to be made now, while the old file is still in place.
  if (m_archiveRequested.exchange(false, std::memory_order_acq_rel)) {
    m_archive.KeepCopy(m_filePath, LocalTimeNow(), &m_lastArchivePath);
  }

  std::string error;
  m_writeError.clear();
  // The file holds every login password in clear: only its owner may read it.
  const bool written = WriteFileAtomic(m_filePath, text.Bytes(), &error, kPrivateFileMode);
  m_text.clear();
  if (!written) {
    // Taken before the string and trace calls below, which may change errno. A cause of 0 is
    // reported as EIO, so the failure still names an error.
    const int cause = errno;
    m_writeError = error + ": " + std::strerror(cause != 0 ? cause : EIO);
    TracePrint("ERROR: Unable to open configuration file for writing: %s (%s)", m_filePath.c_str(), error.c_str());
    return HresultFromErrno(cause != 0 ? cause : EIO);
  }
  TracePrint("Successfully updated configuration file %s ... ", m_filePath.c_str());
  return 0;
}

void CConfigurationDataFile::WriteSystemSettings(IConfigurationSink& sink) const {
  CSystemSectionsWriter(*this).WriteSystemSettings(sink);
}

bool CConfigurationDataFile::WriteLabelSection(int label, IConfigurationSink& sink, bool full) const {
  const CLabelReferences references(*this);
  const CLabelSectionWriter writer(*this, references);
  // The client defaults have no label section of their own, so this id is handled before any label
  // lookup.
  if (label == kDefaultRecord) {
    writer.WriteDefaultsSection(sink);
    return true;
  }
  return writer.WriteLabelSection(sink, label, full);
}

std::string CConfigurationDataFile::GetLabelReference(int label) const {
  return CLabelReferences(*this).Of(label).Utf8();
}

void CConfigurationDataFile::WriteSystemSettings(web::json::value& object) const {
  CConfigurationJsonSink sink(object);
  CSystemSectionsWriter(*this).WriteSystemSettingsKeys(sink);
}

bool CConfigurationDataFile::WriteLabelSection(int label, web::json::value& object, bool full) const {
  return CLabelJsonView(*this).Write(label, object, full);
}

}  // namespace orun
