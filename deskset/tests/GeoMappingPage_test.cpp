/*
 * Checks a login page for the geo mapping service, first as text and then as a file opened in a
 * browser. BuildGeoMappingPage is tested alone for its exact bytes, its escaping and its size
 * limit. The fixture then puts a script named xdg-open first on PATH, so that Activate starts the
 * script, which leaves a record and a copy of the page to compare. Deletion runs on fake timers
 * that a test advances by hand, while the script is a real process whose exit is seen only when
 * the main context runs.
 */
#include "deskset/CGeoMappingPage.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "deskset/tests/FakeUiTimers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// 10.20.30.40: the record's lowest byte is the first number.
constexpr std::uint32_t kServerAddress = 0x281E140Au;

GeoMappingLogin Login(std::string user = "operator", std::string password = "s3cret") {
  return GeoMappingLogin{kServerAddress, 8088, std::move(user), std::move(password)};
}

// Gives an empty string when the file can't be opened, so a missing file fails a comparison with a
// page instead of stopping the test.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat looks at the name itself, so a link counts as existing even if its target is gone.
  return lstat(path.c_str(), &info) == 0;
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  // The mask drops the file type and keeps the permission bits. A missing file gives 0, which
  // matches neither 0600 nor 0700.
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Returns the text after the first before, up to the next after. The answer for a missing start
// contains angle brackets, so the random test's search for such characters fails on it too. If
// only the end is missing, substr stops at the end of the page.
std::string Between(const std::string& page, const std::string& before, const std::string& after) {
  const std::size_t start = page.find(before);
  if (start == std::string::npos) return "<missing>";
  const std::size_t end = page.find(after, start + before.size());
  return page.substr(start + before.size(), end - start - before.size());
}

TEST(GeoMappingPageText, MatchesTheGoldenPage) {
  const std::optional<std::string> page = BuildGeoMappingPage(Login());
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, ReadAll(std::string(ORUN_DESKSET_TEST_DIR) + "/golden/GeoMappingPage.html"));
  // Every line ends in CRLF; no bare LF anywhere.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < page->size(); ++i) {
    if ((*page)[i] != '\n') continue;
    ++lines;
    // The test for i > 0 comes first, since i - 1 would wrap around at the first byte.
    EXPECT_TRUE(i > 0 && (*page)[i - 1] == '\r') << "at " << i;
  }
  EXPECT_EQ(lines, 14u);
}

TEST(GeoMappingPageText, EscapesAndConvertsNameAndPassword) {
  struct Case {
    const char* given;
    const char* written;
  };
  // The same text goes in as name and password, so both fields must convert alike. In the euro row
  // the literal is split because a hex escape would otherwise take the digit 1 as part of itself.
  const Case cases[] = {
      {"plain", "plain"},
      {"a\"b", "a&quot;b"},
      {"\"><script>alert(1)</script>", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"x&y'z", "x&amp;y&#39;z"},
      {"M\xC3\xBCller", "M\xFCller"},      // U+00FC fits ISO-8859-1
      {"\xE2\x82\xAC" "1", "?1"},          // U+20AC does not
      {"\xFF", "?"},                       // not UTF-8 at all
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> page = BuildGeoMappingPage(Login(c.given, c.given));
    ASSERT_TRUE(page) << c.given;
    EXPECT_EQ(Between(*page, "name=\"user\" value=\"", "\">"), c.written) << c.given;
    EXPECT_EQ(Between(*page, "name=\"pass\" value=\"", "\">"), c.written) << c.given;
  }
}

TEST(GeoMappingPageText, APageOver1023BytesIsNotMadeAndRandomTextStaysInsideItsValue) {
  const std::size_t fixed = BuildGeoMappingPage(Login("", ""))->size();
  // The bytes left for name and password once the empty page is counted. Exactly this many plain
  // letters must fit, and one more must not.
  const std::size_t room = kMaxGeoMappingPageBytes - fixed;
  EXPECT_TRUE(BuildGeoMappingPage(Login(std::string(room, 'a'), "")));
  EXPECT_FALSE(BuildGeoMappingPage(Login(std::string(room + 1, 'a'), "")));
  // Shows that the limit counts the escaped text. If room were 800, 160 quotes would become 960
  // bytes, although the raw text is well within the limit.
  EXPECT_FALSE(BuildGeoMappingPage(Login("", std::string(room / 5, '"'))));  // grows sixfold when escaped

  // A new seed each run; the failure messages print it so that a failing run can be repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // At most 23 bytes of any value, including zero and broken UTF-8. Written as &quot; they would
    // grow to 138.
    for (int k = static_cast<int>(random() % 24); k > 0; --k) text += static_cast<char>(random() % 256);
    const std::optional<std::string> page = BuildGeoMappingPage(Login(text, text));
    ASSERT_TRUE(page) << "SEED=" << seed;
    // The end marker includes the line end, so an unescaped quote and bracket inside the value
    // stay in the extract, where the next check finds them.
    const std::string value = Between(*page, "name=\"user\" value=\"", "\">\r\n");
    ASSERT_EQ(value.find_first_of("\"<>"), std::string::npos) << "SEED=" << seed;
  }
}

// The page service with xdg-open replaced on PATH by a script.
class GeoMappingPageTest : public ::testing::Test {
 protected:
  // The folder member already exists here, so its paths can be used. The bin folder goes in front
  // of the old PATH, so the script is found before a real xdg-open, while the script itself still
  // finds stat, cp and mv.
  GeoMappingPageTest() {
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    mkdir((folder / "runtime").c_str(), 0700);
    mkdir((folder / "bin").c_str(), 0700);
    setenv("ORUN_TEST_RECORD", (folder / "record").c_str(), 1);
    setenv("ORUN_TEST_COPY", (folder / "copy.html").c_str(), 1);
    const char* path = std::getenv("PATH");
    m_savedPath = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (folder / "bin:" + m_savedPath).c_str(), 1);
  }
  ~GeoMappingPageTest() override {
    // Browsers still running are reaped (by the main context) before the next test.
    RunMainContextUntil([] {
      siginfo_t info{};
      // WNOWAIT only looks at a finished child and leaves it to be collected by the main context,
      // which would otherwise miss its exit status. The wait ends with ECHILD, when no children
      // are left.
      return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
    });
    setenv("PATH", m_savedPath.c_str(), 1);
  }

  // The browser: records its argument and the page's mode, and copies the
  // page whole (renamed into place, so the copy never shows half-written).
  void InstallOpener(int exitCode) {
    const std::string script = folder / "bin/xdg-open";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is started.
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s %s\\n' \"$1\" \"$(stat -c %a \"$1\")\" >> \"$ORUN_TEST_RECORD\"\n"
                             "cp \"$1\" \"$ORUN_TEST_COPY.part\" && mv \"$ORUN_TEST_COPY.part\" \"$ORUN_TEST_COPY\"\n"
                             "exit "
                          << exitCode << "\n";
    chmod(script.c_str(), 0700);
  }

  // Runs the default main context (where the opener is reaped) until done.
  static bool RunMainContextUntil(const std::function<bool()>& done) {
    return test::WaitFor([&] {
      // Handles all events that are ready without blocking, then lets the condition be tested
      // again.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      return done();
    });
  }

  test::CTempFolder folder;
  test::CAllTracesOn tracesOn;
  test::CTraceCapture traces;
  test::CFakeUiTimers timers;
  // The pages get this through a callback that reads it by reference, so a test can change it
  // between two presses.
  GeoMappingLogin login = Login();

 private:
  std::string m_savedPath;
};

TEST_F(GeoMappingPageTest, OpensAPrivatePageInTheBrowserAndDeletesIt10sLater) {
  InstallOpener(0);
  CGeoMappingPage page(timers, [&] { return login; });
  page.Activate();
  const std::string path = page.PagePath();
  ASSERT_FALSE(path.empty());
  // The script writes its record before it renames the copy into place, so once the copy exists
  // the record can be read as well.
  ASSERT_TRUE(RunMainContextUntil([&] { return Exists(folder / "copy.html"); }));

  EXPECT_EQ(ReadAll(folder / "record"), path + " 600\n");
  EXPECT_EQ(ReadAll(folder / "copy.html"), *BuildGeoMappingPage(login));
  EXPECT_EQ(path, page.Folder() + "/__GeoMapping__.html");
  // rfind with position 0 tests for a prefix; the rest of the folder's name is left open.
  EXPECT_EQ(page.Folder().rfind(folder / "runtime/orun-geomapping-", 0), 0u) << page.Folder();
  EXPECT_EQ(ModeOf(page.Folder()), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(traces.Count("Open browser failed"), 0);

  // Stops one millisecond before the deadline, so the next step of 1 pins the deletion to the
  // exact time.
  timers.Advance(CGeoMappingPage::kDeleteDelayMs - 1);
  EXPECT_TRUE(Exists(path));
  timers.Advance(1);
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(page.PagePath().empty());
  EXPECT_EQ(timers.Running(), 0);
}

TEST_F(GeoMappingPageTest, ASecondPressRewritesThePageAndStartsThe10sAgain) {
  InstallOpener(0);
  CGeoMappingPage page(timers, [&] { return login; });
  page.Activate();
  const std::string path = page.PagePath();
  timers.Advance(6000);
  login.password = "changed";
  page.Activate();
  EXPECT_EQ(page.PagePath(), path);
  EXPECT_EQ(ReadAll(path), *BuildGeoMappingPage(login));
  // The second press came at 6000 ms, so with a delay of 10 s the page must last until 16000 ms.
  // It is still there at 15999, which it would not be if the first deadline at 10000 had stayed in
  // force.
  timers.Advance(CGeoMappingPage::kDeleteDelayMs - 1);
  EXPECT_TRUE(Exists(path));
  timers.Advance(1);
  EXPECT_FALSE(Exists(path));
}

TEST_F(GeoMappingPageTest, AFailingOrMissingBrowserIsTraced) {
  InstallOpener(3);
  {
    CGeoMappingPage page(timers, [&] { return login; });
    page.Activate();
    // The exit code arrives only when the main context reaps the script, so this has to wait for
    // it.
    EXPECT_TRUE(RunMainContextUntil([&] { return traces.Count("Open browser failed: 3") == 1; })) << traces.All();
  }
  std::remove((folder / "bin/xdg-open").c_str());
  // PATH now holds nothing but the emptied bin folder, so that an xdg-open installed on the
  // machine can't be found. The destructor puts the old value back.
  setenv("PATH", (folder / "bin").c_str(), 1);
  CGeoMappingPage page(timers, [&] { return login; });
  page.Activate();
  // No waiting here: a browser that can't be started is traced before Activate returns.
  EXPECT_EQ(traces.Count("CDesksetDlg::ActivateGeoMapping: Open browser failed: 2"), 1) << traces.All();  // ENOENT
}

TEST_F(GeoMappingPageTest, AnOversizedPageIsNotWrittenAndTheFolderGoesWithTheObject) {
  InstallOpener(0);
  std::string folderPath;
  {
    CGeoMappingPage page(timers, [&] { return login; });
    page.Activate();
    folderPath = page.Folder();
    ASSERT_TRUE(Exists(page.PagePath()));
    // The name alone is as long as the largest page, so the page around it must pass the limit.
    login.userName = std::string(kMaxGeoMappingPageBytes, 'x');
    page.Activate();
    EXPECT_EQ(traces.Count("the page would pass 1023 bytes; not written"), 1);
    // The earlier page keeps its own deadline.
    EXPECT_TRUE(Exists(page.PagePath()));
    // Lets the script finish its copy first, because the page's folder is removed at the end of
    // this block.
    RunMainContextUntil([&] { return Exists(folder / "copy.html"); });
  }
  EXPECT_FALSE(Exists(folderPath));
}

}  // namespace
}  // namespace orun
