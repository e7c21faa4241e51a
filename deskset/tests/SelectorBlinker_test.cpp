#include "deskset/CSelectorBlinker.h"

#include <gtest/gtest.h>

#include <string>

#include "deskset/CPanelKeyView.h"
#include "deskset/tests/FakePanelHost.h"
#include "deskset/tests/PanelKeyLayout.h"

namespace orun {
namespace {

using namespace test::panel_keys;

class SelectorBlinkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view.SetupTheme(false, 100, "Modern", 100);
    m_view.CreateKeys();
    for (int s = 0; s < 3; ++s) {
      m_view.SetPictureAndParts(kFirstSelectorKey + s, 0, 1);
      m_view.ActivateKey(kFirstSelectorKey + s);
    }
    m_blinker.Start();
  }

  // Moves the clock by stepMs and ticks, count times; one character per
  // tick: '#' lit, '.' dark.
  std::string Run(int selector, int count, int stepMs = CSelectorBlinker::kTickMs) {
    std::string phases;
    for (int i = 0; i < count; ++i) {
      m_clock.AdvanceMs(static_cast<std::uint64_t>(stepMs));
      m_blinker.Tick();
      phases += m_view.Key(kFirstSelectorKey + selector).BlinkPhase() ? '#' : '.';
    }
    return phases;
  }

  test::CFakePanelHost m_host;
  CPanelKeyView m_view{m_host};
  CManualClock m_clock;
  CSelectorBlinker m_blinker{m_view, m_clock};
};

TEST_F(SelectorBlinkerTest, PhasesOfTheThreePatternsOnTheFiftyMillisecondTick) {
  struct Case {
    const char* what;
    BlinkTiming timing;
    int ticks;
    std::string phases;
  } const cases[] = {
      // Each tick moves the key on by 50 ms; the tick that reaches the period restarts it lit.
      {"call notification 250/250", kCallNotificationBlink, 20, "####.....#####.....#"},
      {"status 0 is the same", *SelectorStatusBlink(0), 10, "####.....#"},
      {"status 1: 150 on, 1850 off", *SelectorStatusBlink(1), 42,
       "##" + std::string(37, '.') + "###"},
      {"status 2: 500/500", *SelectorStatusBlink(2), 21, "#########..........##"},
  };
  for (const Case& c : cases) {
    m_blinker.Blink(1, c.timing);
    EXPECT_EQ(Run(1, c.ticks), c.phases) << c.what;
  }
  EXPECT_EQ(SelectorStatusBlink(3), std::nullopt);
}

TEST_F(SelectorBlinkerTest, LateTicksFollowTheClockAndStopBlinkDarkensTheKey) {
  m_blinker.Blink(0, kCallNotificationBlink);
  m_blinker.Blink(2, *SelectorStatusBlink(2));
  // A busy thread ticks every 125 ms: the key still changes every 250 ms of clock time.
  EXPECT_EQ(Run(0, 8, 125), "#..##..#");
  EXPECT_FALSE(m_view.Key(kFirstSelectorKey + 1).IsBlinking()) << "other keys untouched";

  m_blinker.StopBlink(0);
  EXPECT_EQ(Run(0, 3), "...");
  EXPECT_TRUE(m_view.Key(kFirstSelectorKey + 2).IsBlinking());

  m_blinker.Blink(-1, kCallNotificationBlink);  // no such selector: nothing
  m_blinker.Blink(CPanelKeyView::kSelectors, kCallNotificationBlink);

  // A restart after hours away: one step, the phase restarted lit.
  m_blinker.Blink(0, kCallNotificationBlink);
  m_clock.AdvanceMs(3 * 3600 * 1000);
  m_blinker.Start();
  EXPECT_EQ(Run(0, 5), "####.");
}

}  // namespace
}  // namespace orun
