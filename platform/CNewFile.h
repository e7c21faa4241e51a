#pragma once
// A file this program creates and writes from start to end: it must not
// exist yet (no following a planted link), is private to the owner (0600)
// and reports every failure as an errno value.
//
// Threads: one owner.
#include <cstddef>
#include <string>

namespace orun {

class CNewFile {
 public:
  CNewFile() = default;
  ~CNewFile();
  CNewFile(const CNewFile&) = delete;
  CNewFile& operator=(const CNewFile&) = delete;

  // 0 or the errno value. A file already open is closed first.
  int Create(const std::string& path);
  // 0 when every byte was written, else the errno value.
  int Write(const void* data, std::size_t bytes);
  // 0, or the errno value of the close; nothing open is 0.
  int Close();
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace orun
