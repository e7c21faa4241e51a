#pragma once
// The server's configuration object with its file: CConfigurationData plus
// the reader and writer of SystemConfiguration.txt, its archive of dated
// copies and the section writers the JSON view shares.
//
// A read takes the whole file, whatever its size, or refuses it: a file
// that cannot be read completely, that is not UTF-16LE or UTF-8 text, or
// whose layout version is newer than this program's changes nothing and is
// never overwritten (the caller must not start on it). Only a missing file
// leaves the caller to write a fresh one. A file of an older version is
// rewritten in the current layout at once, after a copy of it was kept in
// the archive.
//
// A save builds the whole text in one buffer, which grows to whatever the
// configuration needs (a full configuration passes 20 MB) and is kept for
// the next save; it keeps a dated copy of the old file when an archive is
// due, and replaces the file atomically (temporary file in the same folder,
// flushed, renamed over the old one): an interrupted save leaves the old
// file whole, never a truncated or missing one.
//
// Threads: ReadFile, WriteFile and ReloadConfigurationFile share the text
// buffer, so they run on one thread at a time (the application thread; the
// failover thread while the application thread does not save).
// RequestArchive may come from any thread. The section writers read the
// configuration in place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/config/CConfigurationArchive.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CConfigurationFileReader.h"
#include "server/config/CLabelReferenceTable.h"
#include "server/config/IConfigurationSink.h"

namespace web::json {
class value;
}

namespace orun {

class CConfigurationTextSink;

// What a read of the file found.
enum class ConfigReadStatus : std::uint8_t {
  Read,        // applied (and rewritten when it had an older layout)
  Missing,     // no file: nothing changed; the caller may write a fresh one
  Unreadable,  // not read completely or not text of ours: nothing changed, never overwrite
  TooNew,      // a later layout version: nothing changed, never overwrite
};
const char* ConfigReadStatusName(ConfigReadStatus status);

class CConfigurationDataFile : public CConfigurationData {
 public:
  static constexpr char kFileName[] = "SystemConfiguration.txt";

  // filePath: the configuration file (normally the data folder plus kFileName).
  CConfigurationDataFile(std::string soundFolder, std::string filePath);
  ~CConfigurationDataFile() override;

  const std::string& FilePath() const { return m_filePath; }
  // Where picture files named by the panel look are looked up.
  void SetGraphicsFolder(std::string folder) { m_folders.graphics = std::move(folder); }
  // The "Configuration Archive" folder; empty when it could not be made (no archive copies).
  void SetArchiveFolder(std::string folder) { m_archive.SetFolder(std::move(folder)); }
  const std::string& ArchiveFolder() const { return m_archive.Folder(); }
  // The next write keeps a copy of the old file first (raised after every
  // read and when the archive interval has passed; cleared by the write).
  void RequestArchive() { m_archiveRequested.store(true, std::memory_order_release); }
  bool IsArchiveRequested() const { return m_archiveRequested.load(std::memory_order_acquire); }

  // Reads the whole file into the configuration (see above). The first read
  // of the object's life makes two passes; later ones update the labels the
  // first one learnt. On anything but Read, ReadError() says why.
  [[nodiscard]] ConfigReadStatus ReadFile();
  const std::string& ReadError() const { return m_readError; }
  // Why the last WriteFile failed (empty after a success).
  const std::string& WriteError() const { return m_writeError; }
  // The layout version of the last file read (5 once read or rewritten).
  int FileVersion() const { return m_fileVersion; }
  // Reads the file again (a secondary server becoming active); a missing
  // file is written from the configuration held. False, with the trace line
  // "ERROR: Unable to read or write Configuration File", when neither
  // worked; a file that is unreadable or too new is left as it is.
  [[nodiscard]] bool ReloadConfigurationFile();

  // Writes the whole configuration to the file. 0 on success, else an
  // HRESULT-style error (0x8007xxxx with the errno); the old file stays.
  [[nodiscard]] std::int32_t WriteFile();
  // The path of the last archive copy made; empty when none was made.
  const std::string& LastArchivePath() const { return m_lastArchivePath; }

  // Renders the whole file into a sink (what WriteFile saves).
  void RenderFile(CConfigurationTextSink& text);

  // Section writers shared with the JSON view.
  void WriteSystemSettings(IConfigurationSink& sink) const;
  // Label id (or local client index), or -1 for the client defaults; full
  // adds everything a client section holds. False when the label is not found.
  bool WriteLabelSection(int label, IConfigurationSink& sink, bool full) const;
  // The label's reference text (UTF-8).
  std::string GetLabelReference(int label) const;

  // The JSON view of the same writers (the web interface): the system
  // settings' members, and one label's object with "ID" and "ALIAS" first.
  // Each call builds its own object and shares no buffer with WriteFile.
  void WriteSystemSettings(web::json::value& object) const;
  bool WriteLabelSection(int label, web::json::value& object, bool full) const;

 private:
  // Refuses the read with a reason; the configuration is untouched.
  ConfigReadStatus Refuse(ConfigReadStatus status, std::string reason);

  // Slots of every label in file order: system kind, system index,
  // category, number (ties by label id).
  void SortLabels();

  std::string m_filePath;
  CConfigurationArchive m_archive;
  std::atomic<bool> m_archiveRequested{false};
  // The text buffer the reader and the writer share; it keeps its capacity.
  std::u16string m_text;
  std::vector<int> m_order;
  std::string m_lastArchivePath;
  ConfigurationFolders m_folders;
  // Kept from one read to the next: later reads update the labels it holds.
  CLabelReferenceTable m_references;
  bool m_firstRead = true;
  int m_fileVersion = 0;
  std::string m_readError;
  std::string m_writeError;
};

}  // namespace orun
