#pragma once
// The lines of SystemConfiguration.txt, read in place from its decoded text.
// A line ends at CR LF (as the writer writes), at a bare LF (as Linux
// editors write) or at a bare CR; lines beginning with ';' are comments and
// never returned. A position can be kept and returned to, so a section can
// be read twice.
//
// Threads: one reader; the text must outlive the object.
#include <cstddef>
#include <string_view>

namespace orun {

class CConfigurationLines {
 public:
  struct Mark {
    std::size_t offset = 0;
    int lineNumber = 0;  // of the line that starts at offset, counted from 1
  };

  explicit CConfigurationLines(std::u16string_view text) : m_text(text) {}

  // The next line that is not a comment; false at the end of the text.
  bool Next(std::u16string_view& line);
  // The next line when it is not a section header; false (the header stays
  // unread) at a header or at the end. Empty lines are returned too.
  bool NextKeyLine(std::u16string_view& line);
  // Skips to the next section header and returns it; false at the end.
  bool NextHeader(std::u16string_view& line);

  // Where the next line starts, and where the line returned last started.
  Mark Position() const { return m_next; }
  Mark LastLineStart() const { return m_last; }
  void Seek(Mark mark) { m_next = mark; }
  // The number of the line returned last (for messages).
  int LineNumber() const { return m_lastLine; }

 private:
  std::u16string_view m_text;
  Mark m_next{0, 1};
  Mark m_last{0, 0};
  int m_lastLine = 0;
};

}  // namespace orun
