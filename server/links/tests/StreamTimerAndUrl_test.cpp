/*
 * Checks when a pull without viewers is stopped, and how a pull address is rewritten for
 * tunnelling. The timer is driven by a manual clock that jumps straight to each due time, so no
 * real time passes. The address cases are a plain table of input and result.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "server/links/CStreamTimer.h"
#include "server/links/RtspPullUrl.h"

namespace orun {
namespace {

using Step = CStreamTimer::Step;

// Started at 5000, the first check is due at 17000 and only notes that nobody watches; the second,
// at 27000, stops.
TEST(CStreamTimer, APullWithoutViewersStops22SecondsAfterPlayAndOneWhoseViewersLeftAtTheSecondEmptyCheck) {
  CManualClock clock(5000);
  CStreamTimer timer;
  timer.Start(clock.NowMs());
  EXPECT_EQ(timer.DueMs(), 5000u + 12000u);
  clock.SetMs(timer.DueMs());
  EXPECT_EQ(timer.Check(clock.NowMs(), false), Step::Again);
  EXPECT_EQ(timer.DueMs(), 5000u + 22000u);
  clock.SetMs(timer.DueMs());
  EXPECT_EQ(timer.Check(clock.NowMs(), false), Step::Stop) << "22 s after PLAY";

  timer.Start(clock.NowMs());
  // No two empty checks are adjacent here, so none stops the pull. The last one is empty, which
  // makes the check after the loop the second in a row.
  const bool readers[] = {true, false, true, false, true, true, false};
  for (const bool r : readers) {
    clock.SetMs(timer.DueMs());
    ASSERT_EQ(timer.Check(clock.NowMs(), r), Step::Again) << "a viewer between empty checks clears the flag";
  }
  clock.SetMs(timer.DueMs());
  EXPECT_EQ(timer.Check(clock.NowMs(), false), Step::Stop);
}

TEST(RtspPullLocation, TunnelsToTheHostsTunnelPortKeepingPathAndQuery) {
  const struct {
    const char* url;
    // Port 0 means no tunnel and leaves the address unchanged.
    std::uint16_t port;
    const char* location;
  } cases[] = {
      {"rtsp://10.0.0.5:554/live?x=1", 0, "rtsp://10.0.0.5:554/live?x=1"},
      {"rtsp://10.0.0.5:554/live?x=1", 8080, "rtsph://10.0.0.5:8080/live?x=1"},
      {"rtsp://cam.example/_client.3_", 8081, "rtsph://cam.example:8081/_client.3_"},
      {"rtsp://user:pw@cam:99/a", 80, "rtsph://user:pw@cam:80/a"},
      {"rtsp://user:pw@cam/a", 80, "rtsph://user:pw@cam:80/a"},
      {"rtsp://[::1]:554/a", 80, "rtsph://[::1]:80/a"},
      {"rtsp://host?q", 80, "rtsph://host:80?q"},
      {"rtsp://", 80, "rtsph://:80"},
      {"http://host/a", 80, "http://host/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtspPullLocation(c.url, c.port), c.location) << c.url;
}

}  // namespace
}  // namespace orun
