#pragma once
// What a device's session asks of its telephone line (CTelephoneChannel):
// the line's changes, one exchange at a time, its caller's number, and the
// hook and dial commands of Crossbar and the call notifications.
//
// Threads: as CTelephoneChannel; the session's 100 ms check and the
// connection thread call it.
#include <cstddef>
#include <cstdint>

namespace orun {

class ITelephoneLine {
 public:
  virtual ~ITelephoneLine() = default;
  // One exchange: a change of the line's state is reported once and never lost.
  virtual bool GetLineStateChange(std::int32_t& previous, std::int32_t& current) = 0;
  virtual bool HasCallerId() const = 0;
  // The caller's number, 8-bit text, terminated within size.
  virtual void CopyCallerId(char* buffer, std::size_t size) const = 0;
  // The line went off-hook by itself (automatic answering).
  virtual bool IsAnsweredByItself() const = 0;
  virtual bool Answer() = 0;
  virtual void HangUp() = 0;
  virtual void Dial(const char* digits) = 0;  // UTF-8
};

}  // namespace orun
