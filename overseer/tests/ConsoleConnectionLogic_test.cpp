// The console's connection settings window model on a recording view and
// the real profile: the port's notations and refusals, the local address
// written back, the server written and resolved, the closing warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overseer/CConsoleConnectionLogic.h"
#include "overseer/CConsoleSettings.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Keeps the last value of each field the logic sets and collects the messages, so a test can check
// what the window would show without having one.
struct CRecordingView final : IConsoleConnectionView {
  void SetLocalAddresses(const std::vector<std::string>& list, int chosen) override {
    addresses = list;
    selected = chosen;
  }
  void DisableLocalAddresses() override { disabled = true; }
  void SetServerFields(std::string_view address, std::string_view portText, bool enabled) override {
    server = address;
    port = portText;
    serverEnabled = enabled;
  }
  void SetDomainCheck(bool checked) override { domain = checked; }
  void ShowError(std::string_view text, std::string_view caption) override {
    messages.push_back(std::string(caption) + ": " + std::string(text));
  }
  // Warnings go into the same list as errors, as "caption: text". The tests therefore check the
  // wording and the number of messages, not which kind was shown.
  void ShowWarning(std::string_view text, std::string_view caption) override { ShowError(text, caption); }
  void FocusPort() override { ++portFocused; }

  std::vector<std::string> addresses, messages;
  // -1 is no selection, which differs from index 0, the choice the first test expects.
  int selected = -1, portFocused = 0;
  bool disabled = false, serverEnabled = false, domain = false;
  std::string server, port;
};

TEST(ConsoleConnectionLogic, FieldsAreWrittenAsTheyChangeAndBadPortsAreRefused) {
  test::CTempFolder folder;
  CConsoleSettings settings("Connection");
  (void)settings.SetClientIPAddress("203.0.113.99");  // not this computer's
  CRecordingView view;
  // The last argument is false: the server did not come from the command line, so its fields can
  // be edited.
  CConsoleConnectionLogic logic(view, settings, false);
  logic.Open();
  ASSERT_FALSE(view.addresses.empty());
  // The stored address is not in the list of local ones, so the first entry is chosen and written
  // back to the profile.
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(settings.GetClientIPAddress(), view.addresses[0]);
  EXPECT_EQ(view.port, "1000");
  EXPECT_TRUE(view.serverEnabled);

  // The notation decides the base: 0x3e8 is 3 x 256 + 14 x 16 + 8 = 1000, and the leading zero
  // makes 070 octal, 7 x 8 = 56. The order of the rows matters, because each refused one must
  // leave the 56 stored before it.
  const struct {
    const char* text;
    std::uint32_t stored;  // the port afterwards
    bool refused;
  } ports[] = {
      {"0x3e8", 1000, false}, {"1200", 1200, false}, {"070", 56, false}, {"0", 56, true},
      {"70000", 56, true},    {"12ab", 56, true},    {"", 56, true},     {"-5", 56, true},
  };
  for (const auto& row : ports) {
    SCOPED_TRACE(row.text);
    // Reset for each row, so the counts below belong to this one edit: a refusal shows one message
    // and puts the focus on the port once.
    view.messages.clear();
    view.portFocused = 0;
    EXPECT_EQ(logic.OnPortEdited(row.text), !row.refused) << "a refused port keeps the window open";
    EXPECT_EQ(settings.GetDataIpPort(), row.stored);
    EXPECT_EQ(view.messages.size(), row.refused ? 1u : 0u);
    EXPECT_EQ(view.portFocused, row.refused ? 1 : 0);
  }

  view.messages.clear();
  logic.OnServerEdited("127.0.0.1");
  EXPECT_EQ(settings.GetServerIPAddress(), "127.0.0.1");
  EXPECT_TRUE(view.messages.empty());
  logic.OnDomainClicked(true);
  EXPECT_TRUE(settings.GetUseDomainAuthentication());
  logic.OnDestroy();
  // Closing with a server address stored gives no warning.
  EXPECT_TRUE(view.messages.empty());

  logic.OnServerEdited("host.invalid");  // a name that never resolves
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Overseer ERROR: Host Name could not be resolved!"}));
  view.messages.clear();
  (void)settings.SetServerIPAddress("");
  // The address was emptied in the profile, not through the logic, so the warning depends on what
  // is stored at closing time.
  logic.OnDestroy();
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Overseer ERROR: IP address not assigned!"}));
}

TEST(ConsoleConnectionLogic, AServerFromTheCommandLineIsLeftAlone) {
  test::CTempFolder folder;
  CConsoleSettings settings("Given");
  (void)settings.SetServerIPAddress("10.0.0.2");
  CRecordingView view;
  // With true the server counts as given on the command line. The fields still show it but are
  // disabled, and edits that arrive anyway must change neither the address nor the port.
  CConsoleConnectionLogic logic(view, settings, true);
  logic.Open();
  EXPECT_FALSE(view.serverEnabled);
  EXPECT_EQ(view.server, "10.0.0.2");
  logic.OnServerEdited("10.0.0.3");
  logic.OnPortEdited("2000");
  EXPECT_EQ(settings.GetServerIPAddress(), "10.0.0.2");
  EXPECT_EQ(settings.GetDataIpPort(), 1000u);
}

}  // namespace
}  // namespace orun
