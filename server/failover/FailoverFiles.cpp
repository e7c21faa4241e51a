/*
 * Builds and stores the answers that carry graphics and sound files between the partners. Building
 * puts the request at the front, reads the file in behind the head and enters its size; storing
 * takes the same layout apart and writes the file. A file that cannot be given still yields an
 * answer, with size 0. The name is escaped for the traces only; the file calls get it unescaped.
 */
#include "server/failover/FailoverFiles.h"

#include <cstring>

#include "common/base/DataFile.h"
#include "common/log/LogEscape.h"
#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
constexpr std::size_t kSizeOffset = 44;

std::string NameOf(const std::uint8_t* payload) {
  char16_t name[kFailoverFileNameChars];
  // Copied into a char16_t array first, since the payload's bytes need not be aligned for that
  // type.
  std::memcpy(name, payload, sizeof name);
  return FieldToUtf8(name, kFailoverFileNameChars);
}

}  // namespace

BuiltPayload BuildFailoverFileAnswer(bool sound, const std::string& folder, const std::uint8_t* request) {
  const std::string name = NameOf(request);
  const std::string shown = EscapeForLog(name);  // the partner's text: no forged log lines
  TracePrint(sound ? "[Failover] FAILOVER_SOUND_FILE_REQUEST ... Filename: %s"
                   : "[Failover] FAILOVER_GRAPHICS_FILE_REQUEST ... Filename: %s",
             shown.c_str());
  const std::size_t cap = sound ? kMaxFailoverSoundFileBytes : kMaxFailoverGraphicsFileBytes;
  // One byte beyond the cap tells a file too large from one that fits exactly.
  BuiltPayload answer;
  // Zero-filled, so head bytes that neither copy below sets go out as 0 and not as old heap
  // contents.
  answer.bytes.reset(new std::uint8_t[kFailoverFileResponseHeadBytes + cap + 1]());
  std::memcpy(answer.bytes.get(), request, kFailoverFileRequestBytes);
  std::size_t bytes = 0;
  if (!ReadDataFile(name, folder, answer.bytes.get() + kFailoverFileResponseHeadBytes, cap + 1, bytes)) {
    TracePrint("[Failover] ***ERROR*** Unable to open requested file ... File Name: %s\\%s", folder.c_str(),
               shown.c_str());
    bytes = 0;
  } else if (bytes > cap) {
    // With the graphics cap, a file of 80,000 bytes is sent, while a larger one shows up as 80,001
    // bytes read and is answered with size 0.
    TraceError(kTrace, "[Failover] ***ERROR*** Requested file larger than %zu bytes ... File Name: %s", cap,
               shown.c_str());
    bytes = 0;
  }
  const auto size = static_cast<std::uint32_t>(bytes);
  std::memcpy(answer.bytes.get() + kSizeOffset, &size, sizeof size);
  // Follows the size as reset above: after a refusal only the head is sent, even if file data was
  // read into the buffer.
  answer.length = static_cast<std::uint32_t>(kFailoverFileResponseHeadBytes + bytes);
  return answer;
}

// The answer must hold at least the whole head, because name and size are read before length is
// looked at.
bool StoreFailoverFileAnswer(bool sound, const std::string& folder, const std::uint8_t* answer, std::size_t length) {
  const std::string name = NameOf(answer);
  const std::string shown = EscapeForLog(name);
  std::uint32_t size = 0;
  std::memcpy(&size, answer + kSizeOffset, sizeof size);
  TracePrint(sound ? "[Failover]: Processing FAILOVER_SOUND_FILE_RESPONSE ... File Name: %s, File Size: %d"
                   : "[Failover]: Processing FAILOVER_GRAPHICS_FILE_RESPONSE ... File Name: %s, File Size: %d",
             shown.c_str(), static_cast<int>(size));
  // The partner had nothing to give; a file of that name already in the folder stays as it is.
  if (size == 0) return true;
  // Too short a payload is refused before the write could read past its end; bytes beyond the
  // stated size are ignored.
  if (length < kFailoverFileResponseHeadBytes + std::size_t{size}) return false;
  if (WriteDataFile(name, folder, size, answer + kFailoverFileResponseHeadBytes)) return true;
  TraceError(kTrace, "[Failover] ***ERROR*** Unable to write file ... File Name: %s", shown.c_str());
  return false;
}

}  // namespace orun
