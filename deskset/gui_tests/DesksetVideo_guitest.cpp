// The real deskset (ORUN_DESKSET) under the virtual display, logged in to a
// scripted Crossbar that declares two video sources (clients of type 150)
// online on listen selectors and gives orun-rtsp-source's ports. One run
// logs in once per streaming method: between them the server drops the
// link, so the panel, its video and the method's one instance go, and the
// panel logs in again by itself with the next method.
// - A press on each listen key (found in the panel report, clicked with
//   xdotool) plays both sources at once, each in its colour in a frame of
//   its own (photographed into the test output); the source's SETUP lines
//   show the method's transport, its STREAM lines the sources' indexes.
// - The geo key writes a private page that xdg-open (a recording script on
//   PATH) is given, and the page is gone 10 s later.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "deskset/gui_tests/ScriptedCrossbar.h"
#include "deskset/gui_tests/VideoTestSupport.h"
#include "deskset/gui_tests/XdoTool.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"
#include "tools/rtspsource/SourceStream.h"

namespace orun {
namespace {

using test::Click;
using test::FindWindow;
using test::Shell;
using test::WindowRect;
using test::WindowTitles;

constexpr int kOwnClient = 4;
constexpr int kSources[] = {7, 8};
constexpr int kGeoMappingKey = 16;
constexpr int kGeoMappingButton = 5;
constexpr int kWaitMs = 20000;

// A key of the panel report: its index, client rectangle and first legend.
struct ReportedKey {
  int index = -1;
  wxRect rect;
  std::string legend;
};

std::vector<ReportedKey> ReadReport(const std::string& path) {
  std::vector<ReportedKey> keys;
  std::istringstream lines(test::ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    ReportedKey key;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %d", &key.index, &left, &top, &right, &bottom) != 5) continue;
    key.rect = wxRect(wxPoint(left, top), wxPoint(right - 1, bottom - 1));
    const std::size_t quote = line.find('"');
    if (quote != std::string::npos) key.legend = line.substr(quote + 1);
    keys.push_back(key);
  }
  return keys;
}

class DesksetVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(source.Start(kOwnClient, folder / "rtsp-source.log"));
    const std::string bin = folder / "bin";
    runtime = folder / "run";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // The browser stand-in records what it was given, the modes, and a copy.
    const std::string script = bin + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "echo \"$1\" >>'" << folder / "xdg-open.txt"
                          << "'\n"
                          << "stat -c %a \"$1\" \"$(dirname \"$1\")\" >>'" << folder / "xdg-open.txt"
                          << "'\n"
                          << "cp \"$1\" '" << folder / "page.html"
                          << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    report = folder / "panel-report.txt";
    const char* path = std::getenv("PATH");
    environment = {
        {"XDG_DATA_HOME", folder / "data"}, {"XDG_CONFIG_HOME", folder / "config"},
        {"XDG_RUNTIME_DIR", runtime},       {"ORUN_SYSTEM_DIR", folder / "system"},
        {"ORUN_USER_DIR", folder / "user"}, {"ORUN_TEST_PANEL_REPORT", report},
        {"ORUN_DEBUG_OUTPUT", "1"},         {"PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
  }

  test::ScriptedCrossbarSetup Setup(std::uint8_t method) const {
    test::ScriptedCrossbarSetup setup;
    setup.ownClient = kOwnClient;
    setup.rtspPort = source.rtspPort;
    setup.httpPort = source.httpPort;
    setup.streamingMethod = method;
    setup.geoMappingAddress = 0x0100007F;  // 127.0.0.1, lowest byte first
    setup.geoMappingPort = 8099;
    setup.panelButtons = 1u << kGeoMappingButton;
    setup.selectors = {{kSources[0], 150, 10001, "Camera 7"}, {kSources[1], 150, 10002, "Camera 8"}};
    return setup;
  }

  void StartDeskset() {
    const char* deskset = std::getenv("ORUN_DESKSET");
    ASSERT_NE(deskset, nullptr) << "ORUN_DESKSET names the deskset program";
    desksetLog = folder / "deskset.log";
    deskset_.Start({deskset, "/ip_address", "127.0.0.1", "/ip_port", std::to_string(crossbar.Port()), "/login_name",
                    "alice", "/login_password", "a"},
                   environment, desksetLog);
    std::string login;
    ASSERT_TRUE(test::WaitFor([&] { return !(login = FindWindow("^Orun Login$")).empty(); }, kWaitMs))
        << deskset_.LogTail();
    Shell("xdotool windowfocus --sync " + login + " key Return");
  }

  // Waits until the panel shows both video sources' keys.
  void AwaitPanelKeys() {
    const bool laidOut = test::WaitFor(
        [&] {
          const std::vector<ReportedKey> keys = ReadReport(report);
          int found = 0;
          for (const ReportedKey& key : keys) found += key.legend.find("Camera") != std::string::npos;
          return found == 2 && !FindWindow("^Orun Deskset$").empty();
        },
        kWaitMs);
    ASSERT_TRUE(laidOut) << test::ReadFile(report) << deskset_.LogTail();
  }

  // Clicks the middle of the panel's key whose legend holds text (or whose
  // index is index), where the latest report lays it out.
  void ClickKey(const std::string& text, int index = -1) {
    const wxRect panel = WindowRect(FindWindow("^Orun Deskset$"));
    for (const ReportedKey& key : ReadReport(report)) {
      if ((index >= 0 && key.index == index) || (index < 0 && key.legend.find(text) != std::string::npos)) {
        Click(panel.x + key.rect.x + key.rect.width / 2, panel.y + key.rect.y + key.rect.height / 2);
        return;
      }
    }
    ADD_FAILURE() << "no key " << text << index << " in the panel report:\n" << test::ReadFile(report);
  }

  test::CTempFolder folder;
  test::CTestRtspSource source;
  test::CScriptedCrossbar crossbar;
  test::CDaemonProcess deskset_;
  std::string runtime, report, desksetLog;
  std::vector<std::pair<std::string, std::string>> environment;
};

TEST_F(DesksetVideo, AListenPlaysEachVideoSourceForEachStreamingMethodAndTheGeoKeyOpensAPrivatePage) {
  struct Case {
    std::uint8_t method;
    const char* transport;
    const char* trace;
    const char* name;
  };
  const Case cases[] = {{1, "UDP", "RTSP with RTP Over UDP", "udp"},
                        {3, "TCP interleaved", "RTSP with RTP Over RTSP on port", "tcp"},
                        {2, "HTTP tunnel", "RTSP and RTP Over HTTP on port", "http"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool first = &c == cases;
    crossbar.ServeLogin(Setup(c.method));
    if (first) {
      ASSERT_NO_FATAL_FAILURE(StartDeskset());
    }
    ASSERT_TRUE(crossbar.WaitLoggedIn(kWaitMs)) << crossbar.Failure() << deskset_.LogTail();
    ASSERT_NO_FATAL_FAILURE(AwaitPanelKeys());

    std::chrono::steady_clock::time_point geoPress;
    if (first) {
      ClickKey({}, kGeoMappingKey);
      geoPress = std::chrono::steady_clock::now();
    }

    const int setupsBefore = test::CountLines(source.Output(), c.transport);
    // Each frame opens over the panel: it is moved aside before the next press.
    std::string frames[2];
    for (int i = 0; i < 2; ++i) {
      ClickKey("Camera " + std::to_string(kSources[i]));
      ASSERT_TRUE(test::WaitFor(
          [&] { return !(frames[i] = FindWindow("^Video " + std::to_string(kSources[i]) + "$")).empty(); }, kWaitMs))
          << WindowTitles() << test::ReadFile(report) << deskset_.LogTail();
      Shell("xdotool windowmove --sync " + frames[i] + " " + std::to_string(20 + 380 * i) + " 600");
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(test::WaitFor(
          [&] {
            const wxRect frame = WindowRect(frames[i]);
            return test::ShowsColour(frame, SourceColourRgb(kSources[i]));
          },
          kWaitMs))
          << "source " << kSources[i] << "\n"
          << source.process.LogTail() << deskset_.LogTail();
    }
    test::SaveGuiImage(test::GrabScreen(wxRect(0, 0, 1280, 1024)), "deskset-video-" + std::string(c.name) + ".png");
    EXPECT_EQ(test::CountLines(source.Output(), c.transport) - setupsBefore, 2) << source.Output();
    EXPECT_EQ(test::CountLines(source.Output(), "SETUP rtsp://127.0.0.1:"), 2 * (&c - cases + 1)) << source.Output();
    EXPECT_NE(test::ReadFile(desksetLog).find(std::string("Streaming Method: ") + c.trace), std::string::npos)
        << deskset_.LogTail();

    if (first) {
      // The page was handed over while it existed, private, and goes 10 s after the press.
      ASSERT_TRUE(test::WaitFor([&] { return !test::ReadFile(folder / "xdg-open.txt").empty(); }, kWaitMs));
      std::istringstream recorded(test::ReadFile(folder / "xdg-open.txt"));
      std::string page, pageMode, folderMode;
      recorded >> page >> pageMode >> folderMode;
      EXPECT_EQ(page.rfind(runtime + "/", 0), 0u) << page;
      EXPECT_NE(page.find("/__GeoMapping__.html"), std::string::npos) << page;
      EXPECT_EQ(pageMode, "600");
      EXPECT_EQ(folderMode, "700");
      const std::string copy = test::ReadFile(folder / "page.html");
      EXPECT_NE(copy.find("http://127.0.0.1:8099/geomapping/Login"), std::string::npos) << copy;
      EXPECT_NE(copy.find("name=\"user\" value=\"alice\""), std::string::npos) << copy;
      struct stat info {};
      ASSERT_TRUE(test::WaitFor([&] { return stat(page.c_str(), &info) != 0; }, kWaitMs));
      const auto lived = std::chrono::steady_clock::now() - geoPress;
      EXPECT_GE(lived, std::chrono::milliseconds(9500));
    }
    // A lost server: the panel goes, and its frames with it; the report goes
    // too, so the next round waits for the new panel's.
    crossbar.Drop();
    ASSERT_TRUE(test::WaitFor([] { return FindWindow("^(Orun Deskset|Video [78])$").empty(); }, kWaitMs))
        << WindowTitles();
    std::remove(report.c_str());
  }
  // Each source was asked for once per method, by this client.
  for (const int n : kSources) {
    EXPECT_EQ(test::CountLines(source.Output(), "STREAM _client." + std::to_string(n) + "_"), 3) << source.Output();
  }
  EXPECT_EQ(test::CountLines(source.Output(), "/_client." + std::to_string(kOwnClient) + "_/stream="), 6)
      << source.Output();
  // Every frame that went ended its stream as a camera expects: a TEARDOWN.
  EXPECT_TRUE(test::WaitFor([&] { return test::CountLines(source.Output(), "TEARDOWN ") == 6; }))
      << source.Output();
  deskset_.Stop();
}

}  // namespace
}  // namespace orun
