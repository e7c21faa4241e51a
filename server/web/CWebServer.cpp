/*
 * Brings up the HTTP listener and, where possible, the HTTPS one, both routed to the same
 * resources and document root. Start first stops what was running and clears the tokens, then
 * binds HTTP, prepares HTTPS, and only then lets the listeners serve. HTTP decides the result,
 * while a problem with HTTPS is just logged.
 */
#include "server/web/CWebServer.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "server/web/CTlsServerContext.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceWebServer);

// A PEM file's path: a relative name lies in the data folder.
std::filesystem::path InDataFolder(const std::string& dataFolder, const std::string& name) {
  // The normal form takes out dot segments so that IsInside can compare plain text: in the data
  // folder /data/ the name certs/../key.pem becomes /data/key.pem. An absolute name is not moved
  // into the folder.
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(dataFolder) / path;
  return path.lexically_normal();
}

bool IsInside(const std::filesystem::path& path, const std::string& folder) {
  // MakeDocumentRoot returns an empty root when it fails. Without this test the root would become
  // a lone slash, and every absolute path would count as inside.
  if (folder.empty()) return false;
  // The closing slash keeps sibling folders apart: /data/Web Resources/key.pem is inside,
  // /data/Web Resources2/key.pem is not.
  const std::string root = std::filesystem::path(folder + "/").lexically_normal().string();
  return path.string().compare(0, root.size(), root) == 0;
}

}  // namespace

CWebServer::CWebServer(const ApiContext& context) : m_context(context), m_resources(MakeApiResources(context)) {}

CWebServer::~CWebServer() { Stop(); }

std::string CWebServer::MakeDocumentRoot(const std::string& dataFolder) const {
  // Plain joining relies on the data folder ending with a slash.
  const std::string root = dataFolder + "Web Resources";
  // EEXIST is the usual case after the first start and counts as success.
  if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    TraceError(kTrace, "***ERROR***: Unable to create 'Web Resources' sub-directory");
    return {};
  }
  return root;
}

bool CWebServer::Start(const WebServerSettings& settings) {
  // Releases the ports of an earlier start, which the new listeners may have to bind again.
  Stop();
  const std::string documentRoot = MakeDocumentRoot(settings.dataFolder);
  // Tokens never outlive a start of the server.
  m_context.tokens->Clear();

  m_http = std::make_unique<CHttpListener>();
  m_http->Route(m_resources, documentRoot);
  if (!m_http->Bind(settings.httpPort)) {
    // A null m_http tells Stop there is nothing to stop; HTTPS is not attempted either.
    m_http.reset();
    TraceDetail(kTrace, "[Web Server]: ***ERROR**** Failed to start");
    LogActivity("[Web Server]: ***ERROR**** Failed to start ...  HTTP port %d cannot be bound",
                static_cast<int>(settings.httpPort));
    return false;
  }
  // Only routes and binds; serving begins below, and m_https stays null if any step failed.
  if (settings.httpsPort != 0) StartHttps(settings, documentRoot);
  m_http->Start();
  LogActivity("Server ready for HTTP connections ...  IP Address: %s:%d", settings.serverAddress.c_str(),
              static_cast<int>(settings.httpPort));
  if (m_https) {
    m_https->Start();
    LogActivity("Server ready for HTTPS connections ...  IP Address: %s:%d", settings.serverAddress.c_str(),
                static_cast<int>(settings.httpsPort));
  }
  return true;
}

void CWebServer::StartHttps(const WebServerSettings& settings, const std::string& documentRoot) {
  const std::filesystem::path certificate = InDataFolder(settings.dataFolder, settings.certificateFile);
  const std::filesystem::path key = InDataFolder(settings.dataFolder, settings.privateKeyFile);
  // Anything under the document root could be fetched by anyone.
  if (IsInside(key, documentRoot) || IsInside(certificate, documentRoot)) {
    LogActivity("[Web Server]: HTTPS not served: the certificate and private key must not lie under 'Web Resources'");
    return;
  }
  // As ssh refuses such keys: a key others can read is no longer private.
  if (IsOpenToOthers(key.string())) {
    LogActivity("[Web Server]: HTTPS not served: the private key file %s is open to group or others (chmod 600 it)",
                key.string().c_str());
    return;
  }
  auto https = std::make_unique<CHttpListener>(certificate.string(), key.string());
  if (!https->IsValid()) {
    LogActivity("[Web Server]: HTTPS not served: no usable certificate %s and private key %s",
                certificate.string().c_str(), key.string().c_str());
    return;
  }
  https->Route(m_resources, documentRoot);
  if (!https->Bind(settings.httpsPort)) {
    LogActivity("[Web Server]: HTTPS not served: port %d cannot be bound", static_cast<int>(settings.httpsPort));
    return;
  }
  // Only a listener that is valid, routed and bound reaches the member. On the earlier returns the
  // local one is destroyed.
  m_https = std::move(https);
}

void CWebServer::Stop() {
  // Both listeners are stopped before either is destroyed. The null tests let Stop run before the
  // first start and again from the destructor.
  if (m_https) m_https->Stop();
  if (m_http) m_http->Stop();
  m_https.reset();
  m_http.reset();
}

}  // namespace orun
