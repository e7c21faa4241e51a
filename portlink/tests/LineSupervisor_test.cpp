// A telephone device's line as Crossbar hears of it: each course of line
// states gives its messages in order, with the caller's number once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/net/CMessageFifo.h"
#include "portlink/CLineSupervisor.h"
#include "portlink/tests/QueuedMessages.h"
#include "portlink/tests/ScriptedLine.h"

namespace orun {
namespace {

// In the expected messages the index appears low byte first: 0x0105 becomes 0501, and the status
// number follows it.
constexpr std::uint16_t kIndex = 0x0105;
const std::string kCallerId = "1014:3535353531323334";  // "55551234"
const std::string kStatus0 = "1013:05010000";
const std::string kStatus1 = "1013:05010100";
const std::string kStatus2 = "1013:05010200";
const std::string kStatus3 = "1013:05010300";
const std::string kClear = "1015:";
// The index stands in the third and fourth bytes here, unlike in the status messages, which begin
// with it.
const std::string kRelease = "1009:ffff05010100";

TEST(LineSupervisor, EachCourseOfTheLineGivesItsMessagesInOrder) {
  const struct {
    const char* course;
    // Pairs of previous and current line state, in the order in which the line reports them.
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    const char* callerId;
    bool automatic;
    // The messages of the whole course in one list. A change can give several or none: the second
    // course already ends with the release at {3, 4}, and the hang-up {4, 0} that follows in the
    // first course adds nothing to it.
    std::vector<std::string> messages;
    // Numbers of checks that report a connection and an end; a line that rings and stops
    // unanswered gives 0 for both.
    int connectedChecks;
    int endedChecks;
  } cases[] = {
      // The number is shown while the line rings; from the answer on the
      // label has the line's name, whether a check saw the ringing or not.
      {"rings with a number, answered from the intercom, hung up",
       {{0, 1}, {1, 3}, {3, 4}, {4, 0}},
       "55551234",
       false,
       {kCallerId, kStatus0, kClear, kStatus1, kStatus2, kStatus3, kRelease},
       1,
       1},
      {"rings with a number and is answered before the next check",
       {{0, 3}, {3, 4}},
       "55551234",
       false,
       {kCallerId, kClear, kStatus2, kStatus3, kRelease},
       1,
       1},
      {"answers by itself a call with a number",
       {{0, 3}, {3, 4}},
       "55551234",
       true,
       {kCallerId, kClear, kStatus2, kStatus3, kRelease},
       1,
       1},
      {"rings with a number and stops unanswered",
       {{0, 1}, {1, 0}},
       "55551234",
       false,
       {kCallerId, kStatus0, kClear, kStatus1},
       0,
       0},
      {"rings without a number and stops", {{0, 1}, {1, 0}}, "", false, {kStatus0, kStatus1}, 0, 0},
      {"answers by itself", {{0, 3}, {3, 4}, {4, 0}}, "", true, {kStatus2, kStatus3, kRelease}, 1, 1},
      {"an outgoing call from off-hook to connected and back",
       {{0, 2}, {2, 3}, {3, 4}},
       "",
       false,
       {kStatus2, kStatus3, kRelease},
       1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.course);
    // Line, queue and supervisor are made anew for each course, so a caller's number or line state
    // cannot carry over from the one before.
    test::CScriptedLine line;
    for (const auto& [previous, current] : c.changes) line.Push(previous, current);
    line.callerId = c.callerId;
    line.automatic = c.automatic;
    CMessageFifo queue{50};
    queue.Enable();
    CLineSupervisor supervisor;
    int connected = 0;
    int ended = 0;
    // There is one check more than there are changes. A course of four changes gets five checks,
    // and the fifth must report no change.
    for (std::size_t i = 0; i <= c.changes.size(); ++i) {
      const CLineSupervisor::Change change = supervisor.Check(line, queue, kIndex);
      EXPECT_EQ(change.changed, i < c.changes.size());
      // The flags add up as 0 or 1, so a connection reported twice would give 2 and fail.
      connected += change.connected;
      ended += change.ended;
    }
    // The queue is emptied after the extra check, so a message wrongly repeated by that check
    // would show here as well.
    EXPECT_EQ(test::DrainQueuedMessages(queue), c.messages);
    EXPECT_EQ(connected, c.connectedChecks);
    EXPECT_EQ(ended, c.endedChecks);
  }
}

}  // namespace
}  // namespace orun
