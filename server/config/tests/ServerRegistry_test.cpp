/*
 * Tests how the server picks its registry profile and reads and writes the failover role, port and
 * local address under that profile's key. Each test in the fixture works on a temporary store,
 * often writing raw values through CRegistryKey first and then reading them with the server's
 * functions, or the other way round. Values that are absent or unusable must lead to a defined
 * answer, such as the primary role, port 1001 or address 0.
 */
#include "server/config/ServerRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/File.h"
#include "platform/registry/CRegistryKey.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// The stamp of the file behind the machine-wide store. Comparing two of them shows whether a call
// wrote to the file, which the stored value alone could not tell.
std::optional<FileStamp> MachineStamp() { return GetFileStamp(CRegistryStore(RegistryRoot::Machine).FilePath()); }

// Each test starts from a fresh temporary store and the default profile.
class ServerRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseRegistryKeys();
    SelectRegistryProfile("");
  }
  // Runs before m_temp is destroyed, so the keys are closed while their folder still exists.
  void TearDown() override { CloseRegistryKeys(); }

  test::CTempFolder m_temp;
};

// The last folder name decides, with or without a final slash. A known prefix and its separator
// are removed, and a bare "Crossbar" in either case counts as the default, while "Crossbar 2"
// stays whole. An empty profile and no profile are different results: the first comes from a name
// with nothing usable left, the second from a path without a folder name to read.
TEST(ServerRegistryProfile, ComesFromTheDataFolderName) {
  const struct {
    const char* folder;
    std::optional<std::string> profile;
  } cases[] = {
      {"/opt/Orun/", "Default"},
      {"/opt/Orun Crossbar/", "Default"},
      {"/opt/Orun Crossbar", "Default"},
      {"/opt/Orun-Studio2/", "Studio2"},
      {"/opt/Orun Crossbar 2/", "Crossbar 2"},
      {"/srv/Booth/", "Booth"},
      {"/home/op/.local/share/orun/crossbar/", "Default"},
      {"/srv/OrunX/", ""},
      {"/", std::nullopt},
      {"crossbar", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryProfileFromDataFolder(c.folder), c.profile) << c.folder;
}

TEST_F(ServerRegistry, DataFolderProfileSelectsItsOwnKey) {
  // The variable stays set for the rest of the process; SetUp selects the default profile again
  // for the next test.
  setenv("ORUN_DATA_DIR", (m_temp / "Orun Studio2/").c_str(), 1);
  SelectRegistryProfile(RegistryProfileFromDataFolder(CrossbarDataFolder()).value());
  EXPECT_EQ(GetRegistryProfileName(), "Studio2");
  ASSERT_TRUE(WriteFailoverLocalServerState(2));
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar\\Studio2"));
  std::uint32_t value = 0;
  EXPECT_EQ(key.QueryDword("FailoverLocalServerState", value), RegistryResult::Ok);
  EXPECT_EQ(value, 2u);
  // The chosen profile's name is also stored one level up, in the value Profile of the parent key.
  std::string stored;
  ASSERT_TRUE(key.Open(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar"));
  EXPECT_EQ(key.QueryString("Profile", stored), RegistryResult::Ok);
  EXPECT_EQ(stored, "Studio2");
}

TEST_F(ServerRegistry, RoleComesFromTheLowByteOfTheFailoverState) {
  // With nothing stored the server counts as primary, although reading the state itself gives no
  // value.
  EXPECT_TRUE(IsPrimaryServerRole());
  EXPECT_EQ(ReadFailoverLocalServerState(), std::nullopt);
  // Only the low byte counts: 0x00000103 gives state 3, and 0xFFFFFFFF gives 0xFF, the one stored
  // state here that means primary. A stored 0 is not the same as no value.
  const struct {
    std::uint32_t stored;
    std::uint8_t state;
    bool primary;
  } cases[] = {{0x000000FF, 0xFF, true}, {0xFFFFFFFF, 0xFF, true}, {0x00000103, 3, false},
               {0, 0, false},            {2, 2, false}};
  for (const auto& c : cases) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar\\Default"));
    ASSERT_TRUE(key.SetDword("FailoverLocalServerState", c.stored));
    EXPECT_EQ(ReadFailoverLocalServerState(), c.state) << c.stored;
    EXPECT_EQ(IsPrimaryServerRole(), c.primary) << c.stored;
  }
}

TEST_F(ServerRegistry, WritingTheSameStateTwiceWritesOnce) {
  ASSERT_TRUE(WriteFailoverLocalServerState(2));
  const auto first = MachineStamp();
  ASSERT_TRUE(WriteFailoverLocalServerState(2));
  EXPECT_EQ(MachineStamp(), first);
  ASSERT_TRUE(WriteFailoverLocalServerState(3));
  EXPECT_NE(MachineStamp(), first);
  EXPECT_EQ(ReadFailoverLocalServerState(), 3);
}

TEST_F(ServerRegistry, FailoverPortDefaultsAndRefusesWhatIsNoPort) {
  test::CTraceCapture trace;
  EXPECT_EQ(GetIpPortForFailover(), 1001);
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::Machine, "Software\\Pelliton\\Crossbar\\Default"));
  // 70000 does not fit a 16-bit port and would become 4464 if it were merely cut down. It gives
  // the default instead, as do 0 and a number stored as text.
  const struct {
    RegistryValue stored;
    std::uint16_t port;
  } cases[] = {{RegistryValue::Dword(1500), 1500},
               {RegistryValue::Dword(70000), 1001},
               {RegistryValue::Dword(0), 1001},
               {RegistryValue::String("1500"), 1001}};
  for (const auto& c : cases) {
    ASSERT_TRUE(key.SetValue("IpPortForFailover", c.stored));
    EXPECT_EQ(GetIpPortForFailover(), c.port);
  }
  EXPECT_NE(trace.All().find("IpPortForFailover 70000"), std::string::npos);
}

TEST_F(ServerRegistry, LocalServerAddressIsStoredAsTextAndReadAsAnAddress) {
  EXPECT_EQ(GetIpAddressForLocalServer(), 0u);
  std::string text;
  EXPECT_FALSE(ReadIpAddressForLocalServer(text));
  ASSERT_TRUE(WriteIpAddressForLocalServer("10.0.0.2"));
  ASSERT_TRUE(ReadIpAddressForLocalServer(text));
  EXPECT_EQ(text, "10.0.0.2");
  EXPECT_EQ(GetIpAddressForLocalServer(), 0x0200000Au);
  // Writing accepts 51 characters but reading refuses them, so a successful write does not promise
  // that the text can be read back.
  ASSERT_TRUE(WriteIpAddressForLocalServer(std::string(51, '1')));
  EXPECT_FALSE(ReadIpAddressForLocalServer(text));  // longer than read for use
  EXPECT_EQ(GetIpAddressForLocalServer(), 0u);
}

TEST_F(ServerRegistry, MachineWideKeyServesEverythingWhenWritable) {
  CRegistryKey user;
  ASSERT_TRUE(user.Create(RegistryRoot::User, "Software\\Pelliton\\Crossbar\\Default"));
  ASSERT_TRUE(user.SetDword("FailoverLocalServerState", 2));
  ASSERT_TRUE(user.SetDword("IpPortForFailover", 2002));
  // The user's key holds state 2, which would mean not primary. The machine-wide key has no state,
  // and that absence decides, with no fallback to the user's values.
  EXPECT_TRUE(IsPrimaryServerRole());
  EXPECT_EQ(GetIpPortForFailover(), 1001);
  ASSERT_TRUE(WriteFailoverLocalServerState(3));
  std::uint32_t value = 0;
  // The new state 3 went to the machine-wide key, so the user's value must still be 2.
  EXPECT_EQ(user.QueryDword("FailoverLocalServerState", value), RegistryResult::Ok);
  EXPECT_EQ(value, 2u);
}

}  // namespace
}  // namespace orun
