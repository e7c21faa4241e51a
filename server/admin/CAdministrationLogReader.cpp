/*
 * Hands out a log file one chunk per call of Next: first its newest end, then older text while the
 * size stays the same, or the added text once it has grown. The file stays open between calls;
 * m_readPosition is where the oldest text sent begins, and m_sizeAtOpen is the end reached so far.
 * An error closes the file, so the next call starts afresh.
 */
#include "server/admin/CAdministrationLogReader.h"

#include <algorithm>
#include <cstring>

#include "common/net/MessageCatalogue.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::int64_t kChunkBytes = kMaxLogChunkBytes;
constexpr std::int64_t kTextStart = 2;  // behind the byte-order mark
constexpr std::size_t kOffsetBytes = 8;
constexpr std::size_t kTerminatorBytes = 2;

}  // namespace

std::int64_t CAdministrationLogReader::CurrentSize() {
  // An earlier read that met the end leaves the stream failed, and seeking would then fail too.
  m_file.clear();
  m_file.seekg(0, std::ios::end);
  const std::streamoff size = m_file.tellg();
  return m_file ? static_cast<std::int64_t>(size) : -1;
}

BuiltPayload CAdministrationLogReader::Next(const std::string& path) {
  if (!m_file.is_open()) {
    m_file.open(path, std::ios::binary);
    if (!m_file.is_open()) return Error("Error accessing ", " Log file");
    const std::int64_t size = CurrentSize();
    if (size < 0) return Error("Error accessing ", " Log file length");
    m_sizeAtOpen = size;
    m_readPosition = size < kChunkBytes ? kTextStart : size - kChunkBytes;
    // A file shorter than the byte-order mark would give a negative count, hence the 0.
    return Read(m_readPosition, std::max<std::int64_t>(0, size - m_readPosition));
  }
  const std::int64_t size = CurrentSize();
  if (size < 0) return Error("Error accessing previously opened ", " Log file length");
  if (size == m_sizeAtOpen) {
    // Backwards, towards the start of the log.
    if (m_readPosition <= kTextStart) return Read(kTextStart, 0);
    // If a chunk were 1000 bytes, position 4000 would go back to 3000, and position 700 to 2 with
    // 698 bytes to read.
    const std::int64_t start = m_readPosition - kTextStart > kChunkBytes ? m_readPosition - kChunkBytes : kTextStart;
    const std::int64_t bytes = m_readPosition - start;
    m_readPosition = start;
    return Read(start, bytes);
  }
  if (size < m_sizeAtOpen) {
    // The log was cut: nothing to send from the old end.
    m_sizeAtOpen = size;
    return Read(size, 0);
  }
  // Text written since: forward from the old end.
  const std::int64_t start = m_sizeAtOpen;
  const std::int64_t bytes = std::min(kChunkBytes, size - start);
  // If a chunk were 1000 bytes, growth from 5000 to 7500 would move the end to 6000, then 7000,
  // then 7500; only then do calls go backwards again.
  m_sizeAtOpen = bytes == kChunkBytes && size - start > kChunkBytes ? start + kChunkBytes : size;
  return Read(start, bytes);
}

BuiltPayload CAdministrationLogReader::Read(std::int64_t from, std::int64_t bytes) {
  BuiltPayload chunk;
  // The payload is the offset, the text and two zero bytes, which the zero-filled buffer already
  // holds.
  chunk.length = static_cast<std::uint32_t>(kOffsetBytes + static_cast<std::size_t>(bytes) + kTerminatorBytes);
  chunk.bytes.reset(new std::uint8_t[chunk.length]());
  std::memcpy(chunk.bytes.get(), &from, kOffsetBytes);
  if (bytes > 0) {
    m_file.clear();
    m_file.seekg(from);
    if (!m_file) return Error("Error positioning ", " Log file");
    m_file.read(reinterpret_cast<char*>(chunk.bytes.get() + kOffsetBytes), bytes);
    const std::int64_t got = m_file.gcount();
    if (got < bytes) {  // shorter than its size said: send what is there
      chunk.length = static_cast<std::uint32_t>(kOffsetBytes + static_cast<std::size_t>(got) + kTerminatorBytes);
      std::memset(chunk.bytes.get() + kOffsetBytes + got, 0, kTerminatorBytes);
    }
  }
  return chunk;
}

// The reply is bare UTF-16 text with a terminator, without the offset that Read puts in front.
BuiltPayload CAdministrationLogReader::Error(const char* before, const char* after) {
  Close();
  const std::u16string wide = Utf8ToUtf16(std::string(before) + m_kind + after);
  BuiltPayload reply;
  reply.length = static_cast<std::uint32_t>((wide.size() + 1) * sizeof(char16_t));
  reply.bytes.reset(new std::uint8_t[reply.length]());
  std::memcpy(reply.bytes.get(), wide.data(), wide.size() * sizeof(char16_t));
  return reply;
}

void CAdministrationLogReader::Close() {
  if (m_file.is_open()) m_file.close();
  m_file.clear();
}

}  // namespace orun
