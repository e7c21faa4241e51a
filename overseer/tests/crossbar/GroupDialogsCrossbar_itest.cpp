// The group and remote label dialogs' logic over a real console session
// against a real Crossbar, with orun-admin, a second administration client,
// reading back what the server then holds: a party line added and given
// three members (one per mode) even after this session asked for another
// party line's members, a fixed group's members, a deleted group, remote
// labels renamed and cleared; the saved SystemConfiguration.txt, and the
// remote label's flags after a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/link/CLink.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleDialogSession.h"
#include "overseer/CGroupConfigurationEditLogic.h"
#include "overseer/CGroupConfigurationLogic.h"
#include "overseer/CGroupConfigurationMembershipLogic.h"
#include "overseer/CRemoteConfigurationEditLogic.h"
#include "overseer/CRemoteConfigurationLogic.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "platform/File.h"
#include "platform/Text.h"

namespace orun {
namespace {

using test::CConsole;
using test::kWaitMs;
using M = CGroupConfigurationMembershipLogic;

std::string ClientInSection(int id, int index, const char* section, const char* name, const char* type,
                            const char* extra = "") {
  return "[" + std::string(section) + "]\nLABEL_ID = " + std::to_string(id) +
         "\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = " + std::to_string(index) + "\nLABEL_TYPE = " + type +
         "\nSELECTOR_NAME = \"" + name + "\"\nLOGIN_NAME = \"" + section + "\"\nLOGIN_PASSWORD = \"pw\"\n" + extra;
}

// Panels, Portlink clients (an RTS trunk among them), a SIP telephone, a
// party line, a fixed group, an RTS and a Delec system with labels; RTS
// trunking (the trunk master is never reached, which changes nothing here).
const std::string kGroupDialogsSystem =
    "IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER = 127.0.0.1\nIP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1\n"
    "IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA = 9\n" +
    ClientInSection(10001, 0, "desk1", "Desk One", "DSK_DESKTOP_PANEL", "SELECTOR_NAME_LISTEN_ONLY = \"Desk Ear\"\n") +
    ClientInSection(10002, 1, "desk2", "Desk Two", "DSK_DESKTOP_PANEL") +
    ClientInSection(10003, 2, "wire", "Wire", "PTX_FOUR_WIRE_INTERFACE", "SELECTOR_NAME_LISTEN_ONLY = \"Wire Ear\"\n") +
    ClientInSection(10004, 3, "radio", "Radio", "PTX_TWO_WAY_RADIO_INTEFACE") +
    ClientInSection(10005, 4, "trunk", "Trunk", "PTX_TELEX_TRUNK") +
    ClientInSection(10006, 5, "phone", "Phone", "SIP_TELEPHONE_ADAPTER") +
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n"
    "[fg1]\nLABEL_ID = 10020\nLABEL_CATEGORY = ORUN_FIXED_GROUP\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Group One\"\n"
    "[~RTS Main~]\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = 0\nSYSTEM_NAME = \"RTS Main\"\n"
    "[~Delec Box~]\nSYSTEM_TYPE = DELEC\nSYSTEM_INDEX = 1\nSYSTEM_NAME = \"Delec Box\"\n"
    "[port5]\nLABEL_ID = 10030\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = 0\nLABEL_CATEGORY = TELEX_PORT\n"
    "LABEL_INDEX = 5\nSELECTOR_NAME = \"Port Five\"\nEXTERNAL_NAME_LONG = \"PORT5\"\nEXTERNAL_NAME_SHORT = \"P5\"\n"
    "SELECTOR_ASSIGNMENT_RESTRICTION = NO_REMOTE_ASSIGNMENT_BY_ADMINISTRATOR\n"
    "SELECTOR_ASSIGNMENT_RESTRICTION = NO_REMOTE_ASSIGNMENT_BY_USER\n"
    "[channel]\nLABEL_ID = 10040\nSYSTEM_TYPE = DELEC\nSYSTEM_INDEX = 1\nLABEL_CATEGORY = DELEC_CHANNEL_3\n"
    "LABEL_INDEX = 7\nEXTERNAL_NAME_LONG = \"DLC7\"\n";

class GroupDialogsAgainstCrossbar : public ::testing::Test {
 protected:
  ~GroupDialogsAgainstCrossbar() override { CLink::ShutdownLinks(); }

  // orun-admin logged in as the master administrator: its output lines.
  std::string Admin(const std::string& arguments) const {
    const char* admin = std::getenv("ORUN_ADMIN");
    if (admin == nullptr) return "ORUN_ADMIN names no orun-admin program";
    const std::string command = std::string(admin) + " --port " + std::to_string(m_crossbar.port) +
                                " --name admin --password masterpw --timeout-ms 20000 " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      pclose(pipe);
    }
    return output;
  }
  // Until the session has sent everything and every request was answered.
  bool Settle(CConsole& console) {
    return console.Pump([&] { return !console.session.HasUnsentMessages() && console.session.PendingRequests() == 0; });
  }
  // Opens the membership dialog's logic and waits for the members.
  bool Fill(CConsole& console, M& membership) {
    membership.Start({});
    return console.Pump([&] { return membership.GetFetch() != M::Fetch::Waiting; }) &&
           membership.GetFetch() == M::Fetch::Filled;
  }
  static int Row(const std::vector<ConsoleListRow>& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].cells[1] == name) return static_cast<int>(i);
    return -1;
  }
  // The saved configuration as UTF-8 lines "KEY = value".
  std::string SavedFile() const {
    const std::optional<std::string> bytes = ReadWholeFile(m_folder / "crossbar/SystemConfiguration.txt");
    if (!bytes) return {};
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
      units += static_cast<char16_t>(static_cast<std::uint8_t>((*bytes)[i]) |
                                     static_cast<std::uint8_t>((*bytes)[i + 1]) << 8);
    std::string text;
    for (char c : Utf16ToUtf8(units)) {
      if (c == '\r') continue;
      if (c == '=')
        while (!text.empty() && text.back() == ' ') text.pop_back();
      text += c == '=' ? " =" : std::string(1, c);
    }
    return text;
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kGroupDialogsSystem};
};

TEST_F(GroupDialogsAgainstCrossbar, GroupsMembersAndRemoteLabelsReachTheServerAndItsFile) {
  CConsole console("Groups", m_crossbar.port);
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  ASSERT_EQ(console.session.GetTrunkingKind(), TrunkingKind::Rts);
  CConsoleDialogSession session(console.session);
  ConsoleListSort listSort, memberSort, remoteSort;

  // A new party line.
  CGroupConfigurationEditLogic add(console.store, session, CGroupConfigurationEditLogic::kNewGroup);
  GroupEditFields fields = add.Initial();
  fields.selectorName = "Studio PL";
  fields.description = "the studio";
  ASSERT_TRUE(add.Ok(fields).close);
  const int partyLine = add.Label();
  ASSERT_TRUE(Settle(console));
  ASSERT_NE(Admin("--print-burst").find("label \"Studio PL\""), std::string::npos);

  // Three members, one per mode (the last one inserted twice: it moves to
  // the second mode, since Crossbar refuses a list naming a client twice);
  // meanwhile this session asks for another party line's members, so the
  // update must not go out against that list.
  {
    M membership(console.store, session, partyLine, memberSort);
    ASSERT_TRUE(Fill(console, membership));
    EXPECT_TRUE(membership.Members().empty());
    EXPECT_EQ(Row(membership.NonMembers(), "Desk One"), -1);  // no panels
    EXPECT_EQ(Row(membership.NonMembers(), "Trunk"), -1);     // no trunks
    const std::pair<const char*, int> inserts[] = {{"Wire", M::kTalkOnly}, {"Phone", M::kListenOnly},
                                                   {"Radio", M::kTalkAndListen}, {"Radio", M::kListenOnly}};
    for (const auto& [name, button] : inserts) {
      membership.SelectNonMember(Row(membership.NonMembers(), name));
      ASSERT_EQ(membership.Insert(button), "");
    }
    ASSERT_EQ(membership.Members().size(), 3u);
    EXPECT_EQ(membership.Members()[2].cells[0], "Wire Ear");  // talk only: its listen-only name
    bool answered = false;
    ASSERT_TRUE(console.session.Request(this, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, 10010, nullptr, 0,
                                        MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 10010,
                                        [&](const ConsoleMessage* reply) { answered = reply != nullptr; }));
    ASSERT_TRUE(console.Pump([&] { return answered; }));
    ASSERT_TRUE(membership.Ok());
  }
  ASSERT_TRUE(Settle(console));
  const std::string members = Admin("--send 6023:" + std::to_string(partyLine) + "= --wait-for 6024");
  EXPECT_NE(members.find("party line " + std::to_string(partyLine) + " members"), std::string::npos) << members;
  for (const char* entry : {" 2:1", " 5:2", " 3:2"}) EXPECT_NE(members.find(entry), std::string::npos) << members;
  EXPECT_EQ(members.find(" 3:3"), std::string::npos) << members;
  EXPECT_EQ(members.find(" 0:"), std::string::npos) << members;

  // The fixed group's members: a panel and a Portlink client, read back by
  // orun-admin and by the dialog opened again.
  {
    M membership(console.store, session, 10020, memberSort);
    ASSERT_TRUE(Fill(console, membership));
    for (const char* name : {"Desk One", "Wire"}) {
      membership.SelectNonMember(Row(membership.NonMembers(), name));
      ASSERT_EQ(membership.Insert(M::kTalkAndListen), "");
    }
    ASSERT_TRUE(membership.Ok());
  }
  ASSERT_TRUE(Settle(console));
  EXPECT_NE(Admin("--send 6026:0= --wait-for 6027").find("param 0 bytes 125 members 0 2\n"), std::string::npos);
  {
    M membership(console.store, session, 10020, memberSort);
    ASSERT_TRUE(Fill(console, membership));
    ASSERT_EQ(membership.Members().size(), 2u);
    EXPECT_EQ(membership.Members()[0].cells[0], "Desk One");
  }

  // A group added, then deleted from the list: gone for orun-admin.
  CGroupConfigurationEditLogic doomed(console.store, session, CGroupConfigurationEditLogic::kNewGroup);
  fields = doomed.Initial();
  fields.kind = 2;
  fields.selectorName = "Doomed";
  ASSERT_TRUE(doomed.Ok(fields).close);
  ASSERT_TRUE(Settle(console));
  {
    CGroupConfigurationLogic list(console.store, session, listSort);
    list.SelectRow(FindListRow(list.Rows(), doomed.Label()));
    list.DeleteCurrent([](std::string_view, std::string_view) { return true; });
  }
  ASSERT_TRUE(Settle(console));
  ASSERT_TRUE(console.Pump([&] { return console.store.GetLabelRecord(doomed.Label()) == nullptr; }));
  const std::string burst = Admin("--print-burst");
  EXPECT_EQ(burst.find("label \"Doomed\""), std::string::npos);
  EXPECT_NE(burst.find("label \"Studio PL\""), std::string::npos);

  // Remote labels with their system names.
  CRemoteConfigurationLogic remote(console.store, session, remoteSort);
  ASSERT_EQ(remote.Rows().size(), 2u);
  EXPECT_EQ(remote.Rows()[0].cells[0], "Delec Box");
  EXPECT_EQ(remote.Rows()[1].cells[0], "RTS Main");
  EXPECT_EQ(remote.Rows()[1].cells[3], "Port Five");
  tagLabelInfo before;
  std::memcpy(&before, console.store.GetLabelRecord(10030), sizeof before);
  {
    CRemoteConfigurationEditLogic edit(console.store, session, 10030);
    RemoteEditFields remoteFields = edit.Initial();
    remoteFields.selectorName = "Desk One";  // a local client's name
    EXPECT_EQ(edit.Ok(remoteFields), kRemoteNameExistsText);
    remoteFields.selectorName = "Line One";  // a party line's: accepted
    EXPECT_EQ(edit.Ok(remoteFields), "");
    remoteFields.selectorName = "";
    remoteFields.description = "cleared";
    remoteFields.latchDisabled = true;
    remoteFields.showWhenOffline = true;
    EXPECT_EQ(edit.Ok(remoteFields), "");
  }
  ASSERT_TRUE(Settle(console));
  // The server's push of the record comes back into the store as it was sent.
  const tagLabelInfo* after = console.store.GetLabelRecord(10030);
  ASSERT_TRUE(console.Pump([&] { return console.store.GetDescription(10030) == "cleared"; }));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(after);
  for (int at = 116; at < 158; ++at) EXPECT_EQ(bytes[at], 0) << "SELECTOR_NAME byte " << at;
  EXPECT_EQ(std::memcmp(bytes + 2, reinterpret_cast<const std::uint8_t*>(&before) + 2, 6), 0);
  EXPECT_EQ(after->selectorAssignmentRestriction & 0x0C, 0x0C);
  EXPECT_EQ(CRemoteConfigurationLogic(console.store, session, remoteSort).Cells(10030)[3], "PORT5");
  EXPECT_NE(Admin("--print-burst").find("param 10030 bytes 300 label \"\""), std::string::npos);

  // Everything is in the saved file once the save delay has passed.
  const bool saved = test::WaitFor([&] {
    const std::string text = SavedFile();
    return text.find("\"Studio PL\"") != std::string::npos && text.find("\"Doomed\"") == std::string::npos &&
           text.find("\"cleared\"") != std::string::npos;
  }, kWaitMs);
  const std::string text = SavedFile();
  ASSERT_TRUE(saved) << text;
  const auto section = [&](const std::string& head) {
    const std::size_t at = text.find(head);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('[', at + 1) - at);
  };
  std::int16_t number = -1;
  ASSERT_TRUE(console.store.GetLabelNumber(partyLine, number));
  const std::string line = " = _pl." + std::to_string(number) + "_";
  EXPECT_NE(section("[wire]").find("SELECTOR_TALK" + line), std::string::npos) << text;
  EXPECT_NE(section("[phone]").find("SELECTOR_LISTEN" + line), std::string::npos) << text;
  EXPECT_NE(section("[radio]").find("SELECTOR_LISTEN" + line), std::string::npos) << text;
  const std::string group = section("[_group.0_]");
  EXPECT_NE(group.find("MEMBER = desk1\nMEMBER = wire\n"), std::string::npos) << group;
  const std::string port = section("[_t.0.port.5_]");
  EXPECT_EQ(port.find("SELECTOR_NAME ="), std::string::npos) << port;
  EXPECT_NE(port.find("DESCRIPTION = \"cleared\""), std::string::npos) << port;

  // A restart keeps what the remote label dialog set beside the names.
  console.session.Logout();
  m_crossbar.process.Stop();
  m_crossbar.Restart();
  CConsole again("Again", m_crossbar.port);
  ASSERT_EQ(again.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  CConsoleDialogSession againSession(again.session);
  const RemoteEditFields kept = CRemoteConfigurationEditLogic(again.store, againSession, 10030).Initial();
  EXPECT_TRUE(kept.latchDisabled);
  EXPECT_TRUE(kept.showWhenOffline);
  EXPECT_EQ(kept.description, "cleared");
}

}  // namespace
}  // namespace orun
