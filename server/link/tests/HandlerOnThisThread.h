#pragma once
// A client handler driven directly on the test's thread: a CClientWorld, a
// panel client "desk3" at index 3, and services that record the Telex dial
// requests and system sounds the handler asks for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/link/CClientConnectionHandler.h"
#include "server/link/tests/ClientHandlerTestSupport.h"

namespace orun::test {

// The stand-in services, plus a record of the requests a test looks at.
class CRecordingHandlerServices final : public IClientHandlerServices {
 public:
  explicit CRecordingHandlerServices(CStandInClientHandlerServices& standIn) : m_standIn(standIn) {}

  void RecordClientConnect(int client, std::uint32_t address, std::uint32_t version) override {
    m_standIn.RecordClientConnect(client, address, version);
  }
  void RecordClientDisconnect(int client) override { m_standIn.RecordClientDisconnect(client); }
  void StoreStatusReport(int client, const StatusReportPayload& report, int bytes,
                         const ServerPacketCounts& server) override {
    m_standIn.StoreStatusReport(client, report, bytes, server);
  }
  ServerReceiveStatistics ReceiveStatistics(int client) override { return m_standIn.ReceiveStatistics(client); }
  void SendVoiceActivityStates(CClientSession& session) override { m_standIn.SendVoiceActivityStates(session); }
  void PlaySystemSound(CClientSession&, int soundId) override { sounds.push_back(soundId); }
  void PlayLowBatteryAlert(CClientSession& session, int state) override { m_standIn.PlayLowBatteryAlert(session, state); }
  void ReportBattery(CClientSession& session, std::uint8_t level, std::uint8_t state) override {
    m_standIn.ReportBattery(session, level, state);
  }
  void SetGeoMappingClientPosition(int client, double latitude, double longitude, std::uint16_t a, std::uint16_t b,
                                   std::uint16_t c) override {
    m_standIn.SetGeoMappingClientPosition(client, latitude, longitude, a, b, c);
  }
  void SendTelexDialRequest(int client, int labelId, const char* digits) override {
    dials.push_back(std::to_string(client) + " " + std::to_string(labelId) + " \"" + digits + "\"");
  }
  void AdjustLocalClientCount(int delta) override { m_standIn.AdjustLocalClientCount(delta); }

  std::vector<std::string> dials;  // "client label "digits""
  std::vector<int> sounds;

 private:
  CStandInClientHandlerServices& m_standIn;
};

// One world and one handler whose peer announced an application and version;
// the client that logs in is "desk3" at index 3, a panel unless told otherwise.
class CHandlerOnThisThread {
 public:
  static constexpr int kPanel = 3;

  explicit CHandlerOnThisThread(std::uint32_t packedVersion = PackedVersion(4, 3, 3, 1),
                                std::uint32_t applicationId = kApplicationIdDeskset,
                                std::uint8_t clientType = kPanelType)
      : services(world.services) {
    world.AddLoginClient(kPanel, clientType, "desk3", "secret");
    ClientHandlerFamily().Admit();
    EXPECT_TRUE(ClientHandlerFamily().Enter());
    handler = std::make_unique<CClientConnectionHandler>(ClientHandlerFamily(), world.environment, services);
    handler->SetPeerAddress(0x0100007Fu, 40000);
    handler->SetPeerApplicationId(applicationId);
    handler->SetPeerVersion(packedVersion);
    handler->OnConnected();
  }
  ~CHandlerOnThisThread() {
    handler->OnDisconnected();
    handler.reset();
  }

  // Logs "desk3" in; the initial block is left in the session's queue.
  void LogInKeepingTheInitialBlock() {
    SendLoginRequest(*handler, "desk3", "secret");
    ASSERT_EQ(handler->ClientIndex(), kPanel);
  }
  void LogIn() {
    LogInKeepingTheInitialBlock();
    (void)DrainQueue(world.Session(kPanel).Queue());
  }
  // What the handler queued to its client since the last call.
  std::vector<QueuedMessage> Sent() { return DrainQueue(*handler->GetOutgoingQueue()); }
  std::vector<std::uint16_t> IdsSent() {
    std::vector<std::uint16_t> ids;
    for (const auto& m : Sent()) ids.push_back(m.id);
    return ids;
  }
  template <typename Payload>
  void Receive(MessageId id, std::uint16_t parameter, const Payload& payload) {
    handler->OnMessage(Id(id), parameter, reinterpret_cast<const std::uint8_t*>(&payload), sizeof payload);
  }
  void ReceiveEmpty(MessageId id, std::uint16_t parameter) { handler->OnMessage(Id(id), parameter, nullptr, 0); }

  CClientWorld world;
  CRecordingHandlerServices services;
  std::unique_ptr<CClientConnectionHandler> handler;
};

// The gtest fixture over one handler of a current Deskset.
class ClientHandlerFixture : public ::testing::Test, public CHandlerOnThisThread {};

}  // namespace orun::test
