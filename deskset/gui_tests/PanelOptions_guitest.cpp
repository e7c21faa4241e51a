// The options dialog of the real panel against a real Crossbar, under the
// virtual display: Deskset's own parts (the program's session, windows and
// dialog runners) run in this process, logged in as alice to a crossbar
// started for the test. The panel never shows its options key (6), so the
// test posts that key's command (32859) to the panel window. Clicks with
// xdotool on "Hide selector legends" and on Close, where the dialog shows
// them, send the client options (2004) once: crossbar's trace shows them,
// the legends go from alice's key to bob (panel report). Opened again, a
// click on "Hide disabled selectors" and Escape (xdotool) send them once
// more. The configuration crossbar saves as it stops holds both options
// for alice.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "deskset/COptionsLogic.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/DesksetProgram.h"
#include "deskset/PanelReport.h"
#include "deskset/gui_tests/XdoTool.h"
#include "deskset/wx/CDesksetDlg.h"
#include "deskset/wx/CDesksetParts.h"
#include "deskset/wx/COptionsDlg.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "platform/File.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr int kWaitMs = 20000;
constexpr int kBobsKey = 25;
// A selector's legend lines 1 ("L") and 2 ("T") in the report's legend bits.
constexpr unsigned kSelectorLegends = 0x6;
constexpr const char* kOptionsReceived = "[Alice]: Received CONFIGURATION_DATA_CLIENT_OPTIONS";

std::string Text(const std::string& path) { return ReadWholeFile(path).value_or(""); }

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whether a TCP connection to the port on 127.0.0.1 is accepted.
bool Accepts(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return accepted;
}

// The text of a UTF-16LE file with its byte-order mark; other than ASCII as '?'.
std::string Utf16Text(const std::string& path) {
  const std::string bytes = Text(path);
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
  return text;
}

// The panel report's line of key k; empty when it lists none.
std::string ReportLine(const std::string& report, int k) {
  std::istringstream lines(Text(report));
  const std::string head = std::to_string(k) + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, head.size(), head) == 0) return line;
  }
  return {};
}

// A report line's legend bits; nullopt for no line.
std::optional<unsigned> LegendBits(const std::string& line) {
  unsigned bits = 0;
  if (std::sscanf(line.c_str(), "%*d %*d %*d %*d %*d %*u %x", &bits) != 1) return std::nullopt;
  return bits;
}

// The shown top-level window of type T, or null.
template <typename T>
T* ShownWindow() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<T*>(window); found && found->IsShownOnScreen()) return found;
  }
  return nullptr;
}

// A real click in the middle of a control, where the screen shows it.
void ClickControl(wxWindow& control) {
  const wxRect r = control.GetScreenRect();
  test::Click(r.x + r.width / 2, r.y + r.height / 2);
}

// A real click on a check box of the shown options dialog; false when none is shown.
bool Tick(int check) {
  COptionsDlg* dialog = ShownWindow<COptionsDlg>();
  if (dialog) ClickControl(*dialog->Check(check));
  return dialog != nullptr;
}

// Whether the shown options dialog shows the check box ticked.
bool Ticked(int check) {
  const COptionsDlg* dialog = ShownWindow<COptionsDlg>();
  return dialog && dialog->Check(check)->GetValue();
}

// The value of key in the file's section that logs name in, as written.
std::string SavedValue(const std::string& file, const std::string& name, const std::string& key) {
  const std::size_t login = file.find("\"" + name + "\"");
  if (login == std::string::npos) return {};
  const std::size_t begin = file.rfind('[', login);
  const std::size_t end = file.find('[', login);
  const std::size_t at = file.find(key, begin);
  if (begin == std::string::npos || at == std::string::npos || at > end) return {};
  const std::size_t equals = file.find('=', at);
  const std::size_t lineEnd = file.find_first_of("\r\n", at);
  if (equals == std::string::npos || equals > lineEnd) return {};
  const std::size_t first = file.find_first_not_of(' ', equals + 1);
  return file.substr(first, lineEnd - first);
}

class PanelOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ORUN_CROSSBAR");
    ASSERT_NE(program, nullptr) << "ORUN_CROSSBAR names the crossbar program";
    port = test::FreeTcpPort();
    const std::string data = folder / "crossbar";
    ASSERT_TRUE(CreateFolders(data));
    const std::string config = "[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n"
                               "IP_PORT_FOR_PRIMARY_SERVER_DATA = " + std::to_string(port) + "\n"
                               "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = " + std::to_string(test::FreeUdpPort()) + "\n" +
                               test::QuietCrossbarPortLines() +
                               R"([alice]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Alice"
LOGIN_NAME = "alice"
LOGIN_PASSWORD = "a"
SELECTOR_TALK = bob
[bob]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Bob"
LOGIN_NAME = "bob"
LOGIN_PASSWORD = "b"
SELECTOR_TALK = alice
[EOF]
)";
    ASSERT_TRUE(WriteFileAtomic(data + "/SystemConfiguration.txt", config));
    // Information lines of the client handlers (trace category 7).
    ASSERT_TRUE(WriteFileAtomic(data + "/DebugFilter.bin", std::string("\x01\x00\x00\x00\xff\xff\x07\x5c", 8)));
    crossbarLog = folder / "crossbar.txt";
    crossbar.Start({program},
                   {{"ORUN_HEADLESS", "1"}, {"ORUN_DEBUG_OUTPUT", "1"}, {"ORUN_DATA_DIR", data},
                    {"ORUN_SYSTEM_DIR", folder / "crossbar-system"}, {"ORUN_USER_DIR", folder / "crossbar-user"}},
                   crossbarLog);
    ASSERT_TRUE(test::WaitFor([&] { return Accepts(port); }, kWaitMs)) << crossbar.LogTail();

    // Deskset's folders, and no sound server: the panel runs without audio.
    report = folder / "panel-report.txt";
    const std::string runtime = folder / "run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"XDG_DATA_HOME", folder / "xdg"},
                                      {"XDG_CONFIG_HOME", folder / "config"},
                                      {"XDG_RUNTIME_DIR", runtime},
                                      {"PULSE_SERVER", "unix:" + (folder / "no-sound-server")},
                                      {kPanelReportVariable, report}}) {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }

  void TearDown() override { unsetenv(kPanelReportVariable); }

  test::CTempFolder folder;
  test::CDaemonProcess crossbar;
  std::uint16_t port = 0;
  std::string crossbarLog, report;
};

TEST_F(PanelOptions, EachOptionsDialogSendsTheClientOptionsOnceHoweverItEndsAndCrossbarKeepsThem) {
  std::string error;
  ASSERT_TRUE(StartDesksetProgram({"deskset", "/ip_address", "127.0.0.1", "/ip_port", std::to_string(port),
                                   "/login_name", "alice", "/login_password", "a"},
                                  std::nullopt, error))
      << error;
  auto parts = std::make_unique<CDesksetParts>();
  CWxDesksetWindows& windows = parts->Windows();

  // Each step waits on the loop (the dialog's own, while it is open) for
  // what the one before it brought about.
  enum class Step { Login, Panel, Dialog, Tick, Ticked, Closed, Done } step = Step::Login;
  const char* const stepNames[] = {"login dialog", "panel with bob's legends", "options dialog", "options dialog",
                                   "the tick", "the options at crossbar", "done"};
  // Two rounds: "Hide selector legends" and a click on Close, then "Hide
  // disabled selectors" and Escape; each round's click stays and is sent
  // once as its dialog ends, however it ends.
  struct Round {
    int check;
    bool escape;
  };
  const Round rounds[] = {{OptionsControlId::kHideSelectorLegends, false},
                          {OptionsControlId::kHideDisabledSelectors, true}};
  int round = 0;
  CDesksetDlg* shownPanel = nullptr;
  std::string before, after;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (std::chrono::steady_clock::now() > deadline) {
      watch.Stop();
      windows.RequestStop();
      return;
    }
    switch (step) {
      case Step::Login:
        if (const std::string login = test::FindWindow("^Orun Login$"); !login.empty()) {
          test::Shell("xdotool windowfocus --sync " + login + " key Return");
          step = Step::Panel;
        }
        break;
      case Step::Panel:
        before = ReportLine(report, kBobsKey);
        if (CDesksetDlg* panel = ShownWindow<CDesksetDlg>();
            panel && (LegendBits(before).value_or(0) & kSelectorLegends) != 0) {
          shownPanel = panel;
          panel->PostCommand(panel::kOptions, 0);
          step = Step::Dialog;
        }
        break;
      case Step::Dialog:
        // Clicked at the next tick, once the window manager has placed it.
        if (ShownWindow<COptionsDlg>()) step = Step::Tick;
        break;
      case Step::Tick:
        if (Tick(rounds[round].check)) step = Step::Ticked;
        break;
      case Step::Ticked:
        if (Ticked(rounds[round].check)) {
          if (rounds[round].escape) {
            test::Shell("xdotool key Escape");
          } else {
            ClickControl(*ShownWindow<COptionsDlg>()->FindWindow(OptionsControlId::kClose));
          }
          step = Step::Closed;
        }
        break;
      case Step::Closed:
        if (round == 0) after = ReportLine(report, kBobsKey);
        if (!ShownWindow<COptionsDlg>() && Count(Text(crossbarLog), kOptionsReceived) > round &&
            (round > 0 || (LegendBits(after).value_or(kSelectorLegends) & kSelectorLegends) == 0)) {
          if (++round < static_cast<int>(std::size(rounds))) {
            shownPanel->PostCommand(panel::kOptions, 0);
            step = Step::Dialog;
          } else {
            step = Step::Done;
            watch.Stop();
            windows.RequestStop();
          }
        }
        break;
      case Step::Done: break;
    }
  });
  watch.Start(100);
  RunDesksetLoop(windows);
  watch.Stop();
  parts.reset();  // logs out
  EndDesksetProgram();

  ASSERT_EQ(step, Step::Done) << "waited in vain for the " << stepNames[static_cast<int>(step)] << " (round "
                              << round + 1 << ")\nreport:\n"
                              << Text(report) << "\ncrossbar:\n"
                              << crossbar.LogTail() << "\nwindows:\n"
                              << test::WindowTitles();
  EXPECT_NE(before.find("Bob"), std::string::npos) << before;
  EXPECT_NE(after.find("Bob"), std::string::npos) << "the key stays, without its legends: " << after;
  crossbar.Stop();  // saves what changed
  EXPECT_EQ(Count(Text(crossbarLog), kOptionsReceived), 2) << "once for each dialog";
  const std::string saved = Utf16Text(folder / "crossbar/SystemConfiguration.txt");
  EXPECT_EQ(SavedValue(saved, "alice", "HIDE_SELECTOR_LEGENDS"), "ON") << saved;
  EXPECT_EQ(SavedValue(saved, "alice", "HIDE_DISABLED_SELECTORS"), "ON") << saved;
  EXPECT_NE(SavedValue(saved, "bob", "HIDE_SELECTOR_LEGENDS"), "ON") << saved;
}

}  // namespace
}  // namespace orun
