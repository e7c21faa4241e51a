/*
 * Turns the replies of a polling cycle into text for a log view. The poll hands each reply to
 * StoreChunk, which shows a server error as a line or decodes a chunk, places it by comparing its
 * offset with the lowest one seen, and tells the poll whether to ask again at once. OnClose stops
 * the polling and sends the close request once.
 */
#include "overseer/CLogViewLogic.h"

#include <cstring>
#include <string_view>

#include "common/base/LittleEndian.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::size_t kOffsetBytes = 8;
constexpr std::size_t kTerminatorBytes = 2;
// More than the terminator: the server has more to send.
constexpr std::size_t kEmptyChunkBytes = kTerminatorBytes;

MessageId RequestOf(LogViewKind kind) {
  return kind == LogViewKind::Activity ? MessageId::ADMIN_ACTIVITY_LOG_REQUEST : MessageId::ADMIN_DEBUG_LOG_REQUEST;
}
MessageId ReplyOf(LogViewKind kind) {
  return kind == LogViewKind::Activity ? MessageId::ADMIN_ACTIVITY_LOG_RESPONSE : MessageId::ADMIN_DEBUG_LOG_RESPONSE;
}

// UTF-16LE units up to (not including) a final u16 0; nothing when the
// bytes do not end in one.
std::optional<std::u16string> TerminatedText(const std::uint8_t* bytes, std::size_t length) {
  // The length is tested first so that the terminator is never read from before the buffer. Six
  // bytes ending in a zero unit give two characters.
  if (length < kTerminatorBytes || length % 2 != 0 || GetLe16(bytes + length - kTerminatorBytes) != 0)
    return std::nullopt;
  std::u16string text((length - kTerminatorBytes) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(GetLe16(bytes + 2 * i));
  return text;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

CLogViewLogic::CLogViewLogic(IConsoleViewLink& link, ILogView& view, LogViewKind kind)
    : m_link(link), m_view(view), m_kind(kind),
      m_poll(link, this, RequestOf(kind), ReplyOf(kind), [this](const ConsoleMessage& reply) {
        return StoreChunk(reply);
      }) {}

// The link may still hold requests made under this object, and the poll's callback captures it.
CLogViewLogic::~CLogViewLogic() { m_link.Cancel(this); }

const char* CLogViewLogic::WindowName(LogViewKind kind) {
  return kind == LogViewKind::Activity ? "ActivityLogDlg" : "DebugLogDlg";
}

std::optional<std::string> CLogViewLogic::ReadLogError(const std::uint8_t* payload, std::size_t bytes) {
  const std::optional<std::u16string> wide = TerminatedText(payload, bytes);
  if (!wide) return std::nullopt;
  std::string text = Utf16ToUtf8(*wide);
  // Both the beginning and the end must match, so a text that only starts like an error is not
  // taken for one.
  const bool error = (text.starts_with("Error accessing ") || text.starts_with("Error positioning ")) &&
                     (EndsWith(text, " Log file") || EndsWith(text, " Log file length"));
  if (!error) return std::nullopt;
  return text;
}

std::optional<LogChunk> CLogViewLogic::ReadLogChunk(const std::uint8_t* payload, std::size_t bytes) {
  // The error test must come before decoding, or the first eight bytes of an error text would be
  // read as an offset.
  if (bytes < kOffsetBytes + kTerminatorBytes || ReadLogError(payload, bytes)) return std::nullopt;
  const std::optional<std::u16string> wide = TerminatedText(payload + kOffsetBytes, bytes - kOffsetBytes);
  if (!wide) return std::nullopt;
  LogChunk chunk;
  std::memcpy(&chunk.offset, payload, sizeof chunk.offset);
  chunk.text = Utf16ToUtf8(*wide);
  chunk.textBytes = bytes - kOffsetBytes;
  return chunk;
}

bool CLogViewLogic::StoreChunk(const ConsoleMessage& reply) {
  const std::uint8_t* bytes = reply.payload.data();
  const std::size_t length = reply.payload.size();
  if (std::optional<std::string> error = ReadLogError(bytes, length)) {
    m_view.AddText(*error + "\r\n", true);
    return false;
  }
  std::optional<LogChunk> chunk = ReadLogChunk(bytes, length);
  if (!chunk) return false;
  // The first chunk is never newer, because m_lastOffset starts at the largest value. After
  // offsets 5000 and 4000, both older, it is 4000; a chunk at 5600 is then newer and leaves it
  // unchanged.
  const bool newer = chunk->offset > m_lastOffset;
  if (!newer) m_lastOffset = chunk->offset;
  if (!chunk->text.empty()) m_view.AddText(chunk->text, newer);
  // A chunk holding only its terminator has 2 text bytes, which is not more than 2, so the view
  // doesn't ask again at once.
  return chunk->textBytes > kEmptyChunkBytes;
}

void CLogViewLogic::OnTimer(int id) {
  // The view is closed when the poll's timer handler returns false; once closed, later timers do
  // nothing.
  if (m_closed || m_poll.OnTimer(id)) return;
  m_view.CloseView();
}

void CLogViewLogic::OnClose() {
  if (m_closed) return;
  // Set before the calls below, so a repeated close can't send the request twice.
  m_closed = true;
  m_link.Cancel(this);
  const std::uint16_t close = kCloseLog;
  (void)m_link.Send(RequestOf(m_kind), 0, &close, sizeof close);
}

}  // namespace orun
