#pragma once
// The registrar's own log file: dated lines at or below the level the
// options chose; at DEBUG whole SIP messages (digests, never passwords).
// Formats are libre's (%r for its text slices, %J for addresses).
//
// Threads: the SIP loop only.
#include <cstdio>
#include <string>

#include "server/sip/ReproOptions.h"

namespace orun {

class CSipLogFile {
 public:
  CSipLogFile(const std::string& path, SipLogLevel level);
  ~CSipLogFile();
  CSipLogFile(const CSipLogFile&) = delete;
  CSipLogFile& operator=(const CSipLogFile&) = delete;

  bool Enabled(SipLogLevel level) const { return m_file != nullptr && level <= m_level; }
  void Write(SipLogLevel level, const char* format, ...);

 private:
  std::FILE* m_file = nullptr;
  SipLogLevel m_level;
};

}  // namespace orun
