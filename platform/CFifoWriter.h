#pragma once
// The writing end of a named pipe (FIFO) that a local agent reads: opened
// write-only and non-blocking, so a missing reader fails the open at once
// (ENXIO) instead of hanging the caller; each write is one write(2) call,
// whole on a FIFO up to PIPE_BUF bytes. A reader that has gone gives EPIPE,
// never SIGPIPE: the process's signal handling is left as it is.
//
// Threads: not shared; callers serialise Open, Write and Close.
#include <cstddef>
#include <string>

namespace orun {

class CFifoWriter {
 public:
  CFifoWriter() = default;
  ~CFifoWriter() { Close(); }
  CFifoWriter(const CFifoWriter&) = delete;
  CFifoWriter& operator=(const CFifoWriter&) = delete;

  // Makes the FIFO at path (mode 0600) unless something of that name is
  // there already: 0 or a negated error number.
  static int Make(const std::string& path);

  // Opens an existing FIFO: 0 or a negated error number (-ENXIO: no reader,
  // -ENOENT: no FIFO). Whatever was open before is closed first.
  int Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // One write of the bytes: 0 when all were written, else a negated error
  // number (-EPIPE: the reader has gone, -EAGAIN: the pipe is full); a
  // partial write counts as a failure.
  int Write(const void* data, std::size_t size);
  void Close();

 private:
  int m_fd = -1;
};

}  // namespace orun
