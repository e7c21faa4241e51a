/*
 * Exercises the table of relay sessions, in which viewers of one stream name share a session. Open
 * and Close go in pairs: a repeated Open adds a viewer, and the session ends once it has been
 * closed as often as it was opened. The cap limits sessions, not viewers.
 */
#include "server/links/CRelaySessions.h"

#include <gtest/gtest.h>

#include <string>

#include "server/links/RtspStreamName.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

TEST(CRelaySessions, ASessionLivesFromItsFirstMediaToItsLastAndIsTracedOnce) {
  test::CTraceCapture trace;
  CRelaySessions sessions;
  const std::string name = "_client.12_?_client.3_";
  const RtspStreamName parsed = ParseRtspStreamName(name);
  ASSERT_TRUE(sessions.Open(name, parsed));
  ASSERT_TRUE(sessions.Open(name, parsed));  // a second viewer of the same name
  EXPECT_EQ(sessions.Count(), 1);
  EXPECT_EQ(trace.Count("addServerMediaSesstion ... " + name), 1);
  // The first number in the name, 12, is the requester shown in brackets; the second, 3, is the
  // client whose stream is asked for.
  EXPECT_EQ(trace.Count("[12] Requesting Media Stream from '3'"), 1);
  sessions.Close(name);
  EXPECT_EQ(trace.Count("removeServerMediaSesstion"), 0);
  sessions.Close(name);
  EXPECT_EQ(trace.Count("removeServerMediaSesstion ... " + name), 1);
  EXPECT_EQ(sessions.Count(), 0);
  sessions.Close(name);  // an unknown name is left alone
  ASSERT_TRUE(sessions.Open("client_4", ParseRtspStreamName("client_4")));
  // This form of name carries no requester, so the trace shows a dash instead.
  EXPECT_EQ(trace.Count("[-] Requesting Media Stream from '4'"), 1);
}

TEST(CRelaySessions, NamesBeyondTheCapAreRefusedUntilASessionEnds) {
  test::CTraceCapture trace;
  CRelaySessions sessions;
  auto nameOf = [](int requester) { return "_client." + std::to_string(requester) + "_?_client.1_"; };
  for (int requester = 0; requester < CRelaySessions::kMaxSessions; ++requester) {
    ASSERT_TRUE(sessions.Open(nameOf(requester), ParseRtspStreamName(nameOf(requester))));
  }
  const std::string late = "client_2";
  EXPECT_FALSE(sessions.CanOpen(late));
  EXPECT_FALSE(sessions.Open(late, ParseRtspStreamName(late)));
  EXPECT_TRUE(sessions.CanOpen(nameOf(5)));  // a live session takes more viewers
  EXPECT_TRUE(sessions.Open(nameOf(5), ParseRtspStreamName(nameOf(5))));
  // This session has one viewer, so a single Close frees its place; nameOf(5) was opened twice and
  // would need two.
  sessions.Close(nameOf(7));
  EXPECT_TRUE(sessions.Open(late, ParseRtspStreamName(late)));
  EXPECT_EQ(sessions.Count(), CRelaySessions::kMaxSessions);
}

}  // namespace
}  // namespace orun
