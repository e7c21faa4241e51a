/*
 * Assembles Delec frames one byte at a time: PushByte moves from hunting a start to the length to
 * the still-escaped body, and Decode then removes the escapes and fills m_frame.
 */
#include "server/links/CDelecFrameParser.h"

namespace orun {

bool CDelecFrameParser::PushByte(std::uint8_t byte) {
  if (byte == kDelecStart) {
    if (m_state != State::Hunt) ++m_malformed;  // cut short by the next start
    m_state = State::Length;
    return false;
  }
  switch (m_state) {
    case State::Hunt:
      ++m_skipped;
      return false;
    case State::Length:
      if (byte < kDelecMinFrameBytes) {
        ++m_malformed;
        m_state = State::Hunt;
        return false;
      }
      // The length counts the start and length bytes too: a length of 10 leaves 8 to collect.
      m_expected = static_cast<std::size_t>(byte) - 2;
      m_have = 0;
      m_state = State::Body;
      return false;
    case State::Body:
      m_body[m_have++] = byte;
      if (m_have < m_expected) return false;
      m_state = State::Hunt;
      if (Decode()) return true;
      ++m_malformed;
      return false;
  }
  return false;
}

bool CDelecFrameParser::Decode() {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < m_have; ++i) {
    std::uint8_t byte = m_body[i];
    if (byte == kDelecEscape) {
      if (++i == m_have) return false;
      // An escaped byte travels as its value plus 2, modulo 256: 0x01 after the escape gives 0xFF.
      byte = static_cast<std::uint8_t>(m_body[i] - 2);
    }
    m_plain[plain++] = byte;
  }
  if (plain < 4) return false;
  m_frame.sequence = m_plain[0];
  m_frame.lrc = m_plain[1];
  m_frame.marker = m_plain[2];
  m_frame.id = m_plain[3];
  m_frame.payload = m_plain + 4;
  m_frame.payloadBytes = plain - 4;
  m_frame.wireBytes = m_have + 2;
  std::uint8_t lrc = 0;
  // The LRC covers marker, id and payload, not the sequence.
  for (std::size_t i = 2; i < plain; ++i) lrc ^= m_plain[i];
  m_frame.lrcOk = lrc == m_frame.lrc;
  return true;
}

}  // namespace orun
