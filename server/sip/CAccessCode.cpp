/*
 * Gathers the caller's keys and compares the whole run with the code after each event, so a wrong
 * key spoils the attempt until Start empties the keys.
 */
#include "server/sip/CAccessCode.h"

namespace orun {

void CAccessCode::Start(std::uint64_t nowMs) {
  m_length = 0;
  m_overflow = false;
  m_awaited = true;
  m_deadlineMs = nowMs + kFirstKeyMs;
}

bool CAccessCode::AddKey(std::uint8_t event, std::string_view code, std::uint64_t nowMs) {
  if (!m_awaited) return false;
  static constexpr char kKeys[] = "0123456789*#ABCD";
  // sizeof also counts the closing NUL, so events 0 to 15 pass; another event adds no key but
  // still restarts the wait.
  if (event < sizeof kKeys - 1) {
    if (m_length < kMaxKeys) m_keys[m_length++] = kKeys[event];
    else m_overflow = true;
  }
  if (!m_overflow && Keys() == code) {
    m_awaited = false;
    return true;
  }
  m_deadlineMs = nowMs + kNextKeyMs;
  return false;
}

}  // namespace orun
