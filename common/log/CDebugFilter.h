#pragma once
// The process's debug filter: a list of up to 256 filter words; a traced line
// passes when one word matches its code and admits its type.
//
// Threads: SetFilters runs on whichever thread received a new filter while
// every other thread tests the words; entries are atomics, so a test during a
// change sees each word either old or new.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/base/CTimeout.h"
#include "common/log/TraceCode.h"
#include "platform/File.h"

namespace orun {

class CDebugFilter {
 public:
  static constexpr int kMaxWords = 256;
  static constexpr std::uint32_t kDefaultWord = 0xBFFFFFFF;  // errors and warnings of everything

  CDebugFilter();

  bool IsEnabled(TraceType type, std::uint32_t code) const;
  bool IsWarningEnabled(std::uint32_t code) const { return IsEnabled(TraceType::Warning, code); }
  bool IsInfoEnabled(std::uint32_t code) const { return IsEnabled(TraceType::Info, code); }
  bool IsDetailEnabled(std::uint32_t code) const { return IsEnabled(TraceType::Detail, code); }

  // Replaces the filter with the first min(count, 256) words; a count of 0 or
  // less empties it. With rewrite and a file path set, the file is rewritten.
  void SetFilters(int count, const std::uint32_t* words, bool rewrite);
  // Count and a copy of the raw words, as they are sent to peers.
  std::uint16_t GetFilters(std::array<std::uint32_t, kMaxWords>& words) const;

  // The filter file "DebugFilter.bin": u32 count, then count u32 words.
  void SetFilePath(const std::string& folder, const std::string& fileName);
  const std::string& FilePath() const { return m_filePath; }
  // 0 on success, else an HRESULT-style error of errno; the filter is kept on failure.
  std::int32_t Load();
  // True when the file changed since it was last read or written and was re-read.
  bool CheckFileChanged();

 private:
  bool WriteFile(int count);

  std::atomic<int> m_count{0};
  std::array<std::atomic<std::uint32_t>, kMaxWords> m_words{};
  std::string m_folder;
  std::string m_filePath;
  FileStamp m_lastStamp;  // of the file when last read or written
  CTimeout m_recheck;  // inactive until the first check
};

// The one filter of the process.
CDebugFilter& DebugFilter();

// Set by the application thread when the debug filter file was reloaded;
// cleared by data processing when it has passed the new filter on.
std::atomic<bool>& FilterChangedFlag();

}  // namespace orun
