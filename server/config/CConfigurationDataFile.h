#pragma once
// The server's configuration object with its file: CConfigurationData plus
// the writer of SystemConfiguration.txt, its archive of dated copies and the
// section writers the JSON view shares. (The reader joins it later.)
//
// A save builds the whole text in one preallocated 20,000,000-byte buffer,
// keeps a dated copy of the old file when an archive is due, and replaces the
// file atomically (temporary file in the same folder, flushed, renamed over
// the old one): an interrupted save leaves the old file whole, never a
// truncated or missing one. A text that would not fit the buffer is refused
// and the old file kept, since a reader would read only its first
// 20,000,000 bytes.
//
// Threads: WriteFile and the reader share the text buffer, so they run on
// one thread at a time (the application thread; the failover thread while
// the application thread does not save). RequestArchive may come from any
// thread. The section writers read the configuration in place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/config/CConfigurationArchive.h"
#include "server/config/CConfigurationData.h"
#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationTextSink;

class CConfigurationDataFile : public CConfigurationData {
 public:
  static constexpr char kFileName[] = "SystemConfiguration.txt";
  static constexpr std::size_t kTextBufferBytes = 20000000;  // byte-order mark included
  static constexpr std::size_t kTextWarningBytes = 18000000;  // within 10 % of the buffer

  // filePath: the configuration file (normally the data folder plus kFileName).
  CConfigurationDataFile(std::string soundFolder, std::string filePath);
  ~CConfigurationDataFile() override;

  const std::string& FilePath() const { return m_filePath; }
  // The "Configuration Archive" folder; empty when it could not be made (no archive copies).
  void SetArchiveFolder(std::string folder) { m_archive.SetFolder(std::move(folder)); }
  const std::string& ArchiveFolder() const { return m_archive.Folder(); }
  // The next write keeps a copy of the old file first (raised after every
  // read and when the archive interval has passed; cleared by the write).
  void RequestArchive() { m_archiveRequested.store(true, std::memory_order_release); }
  bool IsArchiveRequested() const { return m_archiveRequested.load(std::memory_order_acquire); }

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

  // The text buffer the reader and writer share (kTextBufferBytes); made on first use.
  char16_t* TextBuffer();

 private:
  // Slots of every label in file order: system kind, system index,
  // category, number (ties by label id).
  void SortLabels();

  std::string m_filePath;
  CConfigurationArchive m_archive;
  std::atomic<bool> m_archiveRequested{false};
  std::unique_ptr<char16_t[]> m_text;
  std::vector<int> m_order;
  std::string m_lastArchivePath;
};

}  // namespace orun
