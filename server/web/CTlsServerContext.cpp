#include "server/web/CTlsServerContext.h"

#include <sys/stat.h>

namespace orun {
namespace {

// The TLS 1.2 suites offered, strongest first; the CBC suites and those
// without an ephemeral key exchange are left out.
constexpr char kTls12Suites[] =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";

}  // namespace

CTlsServerContext::CTlsServerContext(const std::string& certificateFile, const std::string& privateKeyFile) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return;
  const bool usable = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                      SSL_CTX_set_cipher_list(context, kTls12Suites) == 1 &&
                      SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1 &&
                      SSL_CTX_use_PrivateKey_file(context, privateKeyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                      SSL_CTX_check_private_key(context) == 1;
  if (!usable) {
    SSL_CTX_free(context);
    return;
  }
  SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Writes go out over a non-blocking socket, a part at a time.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  m_context = context;
}

CTlsServerContext::~CTlsServerContext() {
  if (m_context != nullptr) SSL_CTX_free(m_context);
}

bool IsOpenToOthers(const std::string& file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

}  // namespace orun
