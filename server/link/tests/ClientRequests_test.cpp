// Requests of a logged-in panel, each driven straight into its handler: the
// disconnect, release-remote-talk, device-status and dial-sequence requests,
// the filtered label list, file and sound downloads, party-line additions,
// and what the idle pass sends for each change flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/DataFile.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientTypes.h"
#include "common/records/LabelRecord.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "server/config/CClientChangeFlags.h"
#include "server/session/CClientSession.h"
#include "server/link/tests/HandlerOnThisThread.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::QueuedMessage;
using ClientRequests = test::ClientHandlerFixture;

// Feeds single requests to one logged-in panel's handler and checks the queues, sessions and
// configuration they leave behind. Everything happens on the test's own thread, so a result is
// there as soon as the call returns and nothing has to be waited for. A test sets up its clients
// before LogIn, because the login already sends part of the configuration. Most tests run a table
// of rows in order against one world, and some rows build on what earlier ones left. Changes
// marked by a flag are sent only when the test calls OnIdle.
constexpr std::uint8_t kSipPhoneType = 102;
constexpr std::uint8_t kSipTrunkType = 101;

// The queue's counterpart to comparing payloads: one equality on the ids checks that the right
// messages were sent, in order, with none too many.
std::vector<std::uint16_t> IdsOf(const std::vector<QueuedMessage>& messages) {
  std::vector<std::uint16_t> ids;
  for (const auto& m : messages) ids.push_back(m.id);
  return ids;
}

// A wrong size is reported but does not stop the test, since a function that returns a value
// cannot use ASSERT. The copy takes the smaller of the two sizes, so a short payload leaves zeros
// at the end and a long one is cut.
template <typename Payload>
Payload PayloadOf(const QueuedMessage& message) {
  Payload payload{};
  EXPECT_EQ(message.payload.size(), sizeof payload);
  std::memcpy(&payload, message.payload.data(), std::min(sizeof payload, message.payload.size()));
  return payload;
}

// Copies whole UTF-16 units, two bytes each, and at most as many as the field holds; the rest
// stays zero. "12#" copies 6 bytes, and a text that fills the field leaves no terminator.
DialSequencePayload DialRequest(std::int16_t label, const std::u16string& digits) {
  DialSequencePayload request{};
  request.destinationLabelId = static_cast<std::uint16_t>(label);
  std::memcpy(request.digits, digits.data(), std::min(digits.size(), std::size(request.digits)) * 2);
  return request;
}

// Which sessions a disconnect request ends, and which remote calls it drops.
TEST_F(ClientRequests, DisconnectEndsActiveSipClientsAndDropsRemoteRtsCalls) {
  // Two SIP phones with the same type differ only in their link: client 5 is connected, client 6
  // just has a session. This separates the test for an active session from the test for the client
  // type.
  const std::int16_t sipActive = world.AddClient(5, kSipPhoneType, "sip5");
  const std::int16_t sipIdle = world.AddClient(6, kSipPhoneType, "sip6");
  const std::int16_t panel = world.AddClient(7, test::kPanelType, "desk7");
  const std::int16_t rtsClient = world.AddRemote(kSystemRts, 4);
  const std::int16_t rtsPartyLine = world.configuration->AllocateLabel(kSystemRts, 0, kKindPartyLine, 2);
  world.Connected(5);
  world.Session(6);
  world.Connected(7);
  LogIn();
  // One request per row, with the one session it may end and the one dial request it may cause.
  struct Row {
    const char* name;
    std::int16_t label;
    bool requesterIsPanel;
    int endedClient;         // -1: no session is asked to end
    const char* telexDial;   // nullptr: no dial request
  };
  // Dropping a call is a dial request with nothing between the quotes; the dial-sequence test
  // below expects the same form with its digits there.
  const std::string rtsDrop = "3 " + std::to_string(rtsClient) + " \"\"";
  // The request to end a session stays set: the one row that sets it comes last.
  const Row rows[] = {
      {"SIP client without a link", sipIdle, true, -1, nullptr},
      {"panel client", panel, true, -1, nullptr},
      {"RTS client: the call is dropped", rtsClient, true, -1, rtsDrop.c_str()},
      {"RTS party line", rtsPartyLine, true, -1, nullptr},
      {"no such label", 29999, true, -1, nullptr},
      {"label word 0xFFFF", -1, true, -1, nullptr},
      {"a requester that is no panel", sipActive, false, -1, nullptr},
      {"active SIP client", sipActive, true, 5, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    services.dials.clear();
    // The requester's own type is set anew for each row. One row makes it a Portlink to show that
    // only panels may disconnect others, and the row after it needs the panel type back.
    world.configuration->SetClientType(world.configuration->ResolveLabelId(kPanel),
                                       row.requesterIsPanel ? test::kPanelType : test::kPortlinkType);
    // The label travels in the message parameter, which is 16 bits without a sign: the label -1 in
    // the table arrives as 0xFFFF.
    ReceiveEmpty(MessageId::DISCONNECT_REQUEST, static_cast<std::uint16_t>(row.label));
    // All three sessions are checked in every row, so ending the wrong one is caught. With
    // endedClient -1 no index matches and none may be asked to end.
    for (int client : {5, 6, 7}) {
      EXPECT_EQ(world.Session(client).IsDisconnectRequested(), client == row.endedClient) << "client " << client;
    }
    // Compares the whole list, so a second dial request fails as surely as a missing one.
    EXPECT_EQ(services.dials, row.telexDial ? std::vector<std::string>{row.telexDial} : std::vector<std::string>{});
    EXPECT_TRUE(IdsSent().empty()) << "nothing is answered";
  }
}

TEST_F(ClientRequests, ReleaseRemoteTalkGoesToOnePanelOrToEveryOnlinePanel) {
  world.AddClient(5, test::kPanelType, "desk5");
  world.AddClient(6, test::kPanelType, "desk6");
  world.AddClient(7, kSipPhoneType, "sip7");
  world.AddClient(8, test::kPanelType, "desk8");  // a panel without a session
  // Client 8 is left out on purpose: it is configured as a panel but has no session to receive
  // anything.
  for (int client : {5, 6, 7}) world.Connected(client);
  LogIn();
  const std::int16_t ownLabel = world.configuration->ResolveLabelId(kPanel);
  // The receivers are listed in rising client order, the order in which the loop below visits the
  // sessions.
  struct Row {
    const char* name;
    std::uint16_t clientIndex;
    std::vector<int> receivers;  // clients that get the request, in this order
  };
  const Row rows[] = {
      {"one panel", 5, {5}},
      {"every online panel (the requester is not, before its first status report)", 0xFFFF, {5, 6}},
      {"a SIP client is no panel", 7, {}},
      {"a panel without a session", 8, {}},
      {"an index past the clients", 1000, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The reserved byte is filled with 0xAA so that a handler that passed the request on unchanged
    // would be seen; a zero here would prove nothing.
    ReleaseRemoteTalkPayload request{};
    request.clientIndex = row.clientIndex;
    request.labelId = 10123;
    request.reason = 2;
    request.reserved5 = 0xAA;
    Receive(MessageId::RELEASE_REMOTE_TALK_REQUEST, 0, request);
    std::vector<int> receivers;
    // Every session that exists is looked at, the ones that must stay empty included. Client 8 is
    // not, so that nothing here touches a session for it.
    for (int client : {3, 5, 6, 7}) {
      // Draining also empties the queue, so a message left by one row cannot be counted in the
      // next.
      for (const QueuedMessage& m : test::DrainQueue(world.Session(client).Queue())) {
        if (m.id != Id(MessageId::RELEASE_REMOTE_TALK_REQUEST)) continue;
        receivers.push_back(client);
        const auto sent = PayloadOf<ReleaseRemoteTalkPayload>(m);
        // Each copy carries the index of the client that gets it, also when the request said
        // 0xFFFF for all.
        EXPECT_EQ(sent.clientIndex, client);
        EXPECT_EQ(sent.reserved5, 0) << "reserved bytes are never passed on";
        // In a broadcast the label in the request, 10123, is replaced by the requester's own; sent
        // to one panel, label and reason pass through as given.
        if (row.clientIndex == 0xFFFF) {
          EXPECT_EQ(sent.labelId, ownLabel) << "the broadcast names the requester's label";
        } else {
          EXPECT_EQ(sent.labelId, 10123);
          EXPECT_EQ(sent.reason, 2);
        }
      }
    }
    EXPECT_EQ(receivers, row.receivers);
  }
}

TEST_F(ClientRequests, DeviceStatusIndicationsLightSelectorsOrSwitchTheSession) {
  world.AddClient(5, test::kPanelType, "desk5");
  world.Connected(5);
  LogIn();
  const std::int16_t ownLabel = world.configuration->ResolveLabelId(kPanel);
  // audioActiveAfter is the state after the row, and it carries over: a row whose status leaves
  // the audio alone must repeat the value of the row before it.
  struct Row {
    std::uint16_t status;
    int selectorState;  // -1: no selector status is sent
    bool audioActiveAfter;
  };
  // Status 3 switches the session's audio off and 2 switches it on again. Status 0 and 1 are sent
  // on to the other panel as state 1 and 0, so the number is turned round. Other values, here 4
  // and 0xFFFF, do nothing.
  const Row rows[] = {{3, -1, false}, {2, -1, true}, {0, 1, true}, {1, 0, true}, {4, -1, true}, {0xFFFF, -1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    const DeviceStatusPayload indication{kPanel, row.status};
    Receive(MessageId::DEVICE_STATUS_INDICATION, 0, indication);
    EXPECT_EQ(world.Session(kPanel).IsAudioActive(), row.audioActiveAfter);
    // Client 5 stands for the other panels; just the selector messages are kept, as other kinds in
    // its queue are not what the row is about.
    std::vector<QueuedMessage> toOther;
    for (QueuedMessage& m : test::DrainQueue(world.Session(5).Queue()))
      if (m.id == Id(MessageId::SELECTOR_STATUS_INDICATION)) toOther.push_back(std::move(m));
    (void)test::DrainQueue(world.Session(kPanel).Queue());
    // For the statuses that light nothing, the absence of a message is the whole result, and there
    // is no payload to look at.
    if (row.selectorState < 0) {
      EXPECT_TRUE(toOther.empty());
      continue;
    }
    ASSERT_EQ(toOther.size(), 1u);
    const auto status = PayloadOf<SelectorStatusPayload>(toOther[0]);
    // The indication comes from this panel, so the others are told about its own label, the one
    // their selectors point to.
    EXPECT_EQ(status.labelId, ownLabel);
    EXPECT_EQ(status.status, 0u);
    EXPECT_EQ(status.state, row.selectorState);
  }
}

TEST_F(ClientRequests, DialSequencesReachActiveSipTrunksAndRemoteRtsLabels) {
  const std::int16_t trunk = world.AddClient(5, kSipTrunkType, "trunk5");
  const std::int16_t idleTrunk = world.AddClient(6, kSipTrunkType, "trunk6");
  const std::int16_t phone = world.AddClient(7, kSipPhoneType, "sip7");
  const std::int16_t rts = world.AddRemote(kSystemRts, 4);
  // Client 6 gets a session below but no link, so that a trunk without a link can be told from one
  // that dials.
  for (int client : {5, 7}) world.Connected(client);
  world.Session(6);
  LogIn();
  // trunkDigits is what client 5 holds after the row. The string is not cleared between rows, so a
  // request meant for another label must leave the earlier digits as they were.
  struct Row {
    const char* name;
    std::int16_t label;
    std::u16string digits;
    std::string trunkDigits;  // the dial string of client 5 afterwards
    const char* telexDial;
  };
  const std::string rtsDial = "3 " + std::to_string(rts) + " \"12#\"";
  // Fifty sevens come out as 25, and the euro sign, which does not fit in 8 bits, becomes one
  // question mark, so the digits around it keep their places. From then on "1?2" stands, as no
  // later row reaches the trunk.
  const Row rows[] = {
      {"active SIP trunk", trunk, u"0123456789*#", "0123456789*#", nullptr},
      {"digits past 25 are cut", trunk, std::u16string(50, u'7'), std::string(25, '7'), nullptr},
      {"text beyond 8 bits", trunk, u"1\u20AC2", "1?2", nullptr},
      {"a trunk without a link", idleTrunk, u"55", "1?2", nullptr},
      {"a SIP phone is no trunk", phone, u"66", "1?2", nullptr},
      {"remote RTS label", rts, u"12#", "1?2", rtsDial.c_str()},
      {"no such label", 29999, u"77", "1?2", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    services.dials.clear();
    Receive(MessageId::DIAL_SEQUENCE_REQUEST, 0, DialRequest(row.label, row.digits));
    // All three dial strings are checked after each row: digits for the idle trunk or the SIP
    // phone must be dropped, not stored for later.
    EXPECT_EQ(world.Session(5).DialString(), row.trunkDigits);
    EXPECT_EQ(world.Session(6).DialString(), "");
    EXPECT_EQ(world.Session(7).DialString(), "");
    EXPECT_EQ(services.dials, row.telexDial ? std::vector<std::string>{row.telexDial} : std::vector<std::string>{});
  }
}

TEST_F(ClientRequests, FilteredLabelListSkipsSentAndRestrictedLabelsAndEndsWithItsMarker) {
  CConfigurationData& config = *world.configuration;
  const std::int16_t shown = world.AddPartyLine();       // on the panel: sent at login
  const std::int16_t restricted = world.AddPartyLine();  // users may not assign it
  const std::int16_t offered = world.AddPartyLine();
  const std::int16_t rtsLine = config.AllocateLabel(kSystemRts, 0, kKindPartyLine, 2);
  config.SetSelectorAssignmentRestriction(restricted, kNoLocalAssignmentByUserBit, true);
  // Put on the panel before the login, so its label record goes out then and the filtered list has
  // to leave it out.
  world.AddSelector(kPanel, shown, kSelectorTalk);
  LogIn();
  const std::uint16_t complete = Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE);
  const std::uint16_t update = Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
  // A filter is eight bytes, of which the rows set the first three; the others are zero.
  struct Row {
    const char* name;
    std::array<std::uint8_t, 8> filter;  // system type, system index, category
    std::vector<std::int16_t> labels;    // label records sent before the marker
  };
  // The order matters: the second row asks the same as the first and gets nothing, because the
  // handler remembers which labels it has sent.
  const Row rows[] = {
      {"local party lines", {kSystemLocal, 0, kKindPartyLine}, {offered}},
      {"asked again: nothing new", {kSystemLocal, 0, kKindPartyLine}, {}},
      {"RTS party lines", {kSystemRts, 0, kKindPartyLine}, {rtsLine}},
      {"a filter nothing matches", {kSystemDelec, 7, kKindFixedGroup}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    handler->OnMessage(Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST), 0, row.filter.data(),
                       static_cast<int>(row.filter.size()));
    const std::vector<QueuedMessage> sent = Sent();
    // Every request is answered with at least the marker. The loop and the calls to back() below
    // need a list that is not empty.
    ASSERT_FALSE(sent.empty());
    std::vector<std::int16_t> labels;
    // Stops one short of the end, where the marker is. When only the marker was sent, i + 1 < 1 is
    // false at once and the label list stays empty.
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
      EXPECT_EQ(sent[i].id, update);
      EXPECT_EQ(sent[i].payload.size(), sizeof(tagLabelInfo));
      labels.push_back(static_cast<std::int16_t>(sent[i].parameter));
    }
    // An exact comparison, so the label sent at login and the one users may not assign fail the
    // row if they turn up.
    EXPECT_EQ(labels, row.labels);
    EXPECT_EQ(sent.back().id, complete);
    // The end marker has no label, which it shows with 0xFFFF in the parameter and no payload; the
    // panel can rely on it even when nothing matched.
    EXPECT_EQ(sent.back().parameter, 0xFFFF);
    EXPECT_TRUE(sent.back().payload.empty());
  }
}

// The user-interface file and sound downloads, found and missing.
TEST_F(ClientRequests, FileAndSoundRequestsAnswerWithTheirSizesOrAsTheyShouldWhenMissing) {
  test::CTempFolder data;  // points the data folder here
  const std::string graphics = GraphicsFolderIn(CrossbarDataFolder());
  const std::string sounds = SoundFolderIn(CrossbarDataFolder());
  ASSERT_TRUE(CreateFolders(graphics));
  ASSERT_TRUE(CreateFolders(sounds));
  // The bytes i * 7 run through all 256 values before they repeat, the first of them zero.
  // Handling the file as text ending at a zero, or mixing up its blocks, would show.
  std::string picture(3000, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
  const std::string talkOn(1234, 'w');
  ASSERT_TRUE(WriteFileAtomic(graphics + "/logo.png", picture));
  ASSERT_TRUE(WriteFileAtomic(graphics + "/a2345678901234567890", "twenty"));
  ASSERT_TRUE(WriteFileAtomic(sounds + "/SelectorTalkOn.wav", talkOn));
  LogIn();

  // answeredName is the name the answer carries, which differs from the one asked when that is too
  // long.
  struct FileRow {
    std::u16string asked;
    std::string answeredName;
    std::string data;  // empty: answered with size 0
  };
  // A file outside the folder is answered just like a missing one, with its name and size 0,
  // though a logo.png does exist inside the folder.
  const FileRow files[] = {
      {u"logo.png", "logo.png", picture},
      {u"missing.png", "missing.png", ""},
      {u"../logo.png", "../logo.png", ""},  // confined to the graphics folder
      {u"a23456789012345678901", "a2345678901234567890", "twenty"},  // 21 characters: cut to 20
  };
  for (const FileRow& row : files) {
    SCOPED_TRACE(Utf16ToUtf8(row.asked));
    FileNamePayload request{};
    // Copies up to 21 characters, the whole field, so the last row sends a name with no
    // terminator. The handler has to stop at 20 by itself and then finds the file with the
    // 20-character name.
    std::memcpy(request.fileName, row.asked.data(), std::min<std::size_t>(row.asked.size(), 21) * 2);
    Receive(MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST, 0, request);
    const std::vector<QueuedMessage> sent = Sent();
    ASSERT_EQ(IdsOf(sent), std::vector<std::uint16_t>{Id(MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE)});
    const std::vector<std::uint8_t>& payload = sent[0].payload;
    // The picture gives 3000 + 48 = 3048 bytes and a missing file 48.
    ASSERT_EQ(payload.size(), row.data.size() + 48) << "file size + 48, also when nothing was found";
    UserInterfaceFileHead head;
    std::memcpy(&head, payload.data(), sizeof head);
    EXPECT_EQ(FieldToUtf8(head.fileName, 21), row.answeredName);
    EXPECT_EQ(head.fileBytes, row.data.size());
    // Compares the bytes from offset 48 to the end, so for a missing file this also says that
    // nothing follows the head.
    EXPECT_EQ(std::string(payload.begin() + 48, payload.end()), row.data);
  }

  // Unlike a missing picture, a missing sound gets no answer at all; the trace line is then the
  // only sign of it.
  struct SoundRow {
    std::uint16_t id;
    const char* answeredName;  // nullptr: nothing is sent
    const char* trace;
  };
  const SoundRow soundRows[] = {
      {8, "SelectorTalkOn.wav", nullptr},
      {9, nullptr, "Unable to open requested file"},  // the table names it, the folder lacks it
      {31, nullptr, "Invalid Sound Resource ID ... Resource ID: 31"},
      {0, nullptr, "Invalid Sound Resource ID ... Resource ID: 0"},
  };
  for (const SoundRow& row : soundRows) {
    SCOPED_TRACE(row.id);
    // A new capture for each row, so a count of 1 means this request was traced once, not that an
    // earlier row left the text behind.
    test::CTraceCapture trace;
    ReceiveEmpty(MessageId::DESKSET_SOUND_RESOURCE_REQUEST, row.id);
    const std::vector<QueuedMessage> sent = Sent();
    if (row.trace) {
      EXPECT_EQ(trace.Count(row.trace), 1) << trace.All();
    }
    if (!row.answeredName) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(IdsOf(sent), std::vector<std::uint16_t>{Id(MessageId::DESKSET_SOUND_RESOURCE_RESPONSE)});
    // The answer repeats the requested id in its parameter, which lets the panel match a sound to
    // its request.
    EXPECT_EQ(sent[0].parameter, row.id);
    const std::vector<std::uint8_t>& payload = sent[0].payload;
    // 1234 bytes of sound make a payload of 1346: a head of 110, the sound, and 2 bytes at the
    // end.
    ASSERT_EQ(payload.size(), talkOn.size() + 112) << "file size + 112";
    SoundResourceHead head;
    std::memcpy(&head, payload.data(), sizeof head);
    EXPECT_EQ(FieldToUtf8(head.fileName, 51), row.answeredName);
    EXPECT_EQ(head.fileBytes, talkOn.size());
    EXPECT_EQ(std::string(payload.begin() + sizeof head, payload.end() - 2), talkOn);
    // The two closing bytes are joined with OR, so the result is 0 only if both are.
    EXPECT_EQ(payload[payload.size() - 2] | payload[payload.size() - 1], 0);
  }
}

// A member that may be on one party line only leaves its others when added.
TEST_F(ClientRequests, AddingAMemberToAPartyLineTakesItOffItsOtherPartyLines) {
  CConfigurationData& config = *world.configuration;
  const std::int16_t pl1 = world.AddPartyLine();
  const std::int16_t pl2 = world.AddPartyLine();
  const std::int16_t pl3 = world.AddPartyLine();
  const std::int16_t other = world.AddClient(5, test::kPanelType, "desk5");
  const std::int16_t member = world.AddClient(4, test::kPortlinkType, "port4");
  // The member starts on two party lines and with one selector to a client. That last one must
  // survive, which shows that only party lines are taken away and not every selector.
  world.AddSelector(4, pl1, kSelectorTalk);
  world.AddSelector(4, pl2, kSelectorListen);
  world.AddSelector(4, other, kSelectorTalk);
  // Colours with four different bytes each, so that swapped or mixed-up parts would be noticed
  // when the member takes them over.
  config.SetSelectorTextColors(pl3, 0xFF102030, 0xFF405060);
  // The requester needs this right to change memberships; without it the update would be ignored
  // and the member would keep its three selectors.
  ASSERT_TRUE(config.ClientOptions().SetButtonEnable(kPanel, kPartyLineAssignmentButton, true));
  LogIn();

  // The message is a head followed directly by its entries, as many as the head's count says; here
  // one.
  std::vector<std::uint8_t> update(sizeof(PartyLineMembershipHead) + sizeof(PartyLineMemberEntry));
  const PartyLineMembershipHead head{static_cast<std::uint16_t>(pl3), 1};
  PartyLineMemberEntry entry{};
  entry.clientIndex = 4;
  entry.selectorType = kSelectorTalkListen;
  std::memcpy(update.data(), &head, sizeof head);
  std::memcpy(update.data() + sizeof head, &entry, sizeof entry);
  // The party line's label is given twice, in the parameter and in the head, and the test keeps
  // the two the same.
  handler->OnMessage(Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE), static_cast<std::uint16_t>(pl3), update.data(),
                     static_cast<int>(update.size()));

  // A reference and not a copy: it shows the table as it is after each of the two updates.
  const tagSelectorAssignments& block = world.Selectors(4);
  // Of the three selectors pl1 and pl2 go, the one to the client moves up to index 0, and pl3 is
  // added behind it, which makes two.
  ASSERT_EQ(block.selectorCount, 2);
  EXPECT_EQ(block.entries[0].labelId, other);
  EXPECT_EQ(block.entries[0].type, kSelectorTalk);
  EXPECT_EQ(block.entries[1].labelId, pl3);
  EXPECT_EQ(block.entries[1].type, kSelectorTalkListen);
  std::uint32_t foreground = 0, background = 0;
  ASSERT_TRUE(config.GetSelectorTextColors(member, foreground, background));
  EXPECT_EQ(foreground, 0xFF102030u) << "the member takes the party line's colours";
  EXPECT_EQ(background, 0xFF405060u);

  // With several party lines allowed the others stay.
  config.SetLabelFlagB(member, kAllowMemberAssignmentToMultiplePartyLines, true);
  // Only the head is written anew; the member entry behind it in the buffer still names client 4
  // and is used again.
  PartyLineMembershipHead second{static_cast<std::uint16_t>(pl1), 1};
  std::memcpy(update.data(), &second, sizeof second);
  handler->OnMessage(Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE), static_cast<std::uint16_t>(pl1), update.data(),
                     static_cast<int>(update.size()));
  // Nothing is removed this time: pl1 is added after the client and pl3, so the count goes from 2
  // to 3.
  ASSERT_EQ(block.selectorCount, 3);
  EXPECT_EQ(block.entries[1].labelId, pl3);
  EXPECT_EQ(block.entries[2].labelId, pl1);
}

// A client's own audio settings with a codec this build cannot create, or
// not at the rate asked, or with a rate other than 8, 16 or 32 kHz, are
// refused whole, and the client is sent the settings it keeps; a codec that
// can be created is stored and rebuilds its audio.
TEST_F(ClientRequests, OwnAudioSettingsWithACodecThatCannotBeCreatedAreRefusedAndSentBack) {
  LogIn();
  CConfigurationData& config = *world.configuration;
  // A copy, taken before any request, because the record behind the pointer is the one a wrongly
  // accepted request would change.
  const tagAudioSettings before = *config.AudioSettings().Get(kPanel);
  struct Asked {
    std::uint8_t codec;
    std::uint16_t rate;
  };
  // Both message ids can carry a client's own settings, so each refusal is tried through both; a
  // check made for one alone would leave the other open.
  for (const MessageId id : {MessageId::CLIENT_AUDIO_SETTINGS, MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS}) {
    // The last pair uses codec 10, which is accepted at 16000 further down, so there it is the
    // rate of 48000 that is refused and not the codec.
    for (const Asked a : {Asked{3, 16000}, Asked{8, 16000}, Asked{6, 16000}, Asked{2, 8000}, Asked{4, 32000},
                             Asked{10, 48000}}) {  // a rate a client may not choose itself
      SCOPED_TRACE(testing::Message() << Id(id) << " codec " << int{a.codec} << " at " << a.rate);
      tagAudioSettings asked = before;
      asked.codec = a.codec;
      asked.encodeSampleRateHz = a.rate;
      // A change that would be fine by itself. If it were stored while the codec was refused, the
      // comparison of the whole record below would fail.
      asked.jitterBufferSizeMs = static_cast<std::uint16_t>(before.jitterBufferSizeMs + 20);
      Receive(id, 0, asked);
      EXPECT_EQ(std::memcmp(config.AudioSettings().Get(kPanel), &before, sizeof before), 0);
      // The refusal only marks the settings to be sent; the idle pass sends them, so without this
      // call the queue would still be empty.
      handler->OnIdle();
      const std::vector<QueuedMessage> sent = Sent();
      ASSERT_EQ(IdsOf(sent), std::vector<std::uint16_t>{Id(MessageId::CLIENT_AUDIO_SETTINGS)});
      // The client is sent the codec it had, so it can go back to what the server uses instead of
      // keeping the one it asked for.
      EXPECT_EQ(PayloadOf<tagAudioSettings>(sent[0]).codec, before.codec);
    }
  }
  tagAudioSettings opus = before;
  opus.codec = 10;
  opus.encodeSampleRateHz = 16000;
  Receive(MessageId::CLIENT_AUDIO_SETTINGS, 0, opus);
  EXPECT_EQ(config.AudioSettings().Get(kPanel)->codec, 10);
  // No idle pass has run since the request, so the flag is still set; the pass would clear it.
  EXPECT_TRUE(config.ClientFlags().Test(ClientFlag::AudioRestart, kPanel));
}

// Each change flag of the idle pass: what it sends, once.
TEST_F(ClientRequests, IdlePassHandlesEachChangeFlagOnce) {
  const std::int16_t partyLine = world.AddPartyLine();
  LogIn();
  CClientChangeFlags& flags = world.configuration->ClientFlags();
  CClientSession& session = world.Session(kPanel);
  // Some flags send a message, some make the session work out its mix again, and Selectors does
  // both; a row states the two effects apart.
  struct Row {
    ClientFlag flag;
    std::vector<MessageId> sent;
    bool resolvesAudio;  // the mix of this client is worked out anew
  };
  const Row rows[] = {
      {ClientFlag::Options, {MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS}, false},
      {ClientFlag::Audio, {MessageId::CLIENT_AUDIO_SETTINGS}, false},
      // A selector added since login: its label record first, then the list; its gains are reloaded.
      {ClientFlag::Selectors,
       {MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS}, true},
      {ClientFlag::SelectorVolume, {MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS}, false},
      {ClientFlag::AudioRestart, {}, false},
      {ClientFlag::ListenSets, {}, true},
      {ClientFlag::Credentials, {MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS}, false},
      {ClientFlag::UserInterfaceSettings, {MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS}, false},
  };
  // A flag added to the enumeration without a row here stops the build, so no flag can go untested
  // unnoticed.
  static_assert(std::size(rows) == static_cast<std::size_t>(ClientFlag::Count));
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.flag));
    // Added just before its own row, so the label is one the panel has not been sent yet. Added
    // before the login, it would have gone out there, and the label record expected here would be
    // missing.
    if (row.flag == ClientFlag::Selectors) world.AddSelector(kPanel, partyLine, kSelectorListen);
    // Set back to 0 so that a mix request made by an earlier row is not taken for one of this row.
    session.ResolveAudio().store(0);
    flags.Set(row.flag, 4);  // another client's flag is not this handler's business
    flags.Set(row.flag, kPanel);
    handler->OnIdle();
    std::vector<std::uint16_t> expected;
    for (MessageId id : row.sent) expected.push_back(Id(id));
    EXPECT_EQ(IdsSent(), expected);
    // The ListenSets row sends nothing, so this is where its effect shows.
    EXPECT_EQ(session.ResolveAudio().load(), row.resolvesAudio ? 1u : 0u);
    EXPECT_FALSE(handler->IsCloseRequested());
    // The other client's flag must still be set, as this handler may clear only its own. The call
    // clears it as well, so the next row starts clean.
    EXPECT_TRUE(flags.TestAndClear(row.flag, 4));
    // A second pass right after the first must send nothing: a flag that stayed set would send the
    // same message on every pass.
    handler->OnIdle();
    EXPECT_TRUE(IdsSent().empty()) << "the flag was cleared";
  }
}

}  // namespace
}  // namespace orun
