#pragma once
// The TLS settings of the HTTPS listener: TLS 1.2 or later, and under
// TLS 1.2 only suites with forward secrecy and authenticated encryption
// (ECDHE with AES-GCM or ChaCha20-Poly1305; TLS 1.3's suites all are);
// the certificate chain and private key from PEM files.
//
// Threads: built on one thread; afterwards the context is shared read-only
// by the workers that make a connection's TLS state from it.
#include <openssl/ssl.h>

#include <string>

namespace orun {

class CTlsServerContext {
 public:
  CTlsServerContext(const std::string& certificateFile, const std::string& privateKeyFile);
  ~CTlsServerContext();
  CTlsServerContext(const CTlsServerContext&) = delete;
  CTlsServerContext& operator=(const CTlsServerContext&) = delete;

  // Null when the files could not be used.
  SSL_CTX* Context() const { return m_context; }

 private:
  SSL_CTX* m_context = nullptr;
};

// True when an existing file grants any right to group or others.
bool IsOpenToOthers(const std::string& file);

}  // namespace orun
