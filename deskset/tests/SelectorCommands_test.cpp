/*
 * Tables of cases drive CSelectorCommands over the panel that FillPanelTables sets up. OnCommand
 * and Dial are judged by what reaches the recording host, as requests and latches, and by their
 * return value; MenuFor is judged by the entries it returns. The host keeps adding to its lists,
 * so the tests clear them between steps.
 */
#include "deskset/CSelectorCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "deskset/tests/SelectorCommandsFixture.h"

namespace orun {
namespace {

using test::QueuedRequest;

class SelectorCommandsTest : public ::testing::Test {
 protected:
  // The commands object is constructed while the tables are still empty and they are filled only
  // here, so it has to read them when a command arrives, not when it is built.
  void SetUp() override { test::FillPanelTables(m_tables); }

  CClientConfigurationData m_tables;
  test::CRecordingCommandHost m_host;
  CSelectorCommands m_commands{m_tables, m_host};
};

// Payloads are 16-bit values, low byte first. Selector 0 carries label 10010, which is 0x271A and
// so goes out as 1A 27; a step of -1 goes out as FF FF. Command 32898 works both ways: the last
// value is 1 for a label whose login is enabled and 0 for selector 2, whose label is flagged
// disabled. Disconnect has no payload and carries the label in the message parameter.
TEST_F(SelectorCommandsTest, EachCommandQueuesItsRequestByteForByte) {
  struct Case {
    const char* what;
    int command;
    int selector;
    std::vector<QueuedRequest> expected;
  } const cases[] = {
      {"volume up from the menu", 32891, 0, {{5006, 0, {0x1A, 0x27, 0x01, 0x00}}}},
      {"volume up from key 21", 32906, 1, {{5006, 0, {0x1B, 0x27, 0x01, 0x00}}}},
      {"volume down from the menu", 32892, 0, {{5006, 0, {0x1A, 0x27, 0xFF, 0xFF}}}},
      {"volume down from key 22", 32907, 3, {{5006, 0, {0x1D, 0x27, 0xFF, 0xFF}}}},
      {"volume reset: every label, step -1", 32909, -1, {{5006, 0, {0xFF, 0xFF, 0xFF, 0xFF}}}},
      {"disable an enabled login", 32898, 0, {{1008, 0, {0x1A, 0x27, 0x01, 0x00}}}},
      {"enable a disabled login", 32898, 2, {{1008, 0, {0x1C, 0x27, 0x00, 0x00}}}},
      {"release remote talk: client 7, own label, reason 1", 32894, 0,
       {{1009, 0, {0x07, 0x00, 0x13, 0x27, 0x01, 0x00}}}},
      {"disconnect: the label as parameter", 32910, 1, {{1020, 10011, {}}}},
      {"disconnect a client of another system", 32910, 4, {{1020, 10014, {}}}},
      {"release remote talk on a party line", 32894, 3, {}},
      {"release remote talk on another system's client", 32894, 4, {}},
      {"a layout entry has no label", 32891, 7, {}},
      {"no context selector", 32898, -1, {}},
      {"a selector past the block", 32910, 1100, {}},
  };
  for (const Case& c : cases) {
    m_host.requests.clear();
    // True means that the command id belongs to this class, not that anything was sent: the cases
    // with an empty expected list return true as well.
    EXPECT_TRUE(m_commands.OnCommand(c.command, c.selector)) << c.what;
    EXPECT_EQ(m_host.requests, c.expected) << c.what;
  }
  m_host.requests.clear();
  // False leaves the id to another handler, and nothing may be queued or latched on the way.
  EXPECT_FALSE(m_commands.OnCommand(32779, 0)) << "a selector key's own command";
  EXPECT_FALSE(m_commands.OnCommand(32900, 0)) << "the dial comes through Dial";
  EXPECT_TRUE(m_host.requests.empty());
  EXPECT_TRUE(m_host.latches.empty());
}

TEST_F(SelectorCommandsTest, DialSendsTheDigitsInAHundredAndTwoBytesAndLatchesTheKey) {
  ASSERT_TRUE(m_commands.Dial(0, "12*#"));
  ASSERT_EQ(m_host.requests.size(), 1u);
  const QueuedRequest& dial = m_host.requests[0];
  EXPECT_EQ(dial.id, 1012);
  EXPECT_EQ(dial.parameter, 0);
  // Two bytes of label and 50 two-byte characters make 102. Each digit takes its code and a zero
  // byte, and the rest of the field stays zero.
  std::vector<std::uint8_t> expected(102, 0);
  const std::uint8_t head[] = {0x1A, 0x27, '1', 0, '2', 0, '*', 0, '#', 0};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(dial.payload, expected);
  EXPECT_EQ(m_host.latches, (std::vector<std::pair<int, std::uint32_t>>{{0, 3}}));

  // Never more than 49 digits: the field ends with a zero.
  m_host.requests.clear();
  // Of 60 digits 49 are kept: the last one, index 48, starts at byte 98, and bytes 100 and 101
  // hold the closing zero. Selector 4 has label 10014, or 0x271E, hence the first byte 1E.
  ASSERT_TRUE(m_commands.Dial(4, std::string(60, '9')));
  const std::vector<std::uint8_t>& long_ = m_host.requests.at(0).payload;
  EXPECT_EQ(long_[0], 0x1E);
  EXPECT_EQ(long_[2 + 48 * 2], '9');
  EXPECT_EQ(long_[2 + 49 * 2], 0);
  EXPECT_EQ(long_[3 + 49 * 2], 0);

  // Nothing to dial, or nobody to dial: nothing sent, no key latched.
  m_host.requests.clear();
  m_host.latches.clear();
  EXPECT_FALSE(m_commands.Dial(0, ""));
  // Selector 7 is a layout entry whose label id is -1, so there is nobody to call.
  EXPECT_FALSE(m_commands.Dial(7, "123"));
  EXPECT_TRUE(m_host.requests.empty());
  EXPECT_TRUE(m_host.latches.empty());
}

TEST(SelectorMenu, EntriesFollowTheLabelsOriginTypeTheAdministratorRightAndTheKey) {
  struct Case {
    const char* what;
    int selector;
    bool administrator;
    bool keyDisabled;
    // Login disabled follows the label even when the login entry is not offered: without the
    // administrator right, selector 2 gives false, true and the text still says "Enable".
    SelectorMenuEntries expected;  // login, login disabled, release, dial, disconnect
    const char* loginText;
  } const cases[] = {
      {"SIP line: dial pad and disconnect", 0, true, false, {true, false, true, true, true}, "Disable Client Login"},
      {"SIP device: disconnect only", 1, true, false, {true, false, true, false, true}, "Disable Client Login"},
      {"disabled login offers the enable", 2, true, false, {true, true, true, false, false}, "Enable Client Login"},
      {"no administrator right", 2, false, false, {false, true, true, false, false}, "Enable Client Login"},
      {"a disabled key releases nothing", 0, true, true, {true, false, false, true, true}, "Disable Client Login"},
      {"party line: nothing", 3, true, false, {}, "Disable Client Login"},
      {"client of the trunked system: dial and disconnect", 4, true, false, {false, false, false, true, true},
       "Disable Client Login"},
      {"client of another maker's system: nothing", 5, true, false, {}, "Disable Client Login"},
      {"not a client on the trunked system: nothing", 6, true, false, {}, "Disable Client Login"},
      {"layout entry: nothing", 7, true, false, {}, "Disable Client Login"},
  };
  for (const Case& c : cases) {
    // Fresh tables for each case, because the administrator right is written while they are
    // filled.
    CClientConfigurationData tables;
    test::FillPanelTables(tables, c.administrator);
    test::CRecordingCommandHost host;
    const SelectorMenuEntries menu = CSelectorCommands(tables, host).MenuFor(c.selector, c.keyDisabled);
    EXPECT_EQ(menu, c.expected) << c.what;
    EXPECT_STREQ(menu.ClientLoginText(), c.loginText) << c.what;
  }
}

}  // namespace
}  // namespace orun
