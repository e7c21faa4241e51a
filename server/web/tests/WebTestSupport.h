#pragma once
// curl as the REST interface's real peer, and a web server thread serving a
// configuration of administrators from a private data folder.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/records/LabelRecord.h"
#include "platform/File.h"
#include "server/link/tests/ClientHandlerTestSupport.h"
#include "server/services/ServerStatus.h"
#include "server/web/CWebServerThread.h"
#include "tests/support/FreePort.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string headers;
  std::string body;
  bool HasHeader(const std::string& line) const { return headers.find(line + "\r\n") != std::string::npos; }
};

// Runs curl with arguments (shell words) and reads its answer.
inline HttpAnswer Curl(const std::string& arguments) {
  const std::string command = "curl -sS -i --max-time 20 " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  HttpAnswer answer;
  if (output.rfind("HTTP/", 0) != 0) return answer;
  answer.status = std::atoi(output.c_str() + output.find(' ') + 1);
  const std::size_t end = output.find("\r\n\r\n");
  answer.headers = output.substr(0, end == std::string::npos ? output.size() : end + 2);
  if (end != std::string::npos) answer.body = output.substr(end + 4);
  return answer;
}

inline std::string Url(std::uint16_t port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

inline std::string LoginArguments(std::uint16_t port, const std::string& body) {
  return "-X POST --data-binary '" + body + "' " + Url(port, "/api/v1/authentication");
}

// The value of a string member of a flat JSON text ("" when missing).
inline std::string JsonString(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\":\"";
  const std::size_t at = json.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + marker.size();
  return json.substr(begin, json.find('"', begin) - begin);
}

// Figures of a server up for an hour, lightly loaded, without a partner or trunks.
class CFixedServerStatus final : public IServerStatus {
 public:
  std::int64_t UpTimeSeconds() const override { return 3600; }
  ProcessorLoad Load() const override { return {10, 2}; }
  int FailoverStatus() const override { return 1; }
  const ITrunkingStatus& Trunking() const override { return m_trunking; }

 private:
  CNoTrunkingStatus m_trunking;
};

constexpr int kStandardClient = 1, kDiagnosticClient = 2, kNoPrivilegeClient = 3, kSuspendedClient = 4,
              kDomainClient = 5, kNoPasswordClient = 6;

// A configuration with the master credentials and one administrator of each kind.
class CWebWorld {
 public:
  CWebWorld() {
    mkdir(DataFolder().c_str(), 0755);
    tagClientCredentials* master = world.configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    Add(kStandardClient, "std", "stdpw", kStandardPrivileges);
    Add(kDiagnosticClient, "diag", "diagpw", kDiagnosticPrivileges);
    Add(kNoPrivilegeClient, "none", "nonepw", kNoPrivileges);
    world.configuration->SetLabelDisabled(Add(kSuspendedClient, "susp", "susppw", kStandardPrivileges), true);
    world.configuration->SetLabelFlagB(Add(kDomainClient, "dom", "dompw", kStandardPrivileges),
                                       kUseDomainAuthentication, true);
    Add(kNoPasswordClient, "nopw", "", kDiagnosticPrivileges);
  }
  std::int16_t Add(int client, const char* name, const char* password, std::uint8_t privileges) {
    const std::int16_t label = world.AddLoginClient(client, kPanelType, name, password);
    world.configuration->SetOverseerPrivileges(label, privileges);
    return label;
  }
  static std::string DataFolder() { return CrossbarDataFolder(); }
  tagSystemOptions& Options() { return world.configuration->System().Options(); }
  // The world's sessions and fixed server figures for the resources.
  ApiServer Server(IApplicationControl* control = nullptr) { return ApiServer{control, &world.environment, &status}; }

  CTempFolder folder;  // the data folder and registry roots
  CClientWorld world;
  CFixedServerStatus status;
};

// Waits until something accepts connections on 127.0.0.1:port.
inline bool Accepting(std::uint16_t port) {
  return WaitFor([port] {
    CRawTcpPeer peer;
    return peer.Connect(port);
  });
}

}  // namespace orun::test
