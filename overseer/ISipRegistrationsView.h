#pragma once
// The SIP registrations window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <string>
#include <vector>

namespace orun {

struct SipRegistrationRow {
  std::string user, addressOfRecord, contact, expiration;
  bool operator==(const SipRegistrationRow&) const = default;
};

class ISipRegistrationsView {
 public:
  virtual ~ISipRegistrationsView() = default;
  // The rows in the server's order: existing rows are rewritten, missing
  // ones appended, surplus ones removed from the end.
  virtual void ShowRows(const std::vector<SipRegistrationRow>& rows) = 0;
  virtual void CloseView() = 0;
};

}  // namespace orun
