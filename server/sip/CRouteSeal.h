#pragma once
// The seal of our Record-Route: a parameter keyed with a random key of this
// run and bound to the dialog (its Call-ID and the caller's tag), so that
// a request carrying our Route inside a dialog proves the dialog went
// through us. Without it anyone could send a request with a To-tag and our
// Route to have it relayed anywhere.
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
