#pragma once
// The seal of our Record-Route: a parameter keyed with a random key of this
// run over the Call-ID and the caller's tag, so that a request carrying our
// Route shows it was given that Route by us. It is the first check only:
// the tags' dialog and where the request goes are checked against the
// dialogs the proxy recorded (CSipDialogs), since anyone allowed one call
// holds its seal.
//
// Threads: the SIP loop only.
#include <string>

namespace orun {

class CRouteSeal {
 public:
  static constexpr const char* kParameter = "orun";

  CRouteSeal();
  // The seal of a dialog started by a request with this Call-ID and From tag.
  std::string Seal(const std::string& callId, const std::string& callerTag) const;
  // Whether seal belongs to the dialog of callId with one of these tags
  // (requests of the callee carry the caller's tag as their To tag).
  bool Verify(const std::string& seal, const std::string& callId, const std::string& fromTag,
              const std::string& toTag) const;

 private:
  std::string m_key;  // hex of 16 random bytes
};

}  // namespace orun
