#pragma once
// The geo-mapping link: tells an outside geo-mapping service which clients
// are on line and where they are. It connects to the address and port of
// the system options (retrying each second), creates the mission, and for
// every client whose presence or position changed sends the service's
// commands (GeoMappingCommands.h), one TCP connection per command, over
// libcurl's easy interface. Configured positions come from the client
// options, which the store marks in observer slot 9 while the link is on line.
//
// Threads: its own thread does all network work and owns the libcurl
// handle; the sessions feed the position table (CGeoMappingPositions.h),
// whose wake ends the wait between passes early. The configuration is read
// under the store's read lock, one client at a time. Every wait on the
// service (connect, send, each reply) is bounded and ends at a stop.
#include <cstdint>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeFd.h"
#include "server/links/CGeoMappingPositions.h"
#include "server/links/GeoMappingCommands.h"

namespace orun {

class CConfigurationData;

class CGeoMappingThread final : public CThread {
 public:
  static constexpr int kPassMs = 1000;
  static constexpr int kSocketWaitMs = 3500;

  explicit CGeoMappingThread(CGeoMappingPositions& positions = ProcessGeoMappingPositions());
  ~CGeoMappingThread() override;

  // Before Start: the store it reads (nullptr: no server configured).
  void Configure(CConfigurationData* configuration) { m_configuration = configuration; }

 protected:
  void Thread() override;
  void OnStopRequested() override {
    m_positions.Wake().Signal();
    m_stopWake.Signal();
  }

 private:
  struct ClientFacts;

  void Pass();
  void ConnectStep();
  void ConnectedStep();
  void TakeConfiguredPositions();
  // False when a command failed for want of the service: the walk stops there.
  bool WalkClient(int client);
  bool Send(const GeoCommand& command, const char* failureFormat, bool warning);
  void LoseConnection();
  void StopObserving();
  bool ReadServer(std::uint32_t& address, std::uint16_t& port, std::string& mission) const;
  bool ReadClient(int client, ClientFacts& facts) const;

  // 0 or a libcurl error code; sets m_connectionFailed when the command
  // could not reach the service.
  int SendCommand(const GeoCommand& command);
  // Waits for the socket to read or write, at most timeoutMs; false on a
  // time-out, a failure or a stop.
  bool WaitOnSocket(int socket, bool forReading, int timeoutMs);

  CGeoMappingPositions& m_positions;
  CWakeFd m_stopWake;  // cuts a socket wait short at a stop
  CConfigurationData* m_configuration = nullptr;
  void* m_curl = nullptr;  // the libcurl easy handle, thread only
  char m_errorText[256] = {};
  int m_state = CGeoMappingPositions::kIdle;
  CGeoMappingCommands m_commands;
  std::string m_serverText;  // "a.b.c.d:port" of the last connection attempt
  bool m_observing = false;
  bool m_connectionFailed = false;
};

}  // namespace orun
