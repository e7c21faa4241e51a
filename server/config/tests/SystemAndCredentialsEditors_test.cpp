/*
 * Checks two editors that write raw records into a configuration, together with the change marks
 * and client flags each write leaves. Both fixtures build m_editor over the m_config they inherit,
 * so a test writes through the editor and reads the result back from m_config. Took and Flag then
 * show which items and clients were touched. Refused calls matter as much as accepted ones: a
 * wrong size or index must return false, and several tests look again at the stored value
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/File.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/FileChecksum.h"
#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

class SystemRecordEditorTest : public test::CEditingTest {
 protected:
  CSystemRecordEditor m_editor{m_config};
};

// Ports go out in steps of 2 in the order they are asked for: base 40000 gives client 1 port 40000
// and client 2 port 40002. Only a different base may reset them.
TEST_F(SystemRecordEditorTest, AChangedRtpBaseTakesBackEveryHandedOutPort) {
  AddClient(1, 101);
  AddClient(2, 101);
  m_config.System().Options().rtpAudioPortBase = 40000;
  ASSERT_EQ(m_config.GetRtpAudioPort(1), 40000);
  ASSERT_EQ(m_config.GetRtpAudioPort(2), 40002);
  // The setup above changes the configuration too. Its marks are dropped so that the checks below
  // see only what the editor did.
  ForgetChanges();

  tagSystemOptions options = m_config.System().Options();
  options.failoverActivationDelay = 9;
  ASSERT_TRUE(m_editor.SetSystemOptions(&options, sizeof options));
  EXPECT_EQ(m_config.AudioSettings().Get(2)->rtpAudioPort, 40002) << "unchanged base keeps the ports";
  EXPECT_TRUE(Took(ChangeItem::SystemOptions, -1));
  EXPECT_FALSE(Took(ChangeItem::AudioSettings, 2));

  // Moving the base from 40000 to 50000 sets the stored ports to 0, the state in which a client
  // has no port yet.
  options.rtpAudioPortBase = 50000;
  ASSERT_TRUE(m_editor.SetSystemOptions(&options, sizeof options));
  EXPECT_EQ(m_config.AudioSettings().Get(2)->rtpAudioPort, 0);
  EXPECT_TRUE(Took(ChangeItem::AudioSettings, 1));
  // Client 2 asks first this time and gets 50000, not 50002, so the port follows the order of
  // asking and not the client index.
  EXPECT_EQ(m_config.GetRtpAudioPort(2), 50000) << "hand-out restarts at the new base";

  std::uint8_t tooLong[401] = {};
  EXPECT_FALSE(m_editor.SetSystemOptions(tooLong, sizeof tooLong));
  EXPECT_EQ(m_config.System().Options().rtpAudioPortBase, 50000);
}

TEST_F(SystemRecordEditorTest, UserInterfaceSettingsFlagPanelsAndSumTheirFiles) {
  AddClient(1, 10);
  AddClient(2, 101);
  // The checksum is the sum of the file's bytes, so this content gives 1 + 2 + 3 = 6, the value
  // expected for files[2].
  ASSERT_TRUE(WriteFileAtomic(m_folder / "Logo.png", "\x01\x02\x03"));
  tagUserInterfaceSettings settings = m_config.System().UserInterface();
  SetWideField(settings.files[2].fileName, "Logo.png");
  // This name leads out of the folder given to the editor, so its checksum must stay 0.
  SetWideField(settings.files[0].fileName, "../Outside.png");
  // A checksum that is not 0 on arrival wins over the computed one: files[1] names the same
  // Logo.png but must keep 77 and not become 6.
  settings.files[1].checksum = 77;
  SetWideField(settings.files[1].fileName, "Logo.png");
  ASSERT_TRUE(m_editor.SetUserInterfaceSettingsWithChecksums(&settings, sizeof settings, m_folder.Path()));
  EXPECT_EQ(m_config.System().UserInterface().files[2].checksum, 6);
  EXPECT_EQ(m_config.System().UserInterface().files[1].checksum, 77) << "a set checksum is kept";
  EXPECT_EQ(m_config.System().UserInterface().files[0].checksum, 0) << "no file outside the folder";
  EXPECT_TRUE(Flag(ClientFlag::UserInterfaceSettings, 1));
  EXPECT_FALSE(Flag(ClientFlag::UserInterfaceSettings, 2));
  EXPECT_TRUE(Took(ChangeItem::UserInterfaceSettings, -1));
}

// Client n sits in byte n / 8 at bit n % 8, lowest bit first. So 0x05 in byte 0 is clients 0 and
// 2, and 0x80 in byte 124 is 124 * 8 + 7 = 999.
TEST_F(SystemRecordEditorTest, FixedGroupMembersAreCopiedBitForBit) {
  std::uint8_t members[kFixedGroupMemberBytes] = {};
  members[0] = 0x05;    // clients 0 and 2
  members[124] = 0x80;  // client 999
  ASSERT_TRUE(m_editor.SetFixedGroupMembers(99, members, sizeof members));
  const CBitSet& set = *m_config.Memberships().FixedGroup(99);
  EXPECT_TRUE(set.TestBit(0));
  EXPECT_FALSE(set.TestBit(1));
  EXPECT_TRUE(set.TestBit(2));
  EXPECT_TRUE(set.TestBit(999));
  EXPECT_TRUE(Took(ChangeItem::FixedGroup, 99));
  EXPECT_TRUE(Took(ChangeItem::SomeFixedGroup, -1));
  // One byte too many is refused, as are groups 100 and -1 on either side of the range. Client 999
  // must still be set after all three calls.
  std::uint8_t tooLong[kFixedGroupMemberBytes + 1] = {};
  EXPECT_FALSE(m_editor.SetFixedGroupMembers(99, tooLong, sizeof tooLong));
  EXPECT_FALSE(m_editor.SetFixedGroupMembers(100, members, sizeof members));
  EXPECT_FALSE(m_editor.SetFixedGroupMembers(-1, members, sizeof members));
  EXPECT_TRUE(set.TestBit(999));
}

class CredentialsEditorTest : public test::CEditingTest {
 protected:
  CCredentialsEditor m_editor{m_config};
  // Index -1 reads the master record. Get's result is dereferenced unchecked, so pass only an
  // index that has a record; one past Count(), such as 17 below, still reads as an empty record.
  const tagClientCredentials& Record(int index) { return *m_config.Credentials().Get(index); }
};

TEST_F(CredentialsEditorTest, ARecordAlwaysCarriesTheIndexOfItsPlace) {
  tagClientCredentials received{};
  received.index = 17;  // claims another client
  SetWideField(received.loginName, "desk");
  SetWideField(received.loginPassword, "secret");
  ASSERT_TRUE(m_editor.SetClientCredentials(4, &received, sizeof received));
  EXPECT_EQ(Record(4).index, 4);
  EXPECT_EQ(WideFieldToUtf8(Record(4).loginName), "desk");
  EXPECT_EQ(WideFieldToUtf8(Record(17).loginName), "");
  // Count is the highest written index plus one: writing only client 4 gives 5.
  EXPECT_EQ(m_config.Credentials().Count(), 5);
  EXPECT_TRUE(Took(ChangeItem::ClientCredentials, 4));
  EXPECT_TRUE(Took(ChangeItem::SomeCredentials, -1));
  EXPECT_TRUE(Flag(ClientFlag::Credentials, 4));

  ASSERT_TRUE(m_editor.SetClientCredentials(-1, &received, sizeof received));
  EXPECT_EQ(Record(-1).index, -1);
  EXPECT_TRUE(Took(ChangeItem::MasterCredentials, -1));
  EXPECT_FALSE(m_editor.SetClientCredentials(-2, &received, sizeof received));
  EXPECT_FALSE(m_editor.SetClientCredentials(1000, &received, sizeof received));
  EXPECT_FALSE(m_editor.SetClientCredentials(5, &received, sizeof received + 1));
}

TEST_F(CredentialsEditorTest, ListsAreTakenOnlyWhole) {
  std::vector<tagClientCredentials> records(3);
  for (int i = 0; i < 3; ++i) {
    std::memset(&records[i], 0, sizeof records[i]);
    // The same wrong index in each record shows that a list, too, takes the index from the place:
    // record 2 must come back with index 2.
    records[i].index = 500;
    SetWideField(records[i].loginName, "user" + std::to_string(i));
  }
  const std::size_t bytes = records.size() * sizeof(tagClientCredentials);
  struct Case {
    int count;
    std::size_t size;
    bool accepted;
  };
  // The size must match the count exactly: 4 records do not fit the bytes of 3, and bytes - 1 is
  // no whole number of records. The order matters, because the last case, an empty list, clears
  // what the first one stored and so gives the count of 0 checked below.
  for (const Case& c : {Case{3, bytes, true}, Case{4, bytes, false}, Case{-1, bytes, false}, Case{1001, bytes, false},
                        Case{2, bytes - 1, false}, Case{0, 0, true}}) {
    EXPECT_EQ(m_editor.SetClientCredentialsList(c.count, records.data(), c.size), c.accepted) << c.count << " " << c.size;
  }
  EXPECT_EQ(m_config.Credentials().Count(), 0);
  ASSERT_TRUE(m_editor.SetClientCredentialsList(3, records.data(), bytes));
  EXPECT_EQ(Record(2).index, 2);
  EXPECT_EQ(WideFieldToUtf8(Record(2).loginName), "user2");
  EXPECT_EQ(m_config.Credentials().Count(), 3);
  EXPECT_FALSE(Took(ChangeItem::SomeCredentials, -1)) << "a list marks nothing";
}

TEST_F(CredentialsEditorTest, FieldSettersNeitherMarkNorSave) {
  // The name has 34 characters and is cut to 20, yet the call still succeeds.
  ASSERT_TRUE(m_editor.SetClientLoginName(9, "a-very-long-login-name-that-is-cut"));
  ASSERT_TRUE(m_editor.SetClientLoginPassword(9, "pw"));
  EXPECT_EQ(WideFieldToUtf8(Record(9).loginName).size(), 20u);
  EXPECT_EQ(m_config.Credentials().Count(), 10);
  m_editor.SetMasterLoginName("root");
  m_editor.SetMasterLoginPassword("pw");
  EXPECT_EQ(WideFieldToUtf8(Record(-1).loginName), "root");
  // The client setter refuses -1, although Record(-1) reads the master record; that one is written
  // through its own two setters.
  EXPECT_FALSE(m_editor.SetClientLoginName(-1, "x"));
  EXPECT_FALSE(Took(ChangeItem::SomeCredentials, -1));
  EXPECT_FALSE(Tracker().SaveSchedule().IsSavePending());
}

}  // namespace
}  // namespace orun
