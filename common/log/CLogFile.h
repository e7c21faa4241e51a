#pragma once
// A UTF-16LE text log file that starts with the byte-order mark FF FE; used
// for the debug log of every program and for Crossbar's activity log.
//
// Threads: the owner creates and closes the file; Write may be called from
// any thread meanwhile (the debug log is written by every thread that
// traces). A mutex keeps a write from meeting a close half-way.
#include <cstddef>
#include <cstdint>

#include <mutex>
#include <string>
#include <string_view>

#include "common/base/Hresult.h"
#include "platform/LocalTime.h"

namespace orun {

class CLogFile {
 public:
  // kind names the log in error lines ("Activity Log", "Debug Log").
  explicit CLogFile(const char* kind = "Log") : m_kind(kind) {}
  ~CLogFile() { Close(); }
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // Creates or replaces the file and writes the byte-order mark. 0 or an
  // HRESULT-style error (0x80070000 + errno); a failure is traced.
  std::int32_t Create(const std::string& path);
  // "<folder>/<baseName>_YYYY-MM-DD_hh-mm.txt" of the local time. A file of
  // that name (a second opening within one minute) is appended to, not wiped.
  std::int32_t CreateDated(const std::string& folder, std::string_view baseName, const LocalTime& when);
  std::int32_t CreateDated(const std::string& folder, std::string_view baseName) {
    return CreateDated(folder, baseName, LocalTimeNow());
  }
  // Appends raw bytes. A closed file writes nothing and still returns 0;
  // write errors are returned but callers of logs ignore them.
  std::int32_t Write(const void* data, std::size_t bytes);
  // Appends UTF-8 text as UTF-16LE, without terminator.
  std::int32_t WriteText(std::string_view text);
  void Close();
  bool IsOpen() const;
  // The path of the last successful Create.
  std::string Path() const;

  // "<folder>/<baseName>_YYYY-MM-DD_hh-mm.txt".
  static std::string DatedName(const std::string& folder, std::string_view baseName, const LocalTime& when);

 private:
  std::int32_t Open(const std::string& path, bool append);

  mutable std::mutex m_mutex;  // guards both members
  int m_fd = -1;
  std::string m_path;
  const char* m_kind;
};

// Reading a log file back while it is being written (the administration
// console fetches activity logs in chunks). HRESULT-style results.
std::int32_t OpenActivityLogFile(const std::string& path, int& fd);
// Reads at most size bytes; size becomes the count read. fd -1 reads nothing and succeeds.
std::int32_t ReadActivityLogFile(int fd, void* buffer, std::size_t& size);
void CloseActivityLogFile(int fd);


}  // namespace orun
