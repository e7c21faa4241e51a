/*
 * Cuts the text into lines returned as views into it; NextKeyLine and NextHeader both go through
 * Next, so they skip comments and count lines alike.
 */
#include "server/config/CConfigurationLines.h"

#include "server/config/ConfigKeyLine.h"

namespace orun {

bool CConfigurationLines::Next(std::u16string_view& line) {
  while (m_next.offset < m_text.size()) {
    const std::size_t start = m_next.offset;
    std::size_t end = start;
    while (end < m_text.size() && m_text[end] != u'\r' && m_text[end] != u'\n') ++end;
    // For "A", CR, LF, "B" the line ends at 1 and the next starts at 3; without the pair test the
    // LF would count as an empty line.
    std::size_t after = end;
    if (after < m_text.size()) {
      if (m_text[after] == u'\r' && after + 1 < m_text.size() && m_text[after + 1] == u'\n') ++after;
      ++after;
    }
    m_last = m_next;
    m_lastLine = m_next.lineNumber;
    m_next = {after, m_next.lineNumber + 1};
    line = m_text.substr(start, end - start);
    if (!IsCommentLine(line)) return true;
  }
  return false;
}

bool CConfigurationLines::NextKeyLine(std::u16string_view& line) {
  // Saved before Next skips any comments, so a refused header leaves no trace.
  const Mark before = m_next;
  const Mark last = m_last;
  const int lastLine = m_lastLine;
  if (!Next(line)) return false;
  if (!IsSectionHeader(line)) return true;
  m_next = before;
  m_last = last;
  m_lastLine = lastLine;
  return false;
}

bool CConfigurationLines::NextHeader(std::u16string_view& line) {
  while (Next(line)) {
    if (IsSectionHeader(line)) return true;
  }
  return false;
}

}  // namespace orun
