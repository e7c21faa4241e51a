#pragma once
// One command file of the console's command folder: its text, read once
// (FF FE: UTF-16LE, else one character per byte; at most 20,000 bytes),
// as keyword lines ("DESCRIPTION:", "FILE_VERSION:", "TIME_RELATIVE:",
// "TIME_ABSOLUTE:", "BLOCKED_LISTEN:", "FORCED_LISTEN:", "PARTY_LINE:",
// without regard to case; ";" comments; a line ends at CR, CR LF or LF;
// words are separated by any run of blanks and tabs). A file refused for its
// format names the line that refused it (trace and RefusedLine).
//
// Check: the description, the version (1 only), the due time and every
// command resolved against the store decide whether the file is valid; a
// file without a time line is due at once. Run: each command in turn asks
// the server for the current setting (6048, 6051 or 6023) and, from the
// answer to that request, the update changes one bit or one member (6050,
// 6053 or 6025); a panel client's party-line line is passed over.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/CReplyRouter.h"
#include "common/net/MessageCatalogue.h"
#include "platform/File.h"
#include "platform/LocalTime.h"

namespace orun {

class CConsoleStore;

enum class CommandKind { BlockedClear = 0, BlockedSet = 1, ForcedClear = 2, ForcedSet = 3, MemberAdd = 4, MemberRemove = 5 };

struct CommandRequest {
  MessageId request;
  std::uint16_t parameter = 0;
  MessageId reply;
  int key = CReplyRouter::kNoKey;
};

struct CommandUpdate {
  MessageId id;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

class CCommandFile {
 public:
  static constexpr std::size_t kMaxBytes = 20000;
  static constexpr std::size_t kMaxField = 99;
  static constexpr std::uint16_t kMaxMembers = 1000;

  CCommandFile(std::string name, FileStamp stamp) : m_name(std::move(name)), m_stamp(stamp) {}

  // The file's bytes (only the first 20,000 are taken); the state starts afresh.
  void SetText(std::string_view bytes);
  // The check pass at `now`.
  void Check(CConsoleStore& store, const LocalTime& now);
  // The run: the next command's request (a command then waits), or nothing
  // at the end of the text (the file is finished).
  std::optional<CommandRequest> Next(CConsoleStore& store);
  // The answer to the waiting request: the update to send, if any.
  std::optional<CommandUpdate> ApplyReply(const ConsoleMessage& reply);
  // The waiting request went unanswered: the command is asked again.
  void RequestLost();

  const std::string& Name() const { return m_name; }
  const FileStamp& Stamp() const { return m_stamp; }
  void SetStamp(const FileStamp& stamp) { m_stamp = stamp; }
  const std::string& Description() const { return m_description; }
  const LocalTime& DueTime() const { return m_due; }
  bool IsValid() const { return m_valid; }
  // The file's first line that made it invalid (1 is the first line); 0 when valid.
  int RefusedLine() const { return m_refusedLine; }
  bool IsStarted() const { return m_started; }
  void MarkStarted() { m_started = true; }
  bool IsWaiting() const { return m_waiting; }

 private:
  struct Line {
    std::string keyword;  // upper case
    std::string rest;
    int number = 0;       // the line's number in the file, from 1
  };
  struct Pending {
    CommandKind kind = CommandKind::BlockedClear;
    std::uint16_t client = 0, talkClient = 0;
    std::uint16_t partyLineLabel = 0;
    std::uint8_t mode = 0;
  };
  enum class Resolve { Command, Ignored, Invalid };

  Resolve ResolveCommand(const Line& line, CConsoleStore& store, Pending& out) const;

  std::string m_name;
  FileStamp m_stamp;
  std::vector<Line> m_lines;
  int m_tooLong = 0;  // the first line with a keyword or rest beyond 99 characters
  std::size_t m_next = 0;
  std::string m_description;
  LocalTime m_due;
  bool m_valid = true;
  int m_refusedLine = 0;
  bool m_started = false;
  bool m_waiting = false;
  Pending m_pending;
  std::size_t m_pendingLine = 0;
};

}  // namespace orun
