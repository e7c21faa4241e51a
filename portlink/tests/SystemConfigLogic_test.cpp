// Portlink's network settings without the toolkit, over a recording window
// and the real registry in a private folder, with the computer's addresses
// given through the cards' address source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/PortText.h"
#include "common/net/NetworkCards.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/CSystemConfigLogic.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;

// Stands in for the settings window. Addresses, selection and server fields hold what the last
// call set, while warnings and portFocused add up until a test resets them. Warnings are kept as
// "title: text", so one comparison covers both.
class CRecordingView final : public ISystemConfigView {
 public:
  void SetLocalAddresses(const Strings& list, int chosen) override {
    addresses = list;
    selected = chosen;
  }
  void SetServerFields(std::string_view address, std::string_view shownPort) override {
    server = address;
    port = shownPort;
  }
  void ShowWarning(std::string_view text, std::string_view title) override {
    warnings.push_back(std::string(title) + ": " + std::string(text));
  }
  void FocusPort() override { ++portFocused; }
  int portFocused = 0;
  Strings addresses;
  // Neither an index nor the -1 expected for an empty list, so a logic that sets no list at all
  // fails the check.
  int selected = -2;
  std::string server, port;
  Strings warnings;
};

// Success with an empty list, which differs from a failed query; the second argument is left
// untouched.
bool NoCards(std::vector<InterfaceAddress>* addresses, int*) {
  addresses->clear();
  return true;
}
bool TwoCards(std::vector<InterfaceAddress>* addresses, int*) {
  *addresses = {{0x0A000005, false}, {0x7F000001, true}};
  return true;
}

class SystemConfig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetupRegistryProfile("")); }
  // The address source is set through a free function and would outlast the fixture. It is cleared
  // before the query, so that the query does not use a test's cards.
  void TearDown() override {
    SetInterfaceAddressSource(nullptr);
    QueryNetworkCardIpAddresses();
  }
  CDeviceRegistry Profile() { return CDeviceRegistry(CDeviceRegistry::kProfileKey); }

  test::CTempFolder m_temp;
  // Must stay declared before m_logic, which is constructed with a reference to it and is
  // destroyed first.
  CRecordingView m_view;
  CSystemConfigLogic m_logic{m_view};
};

TEST_F(SystemConfig, TheLocalAddressListFromTheCards) {
  struct Case {
    const char* what;
    InterfaceAddressSource source;
    std::string stored;
    int selected;
    // What the profile holds after Open, whether or not Open changed it.
    std::string written;
  };
  const Case cases[] = {
      {"no addresses: the list is disabled", NoCards, "10.0.0.5", -1, "10.0.0.5"},
      {"the stored address is selected", TwoCards, "127.0.0.1", 1, "127.0.0.1"},
      {"a stale address is replaced by the first", TwoCards, "192.168.9.9", 0, "10.0.0.5"},
      {"none stored: the first is written", TwoCards, "", 0, "10.0.0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetInterfaceAddressSource(c.source);
    ASSERT_TRUE(Profile().SetClientIPAddress(c.stored));
    m_logic.Open();
    EXPECT_EQ(m_view.selected, c.selected);
    EXPECT_EQ(m_view.addresses.empty(), c.selected < 0);
    EXPECT_EQ(Profile().GetClientIPAddress(), c.written);
  }
  // A choice reaches the profile at once, without OnDestroy.
  m_logic.OnLocalAddressChosen("127.0.0.1");
  EXPECT_EQ(Profile().GetClientIPAddress(), "127.0.0.1");
}

TEST_F(SystemConfig, ThePortInCNotationAndWhatIsRefused) {
  struct Case {
    const char* text;
    // The port in the profile after the edit. A refused text leaves the previous one, so the order
    // of the rows matters: the refusals expect the 1200 accepted just before them.
    std::uint32_t stored;
    bool refused;
  };
  const Case cases[] = {
      {"0x3E8", 1000, false}, {"010", 8, false},     {"1200", 1200, false}, {"70000", 1200, true},
      {"port", 1200, true},   {"", 1200, true},      {"0", 1200, true},     {"-5", 1200, true},
      {"12ab", 1200, true},   {"65535", 65535, false},
  };
  m_logic.Open();
  EXPECT_EQ(m_view.port, "1000");  // the default, shown in decimal
  // 0x3E8 is 768 + 224 + 8 = 1000, and the leading zero makes 010 octal, hence 8. 65535 is the
  // highest port accepted; 70000 lies above it, and 0 is refused as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m_view.warnings.clear();
    m_view.portFocused = 0;
    EXPECT_EQ(m_logic.OnPortEdited(c.text), !c.refused) << "a refused port keeps the window open";
    EXPECT_EQ(m_view.portFocused, c.refused ? 1 : 0);
    EXPECT_EQ(Profile().GetDataIpPort(), c.stored);
    EXPECT_EQ(m_view.warnings, c.refused ? Strings{std::string("Portlink ERROR: ") + kPortRefusedText} : Strings{});
    if (c.refused) {
      EXPECT_EQ(m_view.port, std::to_string(c.stored));  // the stored port shown again
    }
  }
}

TEST_F(SystemConfig, TheServerIsKeptEvenUnresolvedAndClosingSaysWhatIsMissing) {
  SetInterfaceAddressSource(NoCards);
  m_logic.Open();
  // Neither address is set, yet only the missing server is reported: one warning per closing.
  m_logic.OnDestroy();
  EXPECT_EQ(m_view.warnings, Strings{"Portlink ERROR: Crossbar IP address not assigned!"});

  m_view.warnings.clear();
  // The name has 20 + 40 = 60 characters and is stored although it does not resolve, cut to its
  // first 49.
  m_logic.OnServerEdited("no-such-host.invalid" + std::string(40, 'x'));
  EXPECT_EQ(m_view.warnings, Strings{"Portlink ERROR: Host Name could not be resolved!"});
  EXPECT_EQ(Profile().GetServerIPAddress().size(), 49u);
  m_view.warnings.clear();
  m_logic.OnDestroy();  // a server, but no local address
  EXPECT_EQ(m_view.warnings, Strings{"Portlink ERROR: Portlink IP address invalid!"});

  m_view.warnings.clear();
  m_logic.OnServerEdited("127.0.0.1");
  m_logic.OnLocalAddressChosen("127.0.0.1");
  m_logic.OnDestroy();
  EXPECT_TRUE(m_view.warnings.empty());
  EXPECT_EQ(Profile().GetServerIPAddress(), "127.0.0.1");
}

}  // namespace
}  // namespace orun
