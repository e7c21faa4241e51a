/*
 * Decides which trace lines pass, by testing each line's type and code against a list of filter
 * words, and keeps that list in step with a binary file. Load and callers alike go through
 * SetFilters, which publishes the words for IsEnabled to read without a lock. SetFilePath has to
 * come first for the file half to do anything: with an empty path Load, the rewrite and
 * CheckFileChanged all return at once. The stamp of the last read or write is what
 * CheckFileChanged compares, at most once per recheck interval.
 */
#include "common/log/CDebugFilter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/base/Hresult.h"
#include "common/log/Trace.h"
#include "platform/File.h"

namespace orun {
namespace {

constexpr std::uint32_t kRecheckMs = 5000;
// Room for (10000 - 4) / 4 = 2499 whole words, well above the 256 that can be in force.
constexpr std::size_t kMaxFileBytes = 10000;

std::uint32_t LoadLe32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // x86-64 and the file are both little-endian
}

}  // namespace

CDebugFilter::CDebugFilter() {
  m_words[0].store(kDefaultWord, std::memory_order_relaxed);
  m_count.store(1, std::memory_order_release);
}

// Words are alternatives: the first one that admits the type and matches all four fields decides,
// and an empty list passes nothing. The acquire load of the count pairs with the release store in
// SetFilters, so the words below the count are visible here.
bool CDebugFilter::IsEnabled(TraceType type, std::uint32_t code) const {
  const auto lineType = static_cast<std::uint32_t>(type);
  const int count = m_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t w = m_words[i].load(std::memory_order_relaxed);
    const std::uint32_t t = TraceTypeOf(w);
    // Lower types are graver, so a word admits its own type and those below it: a warning word (1)
    // passes an error (0) but not an info line (2).
    if (!(t == 3 || t >= lineType)) continue;
    if (TraceTargetOf(w) != 7 && TraceTargetOf(w) != TraceTargetOf(code)) continue;
    if (TraceCategoryOf(w) != 1023 && TraceCategoryOf(w) != TraceCategoryOf(code)) continue;
    if (TraceSubcategoryOf(w) != 63 && TraceSubcategoryOf(w) != TraceSubcategoryOf(code)) continue;
    if (TraceIdentifierOf(w) != 1023 && TraceIdentifierOf(w) != TraceIdentifierOf(code)) continue;
    return true;
  }
  return false;
}

void CDebugFilter::SetFilters(int count, const std::uint32_t* words, bool rewrite) {
  // Load relies on a null list with count 0 being a valid way to empty the filter.
  if (count < 0 || !words) count = 0;
  if (count > kMaxWords) count = kMaxWords;
  // Shrink the visible count first so a reader never walks into half-written words.
  m_count.store(0, std::memory_order_release);
  for (int i = 0; i < count; ++i) m_words[i].store(words[i], std::memory_order_relaxed);
  m_count.store(count, std::memory_order_release);
  if (rewrite && !m_filePath.empty()) WriteFile(count);
}

std::uint16_t CDebugFilter::GetFilters(std::array<std::uint32_t, kMaxWords>& words) const {
  const int count = m_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) words[i] = m_words[i].load(std::memory_order_relaxed);
  return static_cast<std::uint16_t>(count);
}

// The two parts are joined as they are, so folder must already end with its slash.
void CDebugFilter::SetFilePath(const std::string& folder, const std::string& fileName) {
  m_folder = folder;
  m_filePath = folder + fileName;
}

// The words are read back from m_words, so the file holds the list after clamping: 300 words
// passed in give a count of 256 and 4 + 4 * 256 = 1028 bytes.
bool CDebugFilter::WriteFile(int count) {
  std::string bytes(4 + 4 * static_cast<std::size_t>(count), '\0');
  const auto n = static_cast<std::uint32_t>(count);
  std::memcpy(bytes.data(), &n, 4);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t w = m_words[i].load(std::memory_order_relaxed);
    std::memcpy(bytes.data() + 4 + 4 * i, &w, 4);
  }
  std::string error;
  if (!WriteFileAtomic(m_filePath, bytes, &error)) {
    TracePrint("***ERROR*** Failed to write Debug Filter File %c%s%c (%s)", '"', m_filePath.c_str(), '"',
               error.c_str());
    return false;
  }
  // Remember our own write so the next change check does not re-read it.
  m_lastStamp = GetFileStamp(m_filePath).value_or(FileStamp{});
  return true;
}

std::int32_t CDebugFilter::Load() {
  if (m_filePath.empty()) return 0;
  // Taken before the file is opened: if someone writes it during the read, the remembered stamp is
  // the older one and the next check still sees a difference.
  const auto stamp = GetFileStamp(m_filePath);
  // Only the first 10,000 bytes can be used: read no more, however large the file.
  std::FILE* file = std::fopen(m_filePath.c_str(), "rb");
  if (!file) return HresultFromErrno(errno);
  char data[kMaxFileBytes];
  const std::size_t size = std::fread(data, 1, sizeof data, file);
  // errno is saved before fclose, which may overwrite it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) return HresultFromErrno(readError);
  if (stamp) m_lastStamp = *stamp;
  if (size == 0) {
    SetFilters(0, nullptr, false);
    return 0;
  }
  if (size < 4) {
    TracePrint("***WARNING*** Debug Filter File %c%s%c holds %zu bytes, too few for its count: the filter is unchanged",
               '"', m_filePath.c_str(), '"', size);
    return 0;
  }
  // Only words actually present count, whatever the count field claims.
  const std::int32_t claimed = static_cast<std::int32_t>(LoadLe32(data));
  // Integer division drops a trailing partial word: 10 bytes give (10 - 4) / 4 = 1.
  const auto present = static_cast<std::int32_t>((size - 4) / 4);
  if (claimed < 0) {
    TracePrint("***WARNING*** Debug Filter File %c%s%c has the count %d: the filter becomes empty", '"',
               m_filePath.c_str(), '"', claimed);
  } else if (claimed > kMaxWords) {
    TracePrint("***WARNING*** Debug Filter File %c%s%c has the count %d: only the first %d words are used", '"',
               m_filePath.c_str(), '"', claimed, kMaxWords);
  }
  // The smaller number wins, then it is held to 0..256: claimed 1000 with 2 present uses 2,
  // claimed 300 with 300 present uses 256, claimed -2 uses 0.
  const std::int32_t count = claimed < present ? claimed : present;
  std::uint32_t words[kMaxWords];
  const int used = count > kMaxWords ? kMaxWords : (count < 0 ? 0 : count);
  for (int i = 0; i < used; ++i) words[i] = LoadLe32(data + 4 + 4 * i);
  // No rewrite here, or loading a file would write it straight back.
  SetFilters(used, words, false);
  return 0;
}

bool CDebugFilter::CheckFileChanged() {
  if (m_filePath.empty()) return false;
  if (!m_recheck.IsExpired()) return false;
  // Must be read before Start, which makes the timer active. The first check just records the
  // stamp; reloading begins with later ones.
  const bool wasActive = m_recheck.IsActive();
  m_recheck.Start(kRecheckMs);
  const auto stamp = GetFileStamp(m_filePath);
  if (!stamp) return false;
  bool reloaded = false;
  if (!(*stamp == m_lastStamp)) {
    if (wasActive) {
      TracePrint("Debug Filter file has changed ... re-loading.");
      Load();
      reloaded = true;
    }
    m_lastStamp = *stamp;
  }
  return reloaded;
}

// Built on first use, so code that traces during static initialisation already finds a filter with
// its default word.
CDebugFilter& DebugFilter() {
  static CDebugFilter filter;
  return filter;
}

std::atomic<bool>& FilterChangedFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace orun
