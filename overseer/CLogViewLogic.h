#pragma once
// The server's activity or debug log as a live view: asks for the log chunk
// by chunk (at once while chunks come, once a second when the end is
// reached), puts each chunk above what is shown (older) or below it (newer),
// closes when the session logs out and tells the server to close the log
// (payload u16 1) when the view closes.
//
// A chunk is the 64-bit file offset, the UTF-16LE text and a u16 0; its
// text is bounded by the message's length. An answer that is one of the
// server's error texts instead ("Error accessing ... Log file") is shown as
// a line.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "overseer/CPollCycle.h"
#include "overseer/ILogView.h"

namespace orun {

enum class LogViewKind { Activity, Debug };

struct LogChunk {
  std::int64_t offset = 0;
  std::string text;  // without the terminator
  std::size_t textBytes = 0;  // the wire's bytes after the offset, terminator included
};

class CLogViewLogic {
 public:
  static constexpr std::int64_t kNoOffset = std::numeric_limits<std::int64_t>::max();
  static constexpr std::uint16_t kNextChunk = 0, kCloseLog = 1;

  CLogViewLogic(IConsoleViewLink& link, ILogView& view, LogViewKind kind);
  ~CLogViewLogic();
  CLogViewLogic(const CLogViewLogic&) = delete;
  CLogViewLogic& operator=(const CLogViewLogic&) = delete;

  void OnTimer(int id);
  // The view closes: the server closes its log.
  void OnClose();

  // A reply: shown; true when the view asks again at once.
  bool StoreChunk(const ConsoleMessage& reply);
  CPollCycle::Phase GetPhase() const { return m_poll.GetPhase(); }
  std::int64_t GetLastOffset() const { return m_lastOffset; }

  // The chunk a payload carries; nothing for an error text or a payload
  // that is no chunk.
  static std::optional<LogChunk> ReadLogChunk(const std::uint8_t* payload, std::size_t bytes);
  // The server's error text a payload carries; nothing otherwise.
  static std::optional<std::string> ReadLogError(const std::uint8_t* payload, std::size_t bytes);
  static const char* WindowName(LogViewKind kind);

 private:
  IConsoleViewLink& m_link;
  ILogView& m_view;
  LogViewKind m_kind;
  CPollCycle m_poll;
  std::int64_t m_lastOffset = kNoOffset;
  bool m_closed = false;
};

}  // namespace orun
