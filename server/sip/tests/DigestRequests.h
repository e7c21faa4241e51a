#pragma once
// REGISTER requests written by hand for the registrar's digest tests, with
// the answer to a challenge computed here (RFC 7616, MD5, qop=auth), so a
// test can send exactly the same credentials twice or get one digit wrong.
#include <string>
#include <vector>

#include "server/sip/CSipUserStore.h"

namespace orun::test {

struct DigestRegister {
  std::string user;           // of the To, From and Contact
  std::string authUser;       // of the credentials
  std::string password;
  std::string realm = "127.0.0.1";
  int contactPort = 9;
  int cseq = 1;  // a new one (and a new branch) for each datagram made
  std::string callId = "digest";  // of this device's registration
  std::string nonce;          // empty: no Authorization
  std::string nonceCount = "00000001";
};

// The value of the nonce="..." parameter in a challenge, empty when none.
inline std::string NonceOf(const std::string& challenge) {
  const std::string key = "nonce=\"";
  const auto start = challenge.find(key);
  if (start == std::string::npos) return {};
  const auto end = challenge.find('"', start + key.size());
  return end == std::string::npos ? std::string() : challenge.substr(start + key.size(), end - start - key.size());
}

inline std::vector<std::uint8_t> RegisterDatagram(DigestRegister& r) {
  const std::string cseq = std::to_string(r.cseq++);
  const std::string uri = "sip:" + r.realm;
  std::string text = "REGISTER " + uri + " SIP/2.0\r\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bK" + r.callId + cseq + "\r\n"
                     "From: <sip:" + r.user + "@" + r.realm + ">;tag=f1\r\n"
                     "To: <sip:" + r.user + "@" + r.realm + ">\r\n"
                     "Call-ID: " + r.callId + "-" + r.user + "\r\nCSeq: " + cseq + " REGISTER\r\n"
                     "Contact: <sip:" + r.user + "@127.0.0.1:" + std::to_string(r.contactPort) + ">\r\n"
                     "Expires: 60\r\n";
  if (!r.nonce.empty()) {
    // MD5 of the colon-joined parts, which is what DigestHash computes.
    const std::string ha1 = CSipUserStore::DigestHash(r.authUser, r.realm, r.password);
    const std::string ha2 = CSipUserStore::DigestHash("REGISTER", "sip", r.realm);
    const std::string cnonce = "c0ffee";
    const std::string response = CSipUserStore::DigestHash(ha1, r.nonce, r.nonceCount + ":" + cnonce + ":auth:" + ha2);
    text += "Authorization: Digest username=\"" + r.authUser + "\", realm=\"" + r.realm + "\", nonce=\"" + r.nonce +
            "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=MD5, cnonce=\"" + cnonce +
            "\", qop=auth, nc=" + r.nonceCount + "\r\n";
  }
  text += "Content-Length: 0\r\n\r\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace orun::test
