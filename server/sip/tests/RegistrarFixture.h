#pragma once
// The registrar thread on a free loopback port for SIP tests, with SIPp
// runs against it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CRepro.h"
#include "server/sip/Repro.h"
#include "server/sip/tests/SippPeer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

// The registrar thread on a free loopback port, with alice and bob as users
// of the domains 127.0.0.1 and sip.test.
class CRegistrarFixture : public ::testing::Test {
 protected:
  void Start(bool authentication, const std::string& domainName = "sip.test") {
    ReproSettings& settings = Repro().Settings();
    settings.databasePath = folder.Path();
    settings.serverAddress = "127.0.0.1";
    settings.sipDomainName = domainName;
    settings.natAddress.clear();
    settings.sipPort = port;
    settings.domainAuthentication = authentication;
    ASSERT_EQ(PrepareRegistrarDatabase(), 0);
    // A port found free may be taken by a parallel test before we bind it.
    bool started = StartRegistrar();
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
      Repro().Stop();
      port = FreeUdpPort();
      settings.sipPort = port;
      started = StartRegistrar();
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(AddRegistrarUser("alice", "secret-a", "Alice"));
    ASSERT_TRUE(AddRegistrarUser("bob", "secret-b", "Bob"));
  }
  void TearDown() override {
    StopRepro();
    Repro().Stop();
    DeleteRegistrarDatabase();
  }

  // Runs a scenario from a fresh local port; SIPp's exit status.
  int Run(const std::string& name, const std::string& scenario, const std::vector<std::string>& extra,
          std::uint16_t localPort = 0) {
    CSippPeer peer(folder.Path(), name);
    peer.Start(scenario, port, localPort != 0 ? localPort : FreeUdpPort(), extra);
    const int status = peer.Wait();
    if (status != 0) ADD_FAILURE() << name << ":\n" << peer.Log();
    return status;
  }

  std::vector<SipBinding> BindingsOf(const std::string& addressOfRecord) {
    CRegistrationDatabase* database = GetInMemoryRegistrationDatabasePtr();
    return database != nullptr ? database->Bindings(addressOfRecord) : std::vector<SipBinding>{};
  }

  CTempFolder folder;
  std::uint16_t port = FreeUdpPort();
};

}  // namespace orun::test
