/*
 * Drives client sessions in a small test world and checks what they leave in their request sets,
 * the shared tables, the message queues, the configuration and a set of links that records its
 * calls. A typical test adds clients by index and type, takes a session through Connected() or
 * Session(), acts on it and then reads those places. The fixture installs a manual clock for the
 * process, so time moves only when a test sets or advances it; the last two tests work on the
 * session table without the fixture. Queues, change flags and recorded calls also hold the traces
 * of the setup, so tests clear them just before the step they check.
 */
#include "server/session/CClientSession.h"

#include <gtest/gtest.h>

#include "common/codec/CAudioCodec.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "common/net/CIpSocket.h"

#include <ctime>

#include <chrono>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "tests/support/TraceCapture.h"
#include "platform/Clock.h"
#include "server/session/CallNotificationRules.h"
#include "server/session/SessionMessages.h"
#include "server/session/tests/SessionTestSupport.h"

namespace orun {
namespace {

using test::CSessionWorld;
using test::DrainQueue;

// Client type bytes: panels take 10 to 49, so this is the lowest panel type.
constexpr std::uint8_t kPanelType = 10;
constexpr std::uint8_t kPortlinkType = 50;
constexpr std::uint8_t kSipType = 100;

class ClientSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessClock(&m_clock); }
  // Runs before the members are destroyed, so the process never keeps a pointer to a clock that is
  // gone.
  void TearDown() override { SetProcessClock(nullptr); }
  // Client 0 connected with its audio buffers and codec, the mixer at rateHz.
  CClientSession& AudioSession(std::uint8_t type, const char* label, int codec, std::uint32_t rateHz) {
    // Set before the buffers are allocated, because the ring size follows from the mix rate and a
    // rate such as 50000 is refused.
    m_world.configuration->System().Options().audioMixSampleRateHz = rateHz;
    m_world.AddClient(0, type, label);
    CClientSession& session = m_world.Connected(0);
    EXPECT_TRUE(session.AllocateAudioBuffers());
    EXPECT_TRUE(session.CreateAudioCodec(codec, rateHz));
    return session;
  }
  // Declared before the world, so it is built first and destroyed last.
  CManualClock m_clock{100000};
  CSessionWorld m_world;
};

TEST_F(ClientSessionTest, LabelIdsThatNameNoLabelAreIgnored) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t other = m_world.AddClient(1, kPanelType, "OTHER");
  CClientSession& session = m_world.Connected(0);
  // Both flags are lowered after connecting, so a 1 at the end could only come from the calls that
  // must be refused.
  session.TalkChanged().store(0);
  session.ListenChanged().store(0);
  // Values at the edges: negative ids, ids below the label range up to 9999, the id after the last
  // label made, and the ends of the 16-bit range. 65535 would turn into -1 if it were cut to 16
  // bits.
  const int bad[] = {-1, 0, 1, 5, 9999, other + 1, 29999, 30000, 32767, -32768, 65535};
  for (int labelId : bad) {
    for (TalkListenAction action : {kTalkOn, kTalkOff, kListenOn, kListenOff})
      EXPECT_FALSE(session.SetTalkListen(action, labelId)) << labelId;
  }
  EXPECT_FALSE(session.SetTalkListen(static_cast<TalkListenAction>(4), other)) << "unknown action from a cast";
  EXPECT_FALSE(session.SetTalkListen(static_cast<TalkListenAction>(-1), other));
  EXPECT_TRUE(session.Requests().TalkRequests().IsEmpty());
  EXPECT_TRUE(session.Requests().ListenRequests().IsEmpty());
  EXPECT_TRUE(m_world.tables->TalkStates().Row(0)->IsEmpty());
  EXPECT_EQ(session.TalkChanged().load(), 0u);
  EXPECT_EQ(session.ListenChanged().load(), 0u);
  // The same session and label succeed with a known action, so the refusals above come from the
  // arguments and not from a session that refuses everything.
  EXPECT_TRUE(session.SetTalkListen(kTalkOn, other));
}

TEST_F(ClientSessionTest, TalkOnTwiceWritesOneActivityLineAndOffUndoesIt) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t other = m_world.AddClient(1, kPanelType, "OTHER");
  CClientSession& session = m_world.Connected(0);
  test::CTraceCapture trace;
  ASSERT_TRUE(session.SetTalkListen(kTalkOn, other));
  ASSERT_TRUE(session.SetTalkListen(kTalkOn, other));
  EXPECT_EQ(trace.Count("[DESK]: Talk activated for OTHER"), 1);
  // The sets and rows count labels from 0, label ids start at kFirstLabelId.
  const auto index = static_cast<std::uint16_t>(other - kFirstLabelId);
  EXPECT_TRUE(m_world.tables->TalkStates().TestLabel(0, index));
  EXPECT_TRUE(m_world.tables->TalkStates().ChangedRows().TestBit(0));
  session.TalkChanged().store(0);
  // TalkChanges holds the difference made by the latest call. The first off takes the request from
  // 1 to 0 and leaves the bit set; the second goes from 0 to 0 and leaves the set empty.
  ASSERT_TRUE(session.SetTalkListen(kTalkOff, other));
  EXPECT_TRUE(session.Requests().TalkChanges().TestBit(index)) << "changes hold old XOR new";
  ASSERT_TRUE(session.SetTalkListen(kTalkOff, other));
  EXPECT_TRUE(session.Requests().TalkChanges().IsEmpty());
  EXPECT_EQ(trace.Count("[DESK]: Talk deactivated for OTHER"), 1);
  EXPECT_FALSE(m_world.tables->TalkStates().TestLabel(0, index));
  // Lowered before the two offs: the first raises it, and the second, which changes nothing, must
  // not take it back.
  EXPECT_EQ(session.TalkChanged().load(), 1u);
  ASSERT_TRUE(session.SetTalkListen(kListenOn, other));
  EXPECT_EQ(trace.Count("[DESK]: Listen activated for OTHER"), 1);
  EXPECT_TRUE(m_world.tables->ListenStates().TestLabel(0, index));
}

TEST_F(ClientSessionTest, RemoteLabelsGoThroughTheirLinksAndTheRemoteSets) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t telex = m_world.AddRemote(kSystemRts, 7);
  const std::int16_t delec = m_world.AddRemote(kSystemDelec, 123);  // layer 2, key 23
  ASSERT_GE(telex, kFirstLabelId);
  ASSERT_GE(delec, kFirstLabelId);
  CClientSession& session = m_world.Connected(0);
  session.TalkChanged().store(0);
  ASSERT_TRUE(session.SetTalkListen(kTalkOn, telex));
  ASSERT_TRUE(session.SetTalkListen(kListenOn, delec));
  // The recorded text reads link, client, action, label. Action 0 is kTalkOn and 2 is kListenOn;
  // the 1 further down is kTalkOff.
  EXPECT_TRUE(m_world.links.Has("telex 0 0 " + std::to_string(telex)));
  EXPECT_TRUE(m_world.links.Has("delec 0 2 " + std::to_string(delec)));
  EXPECT_EQ(session.TalkChanged().load(), 1u) << "first remote talk";
  // A remote talk is kept in RemoteTalks and stays out of the local TalkRequests. The shared state
  // rows make no such split: the Delec listen shows in the client's listen row like a local one.
  EXPECT_TRUE(session.Requests().TalkRequests().IsEmpty());
  EXPECT_TRUE(session.Requests().RemoteTalks().TestBit(static_cast<std::uint16_t>(telex - kFirstLabelId)));
  EXPECT_TRUE(m_world.tables->ListenStates().TestLabel(0, delec - kFirstLabelId));

  // The two links are released in different ways. Telex gets a talk-off for the label id, while
  // Delec gets the key's address: label number 123 gives layer 123 / 50 = 2 and key 123 % 50 = 23.
  session.DeactivateSelectors(kSelectBoth);
  EXPECT_TRUE(m_world.links.Has("telex 0 1 " + std::to_string(telex)));
  EXPECT_TRUE(m_world.links.Has("delec-listen-off 0 2 23"));
  EXPECT_TRUE(session.Requests().RemoteTalks().IsEmpty());
  EXPECT_TRUE(session.Requests().RemoteListens().IsEmpty());
  EXPECT_TRUE(m_world.tables->TalkStates().Row(0)->IsEmpty());
  EXPECT_TRUE(m_world.tables->ListenStates().Row(0)->IsEmpty());
}

TEST_F(ClientSessionTest, TelexListenReleaseFollowsTheTrunkRequestState) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t telex = m_world.AddRemote(kSystemRts, 9);
  const std::string id = std::to_string(telex);
  // The stored trunk item decides what a release does. No item: no call at all. Talk still 1: the
  // trunk is requested again for the talk, the party line is kept (2) and the item is written
  // back. Talk 0: the party line goes (3) and the item is removed, and in the busy case (state 2)
  // the busy notice is taken back with state 0. With the link down no allocation or deallocation
  // is sent, but the party line check and the removal still happen.
  struct Case {
    bool found, connected;
    std::uint8_t talk, state;
    std::vector<std::string> expected;
  } cases[] = {
      {false, true, 0, 0, {}},
      {true, true, 0, 2, {"dealloc 0 0", "busy 0 " + id + " 0", "checkpl 0 " + id + " 3", "remove 0 " + id}},
      {true, true, 1, 3, {"alloc 0 1", "checkpl 0 " + id + " 2", "set 0 " + id}},
      {true, false, 0, 3, {"checkpl 0 " + id + " 3", "remove 0 " + id}},
  };
  for (const Case& c : cases) {
    CClientSession& session = m_world.Connected(0);
    ASSERT_TRUE(session.SetTalkListen(kListenOn, telex));
    // Switching the listen on has recorded a call of its own. The comparison below is of the whole
    // list in order, so it must start empty.
    m_world.links.calls.clear();
    m_world.links.haveItem = c.found;
    m_world.links.linkConnected = c.connected;
    // Listen is 1 in each case, since the client listens until the release.
    m_world.links.item = {c.talk, 1, c.state, 0};
    session.DeactivateSelectors(kSelectListens);
    EXPECT_EQ(m_world.links.calls, c.expected);
    // The session's own state is cleared whatever the trunk item said, also when none was found.
    EXPECT_TRUE(session.Requests().RemoteListens().IsEmpty());
    EXPECT_FALSE(m_world.tables->ListenStates().TestLabel(0, telex - kFirstLabelId));
  }
}

// The cut is at 19 bytes and never inside a character. The SIP name has 25 bytes and loses its
// last 6. In the booth name 18 bytes come before the two-byte letter, which would fill bytes 19
// and 20, so the whole letter is dropped and 18 bytes are sent.
TEST_F(ClientSessionTest, DevicesAndSipClientsThatGoSendTheirNameCutTo19WholeCharacters) {
  const struct {
    std::uint8_t type;
    const char* name;
    const char* sent;  // nullptr: no trap
  } cases[] = {
      {kPortlinkType, "Four-wire 1", "Four-wire 1"},
      {kSipType, "SIP line of 25 characters", "SIP line of 25 char"},
      {kPortlinkType, "Four-wire booth 12\u00fc", "Four-wire booth 12"},  // the two bytes of \u00fc would end at 20
      {kPanelType, "DESK", nullptr},
  };
  int client = 0;
  for (const auto& c : cases) {
    m_world.AddClient(client, c.type, c.name);
    // Each case takes the next client index, so none of them meets the session or label of the
    // case before.
    CClientSession& session = m_world.Connected(client++);
    m_world.links.calls.clear();
    m_world.links.trapBytes.clear();
    session.OnDeactivated();
    if (c.sent == nullptr) {
      EXPECT_TRUE(m_world.links.trapBytes.empty()) << c.name;
      continue;
    }
    const std::string sent(c.sent);
    EXPECT_TRUE(m_world.links.Has("trap 2 " + sent)) << c.name;
    // Compares the whole 21-byte field: a name of 11 characters is followed by 10 zeros, so
    // nothing undefined leaves with the trap.
    EXPECT_EQ(m_world.links.trapBytes, sent + std::string(21 - sent.size(), '\0')) << "zeros after the name";
  }
}

TEST_F(ClientSessionTest, RestoreIsAllowedWithinTheConfiguredWindowAfterLogout) {
  m_world.AddClient(0, kPanelType, "DESK");
  tagPanelClientOptions* options = m_world.configuration->ClientOptions().Panel(0);
  // Both times are in seconds. They differ so that there is a span in which talks may still be
  // restored and listens may not.
  options->restoreTalkTimeAfterDisconnect = 5;
  options->restoreListenTimeAfterDisconnect = 2;
  CClientSession& session = m_world.Connected(0);
  EXPECT_TRUE(session.IsTalkRestoreAllowed()) << "never logged out";
  session.OnDeactivated();
  session.ResetAfterLogout();
  // Each window stays open until half a second past its configured time, as if the elapsed time
  // were rounded to whole seconds: 2 s still allows 2499 ms and refuses 2500 ms, 5 s allows 5499
  // ms and refuses 5500 ms.
  struct Case {
    std::uint64_t sinceLogoutMs;
    bool talk, listen;
  } cases[] = {{0, true, true}, {2499, true, true}, {2500, true, false}, {5499, true, false}, {5500, false, false}};
  // The manual clock has not moved since OnDeactivated, so this is still the moment of the logout.
  // Each case is set from here and not from the case before it.
  const std::uint64_t logout = m_clock.NowMs();
  for (const Case& c : cases) {
    m_clock.SetMs(logout + c.sinceLogoutMs);
    EXPECT_EQ(session.IsTalkRestoreAllowed(), c.talk) << c.sinceLogoutMs;
    EXPECT_EQ(session.IsListenRestoreAllowed(), c.listen) << c.sinceLogoutMs;
  }
  // The clock still stands 5500 ms after the logout, where both windows are closed, so only these
  // flags can allow the restore.
  options->flags6 = kAlwaysRestoreTalksOnReconnect | kAlwaysRestoreListensOnReconnect;
  EXPECT_TRUE(session.IsTalkRestoreAllowed());
  EXPECT_TRUE(session.IsListenRestoreAllowed());
  // The always-restore flags are still set, so this also shows that an anonymous label outranks
  // them.
  m_world.configuration->SetLabelFlagB(0, kAllowAnonymousLogin, true);
  EXPECT_FALSE(session.IsTalkRestoreAllowed()) << "anonymous labels never restore";
  EXPECT_FALSE(session.IsListenRestoreAllowed());
}

TEST_F(ClientSessionTest, LogoutEndsEverythingTheClientCausedInOthers) {
  m_world.AddClient(0, kPortlinkType, "RADIO");
  m_world.AddClient(1, kPanelType, "LISTENER");
  m_world.AddClient(2, kPanelType, "DIRECT");
  const std::int16_t notified = m_world.AddClient(3, kPanelType, "NOTIFIED");
  m_world.AddClient(4, kPortlinkType, "INTERFACE");
  const std::int16_t telex = m_world.AddRemote(kSystemRts, 3);
  (void)notified;
  CClientSession& talker = m_world.Connected(0);
  CClientSession& listener = m_world.Connected(1);
  CClientSession& direct = m_world.Connected(2);
  CClientSession& called = m_world.Connected(3);
  CClientSession& device = m_world.Connected(4);
  called.Version() = CSoftwareVersion(4, 3, 0, 1, SoftwarePlatform::WindowsX86);
  DrainQueue(called.Queue());
  DrainQueue(device.Queue());

  // What data processing would have derived from the talker's requests.
  constexpr int kPartyLine = kPartyLineRowBase + 2;
  // Each relation is entered at both ends, in the talker's own sets and in the table row or the
  // other session, because the checks after the logout look mainly at the far ends.
  CSessionResolutionSets& sets = talker.Resolution();
  sets.talkDestinations.SetBit(kPartyLine);
  // kPartyLine is a bit in the talker's sets but the row in Talkers and Listeners, where the bit
  // is the client index: here client 0 talks on the party line, and below clients 1 and 0 listen
  // to it.
  m_world.tables->Talkers().SetBitValue(kPartyLine, 0, true);
  m_world.tables->Listeners().SetBitValue(kPartyLine, 1, true);
  sets.listenedPartyLines.SetBit(kPartyLine);
  m_world.tables->Listeners().SetBitValue(kPartyLine, 0, true);
  sets.directTalkDestinations.SetBit(2);
  direct.Resolution().directTalkers.SetBit(0);
  sets.callNotificationTargets.SetBit(3);
  sets.interfaceActivationTargets.SetBit(4);
  device.SetInterfaceActivationRequest(talker.LabelId(), true);
  // Drops whatever the request itself queued, so the single message counted after the logout is
  // the off notice.
  DrainQueue(device.Queue());
  ASSERT_TRUE(talker.SetTalkListen(kTalkOn, telex));
  m_world.tables->SetClientVoiceActivity(0, talker.LabelId(), true);
  // Lowered as the last step of the setup, so a 1 afterwards was raised by the logout.
  listener.ListenChanged().store(0);
  direct.ResolveAudio().store(0);

  talker.OnDeactivated();
  talker.ResetAfterLogout();

  EXPECT_FALSE(m_world.tables->Talkers().TestBit(kPartyLine, 0));
  EXPECT_FALSE(m_world.tables->Listeners().TestBit(kPartyLine, 0));
  EXPECT_TRUE(m_world.tables->Listeners().TestBit(kPartyLine, 1)) << "other listeners stay";
  // The listener is on the party line the talker has left, so its listens are flagged as changed.
  // The direct partner has no listen to flag and gets its audio resolved again instead.
  EXPECT_EQ(listener.ListenChanged().load(), 1u);
  EXPECT_FALSE(direct.Resolution().directTalkers.TestBit(0));
  EXPECT_EQ(direct.ResolveAudio().load(), 1u);
  const auto toCalled = DrainQueue(called.Queue());
  ASSERT_FALSE(toCalled.empty());
  // Taken from the back of the queue because a record of the caller's label can go out ahead of
  // the notice.
  EXPECT_EQ(toCalled.back().id, session_message::kCallNotificationOff);
  EXPECT_EQ(GetLe16(toCalled.back().payload.data()), static_cast<std::uint16_t>(talker.LabelId()));
  EXPECT_FALSE(device.IsInterfaceActivationRequested());
  const auto toDevice = DrainQueue(device.Queue());
  ASSERT_EQ(toDevice.size(), 1u);
  EXPECT_EQ(toDevice[0].id, session_message::kCallNotificationOff);
  // The remote talk is ended at the link too, with action 1 (kTalkOff).
  EXPECT_TRUE(m_world.links.Has("telex 0 1 " + std::to_string(telex)));
  EXPECT_TRUE(talker.Requests().RemoteTalks().IsEmpty());
  EXPECT_TRUE(m_world.tables->TalkStates().Row(0)->IsEmpty()) << "a device keeps no rows";
  EXPECT_FALSE(m_world.tables->IsClientVoiceActive(0));
  EXPECT_FALSE(m_world.tables->LabelVoiceActivity().TestBit(static_cast<std::uint16_t>(talker.LabelId() - kFirstLabelId)));
}

// Two kinds of state part ways at a panel's logout. The talk and listen rows stay for the next
// login, while the remote requests are emptied and the Delec link is told to release its key. A
// device, as in the test before, loses its rows as well.
TEST_F(ClientSessionTest, APanelKeepsItsRowsOverLogoutForTheRestore) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t other = m_world.AddClient(1, kPanelType, "OTHER");
  const std::int16_t delec = m_world.AddRemote(kSystemDelec, 60);
  CClientSession& session = m_world.Connected(0);
  ASSERT_TRUE(session.SetTalkListen(kTalkOn, other));
  ASSERT_TRUE(session.SetTalkListen(kListenOn, delec));
  session.OnLogout();
  session.ResetAfterLogout();
  EXPECT_TRUE(m_world.tables->TalkStates().TestLabel(0, other - kFirstLabelId));
  EXPECT_TRUE(m_world.tables->ListenStates().TestLabel(0, delec - kFirstLabelId));
  EXPECT_FALSE(m_world.tables->TalkStates().IsHeld(0));
  // Label number 60 is layer 60 / 50 = 1 and key 60 % 50 = 10.
  EXPECT_TRUE(m_world.links.Has("delec-release 0 1 10"));
  EXPECT_TRUE(session.Requests().RemoteListens().IsEmpty());
  EXPECT_FALSE(session.IsActive());
  EXPECT_FALSE(m_world.tables->IsOnline(0));
}

TEST_F(ClientSessionTest, CallerIdIsCutToTheSelectorNameAndRestoredExactly) {
  const std::int16_t label = m_world.AddClient(0, kPortlinkType, "LINE 1");
  CClientSession& session = m_world.Connected(0);
  const std::string longName(60, 'N');
  // Not what shows at first: the option that prefers the number over the name is set only near the
  // end of the test.
  const std::string number = "0123456789012345678901234";  // longer than its field
  session.SetCallerId(longName, number);
  EXPECT_TRUE(session.IsCallerIdShown());
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), std::string(20, 'N'));
  const tagLabelInfo* record = m_world.configuration->GetLabelRecord(label);
  // The field holds 20 characters with the closing zero at index 20. The field after it is checked
  // as well, since the 60 characters would run into it without the cut.
  EXPECT_EQ(record->selectorName[20], u'\0');
  EXPECT_EQ(record->selectorNameListenOnly[0], u'\0') << "nothing spilled into the next field";

  session.SetCallerId("SECOND", "2");
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), std::string(20, 'N')) << "ignored while shown";
  session.ClearCallerId();
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "LINE 1");
  // A second clear has nothing to put back and must leave the name alone.
  session.ClearCallerId();
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "LINE 1");

  m_world.configuration->ClientOptions().Sip(0)->flags = kSipUsePhoneNumberAsCallerId;
  // The literal is in two parts because a hex escape swallows every hex digit after it, so the 5s
  // would become part of the escape. Byte E9 is widened to the character U+00E9, which reads back
  // as the UTF-8 bytes C3 A9.
  session.SetCallerId("NAME", "\xe9" "5551234");  // 8-bit text is widened
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "\xc3\xa9" "5551234");
  session.ClearCallerId();
}

// The option only says which text is preferred. When that text is empty the other one is shown,
// and when both are empty the label is not touched.
TEST_F(ClientSessionTest, ACallerIdWithOneTextShowsItAndOneWithNoneKeepsTheLinesName) {
  struct Case {
    const char* what;
    bool numberOption;  // SIP_USE_PHONE_NUMBER_AS_CALLER_ID
    const char* name;
    const char* number;
    const char* shown;  // the label's text while the call rings
  };
  const Case cases[] = {
      {"a telephone line's number alone", false, "", "5551234", "5551234"},
      {"a name alone, the number asked for", true, "CALLER", "", "CALLER"},
      {"neither", false, "", "", "LINE 1"},
  };
  const std::int16_t label = m_world.AddClient(0, kPortlinkType, "LINE 1");
  CClientSession& session = m_world.Connected(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_world.configuration->ClientOptions().Sip(0)->flags = c.numberOption ? kSipUsePhoneNumberAsCallerId : 0;
    session.SetCallerId(c.name, c.number);
    EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), c.shown);
    // Also runs after the case in which nothing was shown, where it must not write an empty or
    // stale name over the label.
    session.ClearCallerId();
    EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "LINE 1");
  }
}

// The anonymous login and the caller ID write the same label text, and each remembers what it
// replaced. Undone in reverse order, SPARE, guest, CALLER goes back to guest and then to SPARE.
TEST_F(ClientSessionTest, CallerIdDuringAnAnonymousLoginLeavesTheOriginalNameAtLogout) {
  const std::int16_t label = m_world.AddClient(0, kPortlinkType, "SPARE");
  CClientSession& session = m_world.Connected(0);
  ASSERT_TRUE(session.ShowAnonymousLoginName("guest"));
  session.SetCallerId("CALLER", "1");
  session.ClearCallerId();
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "guest");
  ASSERT_TRUE(session.RestoreAnonymousLoginName());
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "SPARE");
  // The other order: the call outlives the anonymous session.
  ASSERT_TRUE(session.ShowAnonymousLoginName("guest"));
  session.SetCallerId("CALLER", "1");
  ASSERT_TRUE(session.RestoreAnonymousLoginName());
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "SPARE");
  session.ClearCallerId();
  EXPECT_EQ(m_world.configuration->GetLabelText(label, 0, false), "guest") << "the caller ID puts back what it replaced";
}

TEST_F(ClientSessionTest, CallNotificationAddsATalkKeyOnlyWhileThereIsRoom) {
  m_world.AddClient(0, kPanelType, "CALLED");
  const std::int16_t caller = m_world.AddClient(1, kPanelType, "CALLER");
  m_world.configuration->ClientOptions().Panel(0)->flags6 = kAssignTalkSelectorOnCallNotification;
  tagSelectorAssignments* block = m_world.configuration->SelectorAssignments().Get(0);
  CClientSession& session = m_world.Connected(0);
  session.Version() = CSoftwareVersion(4, 1, 0, 8, SoftwarePlatform::WindowsX86);

  block->selectorCount = kMaxSelectors;  // full
  session.SendCallNotification(caller, true);
  EXPECT_EQ(block->selectorCount, kMaxSelectors);
  auto messages = DrainQueue(session.Queue());
  // The panel has not had the caller's record yet, so that goes first and the notice second;
  // otherwise the notice would name a label the panel does not know. No selector list is among
  // them, as the full block took no key.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, session_message::kLabelListUpdate);
  EXPECT_EQ(messages[0].parameter, static_cast<std::uint16_t>(caller));
  EXPECT_EQ(messages[0].payload.size(), sizeof(tagLabelInfo));
  EXPECT_EQ(messages[1].id, session_message::kCallNotificationOn);

  block->selectorCount = 3;
  // An off notice adds the key just as an on notice does. With 3 entries in use the new one lands
  // at index 3 and the count becomes 4.
  session.SendCallNotification(caller, false);
  ASSERT_EQ(block->selectorCount, 4);
  EXPECT_EQ(block->entries[3].labelId, caller);
  EXPECT_EQ(block->entries[3].type, kSelectorTalk);
  messages = DrainQueue(session.Queue());
  ASSERT_EQ(messages.size(), 2u) << "the label record went before";
  EXPECT_EQ(messages[0].id, session_message::kSelectorAssignments);
  // The message carries the header and the 4 used entries, not the whole block.
  EXPECT_EQ(messages[0].payload.size(), kSelectorHeaderBytes + 4 * kSelectorEntryBytes);
  EXPECT_EQ(messages[1].id, session_message::kCallNotificationOff);
  session.SendCallNotification(caller, true);
  EXPECT_EQ(block->selectorCount, 4) << "one key per label";

  // With a negative count the next free entry would lie in front of the array, so no key is added,
  // and the count is left as it was found.
  block->selectorCount = -7;  // damaged count
  session.SendCallNotification(caller, true);
  EXPECT_EQ(block->selectorCount, -7);
}

// The limits differ by platform, and a higher number does not always mean yes. Windows x86 takes
// the key from build 8 of 4.0.0, not with build 7. iOS takes it at 3.0.5 but not at 3.1.0-27,
// Droid at 3.4.2-9 but not at 3.4.3, and Windows x64 is refused even at 9.0.0.
TEST_F(ClientSessionTest, AutomaticTalkKeyOnlyForProgramsThatShowIt) {
  struct Case {
    CSoftwareVersion version;
    bool takes;
  } cases[] = {
      {{4, 0, 0, 7, SoftwarePlatform::WindowsX86}, false}, {{4, 0, 0, 8, SoftwarePlatform::WindowsX86}, true},
      {{3, 0, 5, 0, SoftwarePlatform::Ios}, true},         {{3, 1, 0, 27, SoftwarePlatform::Ios}, false},
      {{3, 4, 2, 9, SoftwarePlatform::Droid}, true},       {{3, 4, 3, 0, SoftwarePlatform::Droid}, false},
      {{3, 2, 0, 0, SoftwarePlatform::Linux}, true},       {{3, 1, 9, 0, SoftwarePlatform::Mac}, false},
      {{9, 0, 0, 0, SoftwarePlatform::WindowsX64}, false}, {{2, 9, 0, 0, SoftwarePlatform::Ios}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TakesAutomaticTalkSelector(c.version), c.takes) << c.version.Format();
}

// OnActivated clears the audio state only while no audio threads run. The first call comes with
// the threads started, which use the codec, address and port, so all three must survive it; the
// second comes after StopAudioThreads and starts from nothing.
TEST_F(ClientSessionTest, CallStartKeepsTheRunningAudioThreadsCodecAndAddress) {
  m_world.configuration->System().Options().audioMixSampleRateHz = 16000;
  m_world.configuration->AudioSettings().Get(0)->codec = 0;
  m_world.AddClient(0, kPortlinkType, "RADIO");
  CClientSession& session = m_world.Connected(0);
  ASSERT_TRUE(session.AllocateAudioBuffers());
  ASSERT_TRUE(session.CreateAudioCodec(0, 16000));
  CIpSocket socket;  // the path test's (never sent through here)
  ASSERT_TRUE(session.StartAudioThreads(0x0100007F, 40000, socket));
  session.OnActivated();  // the device reports "call start"
  EXPECT_NE(session.Audio().Codec(), nullptr);
  EXPECT_EQ(session.Audio().Port(), 40000);
  EXPECT_EQ(session.Audio().Address(), 0x0100007Fu);
  EXPECT_EQ(session.Audio().StateWord(), CSessionAudio::kPreparedState);

  session.StopAudioThreads();
  session.OnActivated();  // a new connection: nothing of the last one stays
  EXPECT_EQ(session.Audio().Codec(), nullptr);
  EXPECT_EQ(session.Audio().Port(), 0);
}

TEST_F(ClientSessionTest, ReceivedFramesReachTheRingOnlyWhileReceiving) {
  CClientSession& session = AudioSession(kPortlinkType, "RADIO", 0, 8000);
  // 8000 samples a second for 0.02 s at 2 bytes each make 320 bytes. The mixer runs at 8 kHz as
  // well, so the same number of bytes is expected in the ring.
  std::vector<std::uint8_t> frame(320, 0x11);  // 20 ms of PCM at 8 kHz
  session.Audio().DecodeFrame(frame.data(), frame.size());
  EXPECT_EQ(session.Audio().DecodedBytes(), 0u);
  session.Audio().SetReceiveEnabled(true);
  session.Audio().DecodeFrame(frame.data(), frame.size());
  session.Audio().DecodeSubPacket(nullptr);  // a lost frame writes nothing
  // Three frames were offered and one counts: the first came while receiving was off and the last
  // was lost.
  EXPECT_EQ(session.Audio().DecodedBytes(), 320u);
  EXPECT_EQ(session.Audio().ReceiveRing()->GetFillLevel(), 320u);
}

// A session's Opus encoder codes its listener's mix: every 20 ms frame in
// Opus's transform layer (its first byte's configuration 16-31), from the
// first, where the voice application alone starts in the hybrid layer.
TEST_F(ClientSessionTest, ASessionsOpusEncoderCodesItsListenersMixInTheTransformLayer) {
  CClientSession& session = AudioSession(kPanelType, "PANEL", 10, 48000);
  ASSERT_NE(session.Audio().Codec(), nullptr);
  CAudioCodec& codec = *session.Audio().Codec();
  test::CToneGenerator low(440, 48000, 6000), high(3100, 48000, 3000);
  // 960 samples are 20 ms at 48 kHz. Encode gets this length in samples, while the packet's length
  // is in bytes.
  std::vector<std::int16_t> frame(960), part(960);
  std::vector<std::uint8_t> packet(CAudioCodec::kMaxPayloadBytes);
  for (int i = 0; i < 10; ++i) {
    low.Fill(frame.data(), frame.size());
    high.Fill(part.data(), part.size());
    for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<std::int16_t>(frame[k] + part[k]);
    // Goes in as the room in the packet and comes back as the bytes written, so it has to be set
    // again for each frame.
    std::size_t length = packet.size();
    codec.Encode(frame.data(), frame.size(), packet.data(), length);
    ASSERT_GT(length, 0u);
    // The configuration is the top five bits of the first byte; the shift by 3 drops the stereo
    // bit and the two bits of the frame count code.
    EXPECT_GE(packet[0] >> 3, 16) << "frame " << i;
  }
}

TEST_F(ClientSessionTest, NoRingsForAClientWithoutALabel) {
  m_world.configuration->System().Options().audioMixSampleRateHz = 48000;
  EXPECT_FALSE(m_world.Session(7).AllocateAudioBuffers());
  m_world.AddClient(7, kPanelType, "DESK");
  ASSERT_TRUE(m_world.Session(7).AllocateAudioBuffers());
  // At 48 kHz one millisecond is 48 samples of 2 bytes, so 96 bytes, and the ring holds 1400 ms.
  EXPECT_EQ(m_world.Session(7).Audio().ReceiveRing()->GetUsableSize(), 1400u * 96u);
  // The client still has its label and its rings from the call before, so it is the rate alone
  // that is refused.
  m_world.configuration->System().Options().audioMixSampleRateHz = 50000;
  EXPECT_FALSE(m_world.Session(7).AllocateAudioBuffers());
}

// A SIP call placed by a talk comes up while that talk is on: its
// activation keeps the request, and the talk's release still ends it.
TEST_F(ClientSessionTest, SipActivationKeepsTheInterfaceActivationRequestUntilTheTalkEnds) {
  m_world.AddClient(0, kSipType, "SIP");
  m_world.AddClient(1, kPanelType, "DESK");
  CClientSession& session = m_world.Session(0);
  const int talker = m_world.Session(1).LabelId();
  session.ResetSessionState();
  // Made before the activation, so that OnActivated finds a request that is already standing.
  session.SetInterfaceActivationRequest(talker, true);
  session.OnActivated();
  EXPECT_TRUE(session.IsInterfaceActivationRequested());
  EXPECT_TRUE(session.Resolution().interfaceActivationRequesters.IsEmpty()) << "the requesters are reset";
  // The talker is no longer in the emptied requester set, and its release must still end the
  // request.
  session.SetInterfaceActivationRequest(talker, false);
  EXPECT_FALSE(session.IsInterfaceActivationRequested());
}

// The login reads the activation mode each time: the first OnLogin leaves the client inactive, and
// the same call on the same session activates it and puts it online once the mode is 2.
TEST_F(ClientSessionTest, SipLoginFollowsItsActivationMode) {
  m_world.AddClient(0, kSipType, "SIP");
  CClientSession& session = m_world.Session(0);
  session.ResetSessionState();
  session.OnLogin();
  EXPECT_FALSE(session.IsActive()) << "outbound activation off";
  m_world.configuration->ClientOptions().Sip(0)->outboundActivation = 2;  // on talk selector activation
  session.OnLogin();
  EXPECT_TRUE(session.IsActive());
  EXPECT_TRUE(m_world.tables->IsOnline(0));
  session.OnLogout();
  EXPECT_FALSE(session.IsActive());
  EXPECT_FALSE(m_world.tables->IsOnline(0));
}

TEST_F(ClientSessionTest, SelectorStatusGoesToEveryOnlinePanelOnly) {
  const std::int16_t sip = m_world.AddClient(0, kSipType, "SIP");
  m_world.AddClient(1, kPanelType, "PANEL A");
  m_world.AddClient(2, kPanelType, "PANEL B");
  m_world.AddClient(3, kPortlinkType, "DEVICE");
  CClientSession& source = m_world.Session(0);
  CClientSession& a = m_world.Connected(1);
  CClientSession& b = m_world.Connected(2);
  CClientSession& device = m_world.Connected(3);
  // Connected but marked offline, so panel B covers the online check, while the device, which is
  // online, covers the check of the client type.
  b.SetOnline(false);
  source.BroadcastSelectorStatus(1, 1);
  source.BroadcastReleaseRemoteTalk();
  const auto toA = DrainQueue(a.Queue());
  ASSERT_EQ(toA.size(), 2u);
  EXPECT_EQ(toA[0].id, session_message::kSelectorStatusIndication);
  ASSERT_EQ(toA[0].payload.size(), 12u);
  // Layout of the 12 bytes: label id at 0, status at 4, state at 8.
  EXPECT_EQ(GetLe16(toA[0].payload.data()), static_cast<std::uint16_t>(sip));
  EXPECT_EQ(GetLe32(toA[0].payload.data() + 4), 1u);
  EXPECT_EQ(toA[0].payload[8], 1);
  EXPECT_EQ(toA[1].id, session_message::kReleaseRemoteTalkRequest);
  // The client field is 1, the panel that receives the message, and not the source's 0. The label
  // id follows with its low byte first, then kReleaseReasonServer (3) and a zero to fill the 6
  // bytes.
  EXPECT_EQ(toA[1].payload, (std::vector<std::uint8_t>{1, 0, static_cast<std::uint8_t>(sip), static_cast<std::uint8_t>(sip >> 8), 3, 0}));
  EXPECT_TRUE(DrainQueue(b.Queue()).empty());
  EXPECT_TRUE(DrainQueue(device.Queue()).empty());
}

TEST_F(ClientSessionTest, SelectorActivationOfADeviceSwitchesItsKeys) {
  m_world.AddClient(0, kPortlinkType, "RADIO");
  const std::int16_t target = m_world.AddClient(1, kPanelType, "DESK");
  const std::int16_t partyLine = m_world.AddPartyLine();
  tagSelectorAssignments* block = m_world.configuration->SelectorAssignments().Get(0);
  // Ties the talks to the device's own voice activity, which the test switches through the tables.
  block->activationEvent = kOnVoiceActivityDetection;
  block->selectorCount = 3;
  block->entries[0] = {target, kSelectorTalk, 0, 0, 0, {}};
  // A layout entry without a label between two keys: it must be passed over without ending the
  // walk, as the key after it is expected to work.
  block->entries[1] = {kNoLabel, kLayoutRowBreak, 0, 0, 0, {}};
  block->entries[2] = {partyLine, kSelectorTalkListen, 0, 0, 0, {}};
  CClientSession& session = m_world.Connected(0);
  session.UpdateSelectorActivation();
  CTalkListenRequests& requests = session.Requests();
  // With no voice yet there is no talk, but the listen half of the talk-listen key is already on,
  // as it does not wait for voice.
  EXPECT_TRUE(requests.TalkRequests().IsEmpty());
  EXPECT_TRUE(requests.ListenRequests().TestBit(static_cast<std::uint16_t>(partyLine - kFirstLabelId)));
  m_world.tables->SetClientVoiceActivity(0, session.LabelId(), true);
  session.UpdateSelectorActivation();
  EXPECT_TRUE(requests.TalkRequests().TestBit(static_cast<std::uint16_t>(target - kFirstLabelId)));
  EXPECT_TRUE(requests.TalkRequests().TestBit(static_cast<std::uint16_t>(partyLine - kFirstLabelId)));
  m_world.tables->SetClientVoiceActivity(0, session.LabelId(), false);
  session.UpdateSelectorActivation();
  // The talks are looked at only after a second pass 500 ms later, so their state right after the
  // voice ends is left open. The listen must outlast them.
  m_clock.AdvanceMs(500);
  session.UpdateSelectorActivation();
  EXPECT_TRUE(requests.TalkRequests().IsEmpty());
  EXPECT_FALSE(requests.ListenRequests().IsEmpty());
}

TEST_F(ClientSessionTest, InterfaceActivationRequestersOfAnyLabelAreKept) {
  m_world.AddClient(0, kPortlinkType, "RADIO");
  CClientSession& session = m_world.Connected(0);
  const int highLabel = kFirstLabelId + 15000;  // label index far beyond 999
  session.SetInterfaceActivationRequest(highLabel, true);
  EXPECT_TRUE(session.IsInterfaceActivationRequested());
  // Must be ignored: if it were kept as a requester, the release of highLabel below would still
  // leave the request standing.
  session.SetInterfaceActivationRequest(42, true);  // not a label id
  session.SetInterfaceActivationRequest(highLabel, false);
  EXPECT_FALSE(session.IsInterfaceActivationRequested());
}

TEST_F(ClientSessionTest, DialStringKeepsAtMostTwentyFiveCharacters) {
  CClientSession& session = m_world.Session(0);
  session.SetDialString("12345678901234567890123456789");
  EXPECT_EQ(session.DialString(), "1234567890123456789012345");
  // A shorter string replaces the whole of the 25 characters before it, with nothing left over at
  // the end.
  session.SetDialString("*9");
  EXPECT_EQ(session.DialString(), "*9");
}

TEST_F(ClientSessionTest, SelectorVolumeGainsLandAtTheirClientOrPartyLine) {
  m_world.AddClient(0, kPanelType, "DESK");
  const std::int16_t other = m_world.AddClient(5, kPanelType, "OTHER");
  const std::int16_t partyLine = m_world.AddPartyLine();
  const std::int16_t telex = m_world.AddRemote(kSystemRts, 1);
  tagSelectorVolumeGains* gains = m_world.configuration->GetSelectorVolumeGainsRecord(0);
  gains->count = 4;
  gains->entries[0] = {other, 3};
  gains->entries[1] = {partyLine, -2};
  gains->entries[2] = {telex, 5};
  // Names no label, and the Telex label above it stands for neither a client nor a party line
  // here, so these two entries must find no slot.
  gains->entries[3] = {-1, 7};
  CClientSession& session = m_world.Session(0);
  session.LoadSelectorVolumeGains();
  EXPECT_EQ(session.SelectorGain(5), 3);
  // The slots hold the clients first and the party lines from kMaxClients on, so the first party
  // line is at kMaxClients + 0.
  EXPECT_EQ(session.SelectorGain(kMaxClients + 0), -2);
  int nonZero = 0;
  // Looks through all the slots, so a gain that landed in the wrong place is caught too: of the 4
  // entries only 2 may show.
  for (int slot = 0; slot < CClientSession::kSelectorGainSlots; ++slot) nonZero += session.SelectorGain(slot) != 0;
  EXPECT_EQ(nonZero, 2);
  gains->count = 999;  // damaged: read no further than the record
  session.LoadSelectorVolumeGains();
  EXPECT_EQ(session.SelectorGain(5), 3);
}

TEST(ClientSessionTable, MakesAThousandSessionsQuicklyAndFindsOnlyValidIndexes) {
  CSessionWorld world;
  // Thread CPU time, so a loaded machine running other tests does not count.
  const auto cpuMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
  };
  const long start = cpuMs();
  world.sessions.Create(world.environment);
  // Marked maybe_unused because the check that reads it is compiled out under the thread and
  // address sanitizers, which slow the run.
  [[maybe_unused]] const long elapsedMs = cpuMs() - start;
  for (int index : {0, 999}) EXPECT_NE(world.sessions.Find(index), nullptr);
  // Just outside the valid range of 0 to 999 on both sides, and the largest 16-bit value.
  for (int index : {-1, 1000, 65535}) EXPECT_EQ(world.sessions.Find(index), nullptr);
  EXPECT_EQ(world.sessions.Find(999)->ClientIndex(), 999);
  EXPECT_EQ(world.sessions.Find(3)->Queue().GetCapacity(), kServerSessionQueueCapacity);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // Mostly the first touch of ~65 MB of session memory.
  EXPECT_LT(elapsedMs, 2000);
#endif
  // After this a valid index gives null as well, so callers have to check the result of Find
  // whatever the index.
  world.sessions.Delete();
  EXPECT_EQ(world.sessions.Find(0), nullptr);
}

// The talk and listen rows are the panels' restore rows: a start of the
// server (a restart, a secondary's take-over with the rows its primary
// copied) keeps them; what the last run's clients did is emptied.
TEST(ClientSessionTable, AStartKeepsTheRestoreRowsAndEmptiesTheRest) {
  CSessionWorld world;
  // Filled before Create, as an earlier run would have left them. Row 2 is client 2; 5 and 6 are
  // label indexes counted from 0, whereas the 10005 below is a label id.
  world.tables->TalkStates().SetLabel(2, 5);
  world.tables->ListenStates().SetLabel(2, 6);
  ASSERT_TRUE(world.tables->SetOnline(2, true));
  world.tables->SetClientVoiceActivity(2, 10005, true);
  world.sessions.Create(world.environment);
  EXPECT_TRUE(world.tables->TalkStates().TestLabel(2, 5));
  EXPECT_TRUE(world.tables->ListenStates().TestLabel(2, 6));
  EXPECT_FALSE(world.tables->IsOnline(2));
  EXPECT_FALSE(world.tables->IsClientVoiceActive(2));
  world.sessions.Delete();
}

}  // namespace
}  // namespace orun
