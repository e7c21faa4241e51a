// The login part's reader, driven message by message on the test's thread
// (as the connection thread drives it): what lands in the session, the
// tables and the profile, and what is refused. The path test answers from a
// real UDP peer on loopback.
#include "client/CServerConnectionLoginSubHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/tests/ClientTablesSupport.h"
#include "tests/support/PackedVersion.h"
#include "client/tests/RecordingLoginSession.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/SystemRecords.h"
#include "platform/File.h"
#include "platform/Ipv4Text.h"
#include "platform/registry/CRegistryStore.h"
#include "platform/Text.h"
#include "tests/support/Loopback.h"
#include "tests/support/PackedValue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/ValueBytes.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::PackedWindowsVersion;
using Bytes = std::vector<std::uint8_t>;
using Handler = CServerConnectionLoginSubHandler;

using test::AsBytes;

class LoginReader : public ::testing::Test {
 protected:
  LoginReader() : m_handler(m_tables, m_profile, Handler::kDesktopClientType, m_temp.Path()) {
    CProfileSettings::SelectProfile("");
    m_handler.SetSession(&m_session);
    m_handler.SetCredentials("alice", "secret");
  }
  // Calls the handler directly, so its effects are complete on return. An empty payload arrives
  // with size 0 and a data pointer that may be null.
  void Deliver(MessageId id, std::uint16_t parameter, const Bytes& payload) {
    m_handler.OnMessage(Id(id), parameter, payload.data(), static_cast<int>(payload.size()));
  }
  // The server version given here decides which form later messages are read in, such as the
  // restore sets, so tests of an old server pass their own. Fields not set stay zero.
  void Accept(std::uint16_t index, std::uint32_t serverVersion = PackedWindowsVersion(4, 3, 3, 1)) {
    LoginAcceptedPayload accepted{};
    accepted.serverPackedVersion = serverVersion;
    accepted.clientIndex = index;
    Utf8ToField("Alice", accepted.labelText, 21);
    Deliver(MessageId::CLIENT_LOGIN_ACCEPTED, 0, AsBytes(accepted));
  }
  // The audio port selects where the path test is sent. The addresses are what the handler
  // compares with the profile to notice a new primary server.
  tagSystemOptions Options(std::uint16_t audioPort, const char* primary, const char* nat, const char* secondary) {
    tagSystemOptions options{};
    options.primaryServerAudioPort = audioPort;
    options.primaryServerDataPort = 1000;
    options.primaryServerAddress = Ipv4FromText(primary);
    options.primaryServerNatAddress = Ipv4FromText(nat);
    options.secondaryServerAddress = Ipv4FromText(secondary);
    options.secondaryServerDataPort = 1001;
    return options;
  }
  // The whole login up to state 12, the path answered by a UDP peer.
  void LogIn() {
    // Addresses and state are set by hand because no real connection has been made; they must be
    // in place before the acceptance arrives.
    m_handler.SetPeerAddress(test::kLoopbackHost, 1000);
    m_handler.SetLocalAddress(test::kLoopbackHost, 40000);
    m_handler.SetProtocolState(Handler::kWaitForAnswerState);
    Accept(3);
    Deliver(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0,
            AsBytes(Options(m_audio.Port(), "10.0.0.1", "192.168.1.1", "10.0.0.2")));
    // Completing the login does not finish it: the handler first goes to the path test and waits
    // for a UDP answer.
    Deliver(MessageId::CLIENT_LOGIN_COMPLETE, 0, {});
    ASSERT_EQ(m_handler.GetProtocolState(), Handler::kPathTestState);
    // The path test packet is two bytes, the client index in little-endian order, here the 3 given
    // to Accept.
    const Bytes test = m_audio.Receive(test::kDefaultWaitMs);
    ASSERT_EQ(test.size(), 2u);
    EXPECT_EQ(GetLe16(test.data()), 3);
    // The answer has to go to the port of the session's own socket, since that is where the
    // handler listens.
    m_audio.SendTo(m_session.socket.GetLocalPort(), {1});
    // No connection thread runs here, so the state machine advances just when ProcessState is
    // called. It is polled because the datagram arrives in its own time.
    ASSERT_TRUE(test::WaitFor([&] {
      m_handler.ProcessState();
      return m_handler.IsLoginFinished();
    }));
    ASSERT_TRUE(m_handler.IsLoginSucceeded());
    ASSERT_EQ(m_handler.GetOutgoingQueue(), &m_session.queue);
  }

  // Members are destroyed in reverse order, so the handler, declared last, goes first, while the
  // tables, profile and session it was given still exist.
  test::CTempFolder m_temp;
  CClientConfigurationData m_tables;
  CProfileSettings m_profile;
  test::CRecordingLoginSession m_session;
  test::CUdpTestPeer m_audio;
  Handler m_handler;
};

// A notification packs its values into one 32-bit number: the label id, plus the second value
// shifted by 16 bits, plus the third by 24. Label 10005 with activity 1 becomes 10005 + 65536 =
// 75541.
TEST_F(LoginReader, NotificationsCarryTheirValuesPackedAndConfigurationOnesOnlyAfterLogin) {
  LabelVoiceActivityPayload activity{10005, 1, 0};
  SelectorStatusPayload status{};
  // The id is added as a signed number, so 0xFFFE contributes -2 and not 65534. Code that unpacks
  // the sum has to allow for the borrow from the upper bits.
  status.labelId = 0xFFFE;  // -2 sign-extended
  status.status = 3;
  status.state = 2;
  const std::uint8_t label[2] = {0x15, 0x27};  // 10005
  Deliver(MessageId::LABEL_VOICE_ACTIVITY_INDICATION, 0, AsBytes(activity));
  Deliver(MessageId::SELECTOR_STATUS_INDICATION, 0, AsBytes(status));
  Deliver(MessageId::DESKSET_CALL_NOTIFICATION_ON, 0, Bytes(label, label + 2));
  Deliver(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0, Bytes(100, 0));  // before login: stored, not posted
  // Three entries for four messages: the client options that arrived before login must not appear.
  const std::vector<std::pair<int, std::int32_t>> before = {
      {33005, 10005 + (1 << 16)}, {33003, -2 + (3 << 16) + (2 << 24)}, {33000, 10005}};
  EXPECT_EQ(m_session.Notifications(), before);

  LogIn();
  Deliver(MessageId::CLIENT_AUDIO_SETTINGS, 0, Bytes(50, 0));
  Deliver(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0, Bytes(100, 0));
  // The 0x1234 does not come from the message, whose parameter and payload are zero.
  const std::vector<std::pair<int, std::int32_t>> after = {{33007, 0x1234}, {33002, 0}};
  const auto all = m_session.Notifications();
  ASSERT_GE(all.size(), 2u);
  // The login posts notifications of its own, so just the last two are compared. The size check
  // before it keeps end() - 2 inside the list.
  EXPECT_EQ(std::vector(all.end() - 2, all.end()), after);
  EXPECT_EQ(m_session.clientIndex, 3);
  EXPECT_EQ(m_session.names, "Alice|");
}

// Reasons 1 to 5 have their own text; 6 and the unlisted 9 share the general one, so an unknown
// reason from a server still gives the user a message.
TEST_F(LoginReader, ARejectionLeavesItsReasonsTextAndClosesTheLink) {
  const struct {
    std::uint8_t reason;
    const char* text;
  } cases[] = {{1, "Provided login name and/or password is invalid!"},
               {2, "User is already logged on to the system!"},
               {3, "Software version is not compatible with Server!"},
               {4, "Login privelege has been disabled!"},
               {5, "User name can only be used with a Portlink!"},
               {6, "Login rejected!"},
               {9, "Login rejected!"}};
  for (const auto& c : cases) {
    // One handler serves all rows, so it is put back into the waiting state before the next
    // rejection.
    m_handler.SetProtocolState(Handler::kWaitForAnswerState);
    Deliver(MessageId::CLIENT_LOGIN_REJECTED, 0, {c.reason});
    EXPECT_EQ(m_session.ErrorText(), c.text) << int{c.reason};
    EXPECT_TRUE(m_handler.IsCloseRequested());
    // Starts as true so that the check below proves the call wrote false. The call's own result
    // says that the login has ended, not that it succeeded.
    bool succeeded = true;
    EXPECT_TRUE(m_handler.WaitForLoginResult(succeeded));
    EXPECT_FALSE(succeeded);
  }
}

// Models 21 and 22 are replaced by 20 below version 4.0.0 build 202. The third row sits exactly on
// the limit and is sent unchanged, as are models 10 and 20.
TEST_F(LoginReader, TheNewerPanelModelsAreSentAsModel20ToServersBefore4_0_0_202) {
  const struct {
    std::uint8_t model;
    std::uint32_t server;
    std::uint8_t sent;
  } cases[] = {{22, PackedWindowsVersion(3, 3, 2, 0), 20},
               {21, PackedWindowsVersion(3, 3, 2, 0), 20},
               {22, PackedWindowsVersion(4, 0, 0, 202), 22},
               {10, PackedWindowsVersion(3, 3, 2, 0), 10},
               {20, PackedWindowsVersion(4, 3, 3, 1), 20}};
  for (const auto& c : cases)
    EXPECT_EQ(Handler::ClientTypeForServer(c.model, c.server), c.sent) << int{c.model};
}

TEST_F(LoginReader, PayloadsThatDoNotFitTheirStoreAreRefusedWhole) {
  Accept(1000);  // no such client
  // The session still has its initial -2, so the refused acceptance did not store an index.
  EXPECT_EQ(m_session.clientIndex, -2);
  Accept(4);
  // A membership payload the catalogue admits but the 10,000-byte buffer cannot hold.
  Bytes party(4 + 1000 * 10, 0);
  // The count stands at offset 2 after a 4-byte head with 10 bytes per entry. 1000 entries need 4
  // + 10000 = 10004 bytes, four more than the buffer; the 999 entries below need 9994 and fit.
  PutLe16(party.data() + 2, 1000);
  Deliver(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0, party);
  // Nothing at all is stored, not the part that would have fitted.
  EXPECT_TRUE(m_session.partyLine.empty());
  party.resize(4 + 999 * 10);
  PutLe16(party.data() + 2, 999);
  Deliver(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0, party);
  EXPECT_EQ(m_session.partyLine.size(), party.size());
  // A user-interface file whose name is not one plain component writes nothing.
  Bytes file(48 + 3, 'x');
  UserInterfaceFileHead head{};
  // The name would lead out of the handler's folder into its parent, which is where the check
  // below looks for a written file.
  Utf8ToField("../escape", head.fileName, 21);
  head.fileBytes = 3;
  std::memcpy(file.data(), &head, sizeof head);
  Deliver(MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE, 0, file);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_temp.Path()).parent_path() / "escape"));
}

// The first part sends payloads of unfitting size or content and checks that the session is
// untouched; the second sends random bytes, where surviving the call is the whole test.
TEST_F(LoginReader, MalformedMessagesChangeNothing) {
  // Some rows miss by a single byte: the restore set has 2501 bytes instead of 2500, and its bytes
  // are 0xFF so that a partial copy would show as marks. The last row announces 5 entries of 10
  // bytes but carries one byte after its head.
  const struct {
    MessageId id;
    std::uint16_t parameter;
    Bytes payload;
  } cases[] = {
      {MessageId::CLIENT_LOGIN_ACCEPTED, 0, Bytes(103, 0)},
      {MessageId::CLIENT_LOGIN_REJECTED, 0, {}},
      {MessageId::CLIENT_STATUS_RESPONSE, 0, Bytes(15, 0)},
      {MessageId::LABEL_VOICE_ACTIVITY_INDICATION, 0, Bytes(5, 0)},
      {MessageId::CLIENT_DEBUG_FILTER, 3, Bytes(8, 0)},
      {MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, Bytes(401, 0)},
      {MessageId::CLIENT_RESTORE_TALK_STATE, 0, Bytes(2501, 0xFF)},
      {MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE, 0, Bytes(47, 0)},
      {MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0, {0, 0, 5, 0, 1}},
  };
  for (const auto& c : cases) Deliver(c.id, c.parameter, c.payload);
  EXPECT_EQ(m_session.clientIndex, -2);
  EXPECT_TRUE(m_session.Notifications().empty());
  EXPECT_EQ(m_session.ErrorText(), "");
  EXPECT_TRUE(m_session.talkRestore.none());
  EXPECT_TRUE(m_session.partyLine.empty());

  const unsigned seed = std::random_device{}();
  // The seed changes from run to run. The trace puts it into a failure's output so that the same
  // sequence can be repeated.
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const MessageId ids[] = {MessageId::CLIENT_LOGIN_ACCEPTED, MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS,
                           MessageId::CLIENT_RESTORE_LISTEN_STATE, MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE,
                           MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE,
                           MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, MessageId::CONFIGURATION_DATA_SYSTEM_LIST};
  for (int round = 0; round < 2000; ++round) {
    // Sizes run from 0 to 599, so both empty payloads and ones longer than several of the fixed
    // records occur. No expectation follows, as random bytes may form a valid message.
    Bytes payload(random() % 600);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    m_handler.OnMessage(Id(ids[random() % std::size(ids)]), static_cast<std::uint16_t>(random()), payload.data(),
                        static_cast<int>(payload.size()));
  }
}

TEST_F(LoginReader, SystemOptionsWithANewPrimaryRewriteTheProfileAndCloseOnlyAfterLogin) {
  // The profile holds the primary's NAT address, from which the handler concludes that it must
  // follow changes of that address and not of the direct one.
  ASSERT_TRUE(m_profile.SetServerIPAddress("192.168.1.1"));  // reached through NAT
  LogIn();
  EXPECT_FALSE(m_handler.IsCloseRequested()) << "the record during login closes nothing";
  EXPECT_EQ(m_profile.GetSecondaryServerIpAddress(), "10.0.0.2");
  EXPECT_EQ(m_profile.GetSecondaryServerIpPort(), 1001u);

  // Unchanged primary: nothing written, no close.
  Deliver(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0,
          AsBytes(Options(m_audio.Port(), "10.0.0.1", "192.168.1.1", "10.0.0.2")));
  EXPECT_FALSE(m_handler.IsCloseRequested());
  // The record is still announced although nothing in the profile changed.
  EXPECT_EQ(m_session.Notifications().back().first, 33012);
  // A new NAT primary: written (the client reaches the server through NAT), the link closed.
  Deliver(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0,
          AsBytes(Options(m_audio.Port(), "10.0.0.9", "192.168.1.9", "10.0.0.2")));
  // Both primary addresses changed, and the NAT one is written. Closing the link makes the client
  // leave the old server.
  EXPECT_EQ(m_profile.GetServerIPAddress(), "192.168.1.9");
  EXPECT_TRUE(m_handler.IsCloseRequested());
}

TEST_F(LoginReader, ARestoreSetFromA3xServerMarksTheLabelsOfItsOldIndexesOnly) {
  // This system's client 5, party line 10 and fixed group 3; client 6 has no label.
  for (const tagLabelInfo& label : {test::LabelRecord(10007, kSystemLocal, 0, kKindClient, 5),
                                    test::LabelRecord(10020, kSystemLocal, 0, kKindPartyLine, 10),
                                    test::LabelRecord(10030, kSystemLocal, 0, kKindFixedGroup, 3)})
    Deliver(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, static_cast<std::uint16_t>(test::Value(label.labelId)),
            AsBytes(label));
  // The labels must be in the tables before the restore sets arrive, because an old index can be
  // turned into a label just by looking it up there.
  Deliver(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 0, {});
  // A 3.5 server sends the old form, with bits for legacy indexes and not for label ids.
  Accept(3, PackedWindowsVersion(3, 5, 0, 0));
  // A mark from before: the old form replaces the whole set.
  const std::uint8_t earlier[2] = {0x74, 0x27};  // 10100
  // Label 10100 becomes bit 100: the session's sets are indexed by label id minus 10000.
  Deliver(MessageId::CLIENT_RESTORE_TALK_SELECTOR, 0, Bytes(earlier, earlier + 2));
  ASSERT_TRUE(m_session.talkRestore[100]);

  Bytes set(kLegacyRestoreBitSetBytes, 0);
  // The lowest bit of a byte comes first: index 210 is byte 26, bit 2, and index 253 is byte 31,
  // bit 5.
  for (int bit : {5, 6, 210, 253}) set[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  Deliver(MessageId::CLIENT_RESTORE_TALK_STATE, 0, set);
  Deliver(MessageId::CLIENT_RESTORE_LISTEN_STATE, 0, set);
  for (const auto* restore : {&m_session.talkRestore, &m_session.listenRestore}) {
    // Four bits were sent but three marks result. Index 6 has no label and is dropped, and in the
    // talk set the earlier mark at 100 is gone as well.
    EXPECT_EQ(restore->count(), 3u);
    EXPECT_TRUE((*restore)[7]);   // client 5
    EXPECT_TRUE((*restore)[20]);  // party line 10 at 200 + 10
    EXPECT_TRUE((*restore)[30]);  // fixed group 3 at 250 + 3
  }
}

TEST_F(LoginReader, CredentialsFromTheServerAreWrittenToTheProfileWithThePasswordPrivate) {
  // Twenty characters, which leaves one unit of the 21-unit field for a terminator, so the longest
  // password is covered.
  const std::string password = "n3w-pa55-from-server";
  Bytes credentials(sizeof(tagClientCredentials), 0);
  char16_t wide[21];
  Utf8ToField("bob", wide, 21);
  // The fields are copied to their offsets in the raw payload, where the rest stays zero.
  std::memcpy(credentials.data() + offsetof(tagClientCredentials, loginName), wide, sizeof wide);
  Utf8ToField(password, wide, 21);
  std::memcpy(credentials.data() + offsetof(tagClientCredentials, loginPassword), wide, sizeof wide);
  Deliver(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, 0, credentials);

  std::string name;
  std::string stored;
  // A new object reads the values back, so they must have reached the store and not just the
  // handler's own profile object.
  CProfileSettings().GetLoginCredentials(name, stored);
  EXPECT_EQ(name, "bob");
  EXPECT_EQ(stored, password);
  const std::string userFile = CRegistryStore(RegistryRoot::User).FilePath();
  struct stat st {};
  ASSERT_EQ(stat(userFile.c_str(), &st), 0);
  // The password can be found as plain text in this file, so access is limited to its owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadWholeFile(userFile).value_or("").find(password), std::string::npos);
  // A machine-wide file that does not exist reads as empty text and passes: what matters is that
  // the password is not there.
  EXPECT_EQ(ReadWholeFile(CRegistryStore(RegistryRoot::Machine).FilePath()).value_or("").find(password),
            std::string::npos);
}

// The new form has one bit per label id, starting at 10000, so no label list is needed to read it,
// and none is delivered here.
TEST_F(LoginReader, RestoreSelectorsAndNewFormRestoreSetsMarkTheirLabels) {
  Accept(3);  // a 4.3.3-1 server
  Bytes set(2500, 0);
  // 0x21 has bits 0 and 5 set.
  set[0] = 0x21;  // labels 10000 and 10005
  Deliver(MessageId::CLIENT_RESTORE_TALK_STATE, 0, set);
  const std::uint8_t label[2] = {0x1A, 0x27};  // 10010
  Deliver(MessageId::CLIENT_RESTORE_LISTEN_SELECTOR, 0, Bytes(label, label + 2));
  EXPECT_TRUE(m_session.talkRestore[0]);
  EXPECT_TRUE(m_session.talkRestore[5]);
  // The listen selector's label must not leak into the talk set, which keeps its two marks.
  EXPECT_EQ(m_session.talkRestore.count(), 2u);
  EXPECT_TRUE(m_session.listenRestore[10]);
}

}  // namespace
}  // namespace orun
