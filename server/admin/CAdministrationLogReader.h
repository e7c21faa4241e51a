#pragma once
// A console's reading of one of the server's logs in chunks of at most
// kMaxLogChunkBytes: the first chunk is the end of the log, each further
// one the text before the last, down to the byte-order mark; text written
// meanwhile comes first, forward from where the log ended. A chunk is an
// int64 offset, the text and a u16 0; on an error the reply is the error
// text alone (UTF-16, terminated) and the file is closed, so the next
// request starts again from the end.
//
// Threads: the session's connection thread.
#include <cstdint>
#include <fstream>
#include <string>

#include "common/net/MessageSend.h"

namespace orun {

class CAdministrationLogReader {
 public:
  // kind: "Activity" or "Debug", as the error texts name the log.
  explicit CAdministrationLogReader(const char* kind) : m_kind(kind) {}

  // The next chunk of the log at path (opened on the first call).
  BuiltPayload Next(const std::string& path);
  void Close();
  bool IsOpen() const { return m_file.is_open(); }

 private:
  BuiltPayload Read(std::int64_t from, std::int64_t bytes);
  // The error text "<before><kind><after>"; closes the file.
  BuiltPayload Error(const char* before, const char* after);
  std::int64_t CurrentSize();

  const char* m_kind;
  std::ifstream m_file;
  std::int64_t m_sizeAtOpen = 0;
  std::int64_t m_readPosition = 0;
};

}  // namespace orun
