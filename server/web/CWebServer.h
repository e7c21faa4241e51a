#pragma once
// One start of the REST interface: the document root "Web Resources" in the
// data folder, the twelve resources, the HTTP listener and, with its port
// set and its certificate and key usable (the key file open to its owner
// alone), the HTTPS listener. A failed HTTP
// start serves nothing; a failed HTTPS start is logged and HTTP serves on.
//
// Threads: the web server thread calls everything; the resources serve on
// the listeners' threads until Stop has returned.
#include <cstdint>
#include <memory>
#include <string>

#include "server/web/ApiResources.h"
#include "server/web/CHttpListener.h"

namespace orun {

struct WebServerSettings {
  std::uint16_t httpPort = 0;
  std::uint16_t httpsPort = 0;
  std::string serverAddress;  // dotted text, for the ready lines
  std::string dataFolder;     // ends with '/'
  std::string certificateFile;  // relative names lie in the data folder
  std::string privateKeyFile;
};

class CWebServer {
 public:
  explicit CWebServer(const ApiContext& context);
  ~CWebServer();

  // Clears the token table and starts the listeners; false (traced and
  // logged) when the HTTP listener cannot serve.
  bool Start(const WebServerSettings& settings);
  // Stops both listeners, waiting for running requests.
  void Stop();
  bool ServesHttps() const { return m_https != nullptr; }

 private:
  std::string MakeDocumentRoot(const std::string& dataFolder) const;
  void StartHttps(const WebServerSettings& settings, const std::string& documentRoot);

  ApiContext m_context;
  ApiResourceSet m_resources;
  std::unique_ptr<CHttpListener> m_http;
  std::unique_ptr<CHttpListener> m_https;
};

}  // namespace orun
