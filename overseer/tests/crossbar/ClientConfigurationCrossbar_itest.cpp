// The client list and client edit logic driven over a real console session
// against a real Crossbar, a second console watching what the server
// pushes: Add, Edit, Duplicate, Link of 401 clients and Delete of their
// template reach the other console and the saved configuration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/link/CLink.h"
#include "common/records/RecordFields.h"
#include "overseer/CClientConfigurationEditLogic.h"
#include "overseer/CClientConfigurationLogic.h"
#include "overseer/CConsoleConfigurationLink.h"
#include "overseer/tests/ClientConfigurationFakes.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/DaemonProcess.h"

namespace orun {
namespace {

using C = CClientConfigurationLogic;
using E = CClientConfigurationEditLogic;
constexpr int kBulkClients = 400;

std::string Client(int id, int index, const std::string& name, const std::string& login,
                   const char* type = "DSK_DESKTOP_PANEL") {
  return "[" + login + "]\nLABEL_ID = " + std::to_string(id) + "\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = " +
         std::to_string(index) + "\nLABEL_TYPE = " + type + "\nSELECTOR_NAME = \"" + name + "\"\nLOGIN_NAME = \"" +
         login + "\"\nLOGIN_PASSWORD = \"pw\"\n";
}

std::string System() {
  std::string text = Client(10001, 0, "Desk One", "desk1") + Client(10002, 1, "Wire", "wire", "PTX_FOUR_WIRE_INTERFACE");
  for (int i = 0; i < kBulkClients; ++i)
    text += Client(10003 + i, 2 + i, "Bulk " + std::to_string(i), "bulk" + std::to_string(i));
  return text;
}

class ClientConfigurationAgainstCrossbar : public ::testing::Test {
 protected:
  ~ClientConfigurationAgainstCrossbar() override { CLink::ShutdownLinks(); }

  // Both consoles moved on until `done`.
  bool Settle(const std::function<bool()>& done) {
    return test::WaitFor([&] {
      for (test::CConsole* console : {&m_admin, &m_watcher}) {
        (void)console->session.WaitForWake(20);
        console->session.ProcessMessages();
      }
      return done();
    }, test::kWaitMs);
  }
  std::string SavedFile() const {
    const auto bytes = ReadWholeFile(m_crossbar.DataFolder() + "/SystemConfiguration.txt");
    if (!bytes || bytes->size() < 2) return {};
    return Utf16ToUtf8(LeBytesToUtf16(bytes->substr(2)));
  }
  // The watcher's copy of a client's record of one kind, asked from the server.
  std::vector<std::uint8_t> Ask(MessageId id, MessageId reply, int client) {
    std::vector<std::uint8_t> payload;
    bool answered = false;
    EXPECT_TRUE(m_watcher.session.Request(this, id, static_cast<std::uint16_t>(client), nullptr, 0, reply, client,
                                          [&](const ConsoleMessage* message) {
                                            answered = true;
                                            if (message) payload = message->payload;
                                          }));
    EXPECT_TRUE(Settle([&] { return answered; }));
    return payload;
  }
  std::int16_t AudioTemplate(int client) {
    std::int16_t id = -2;
    (void)m_watcher.store.GetAudioSettingsTemplate(client, id);
    return id;
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", System()};
  test::CConsole m_admin{"Admin", m_crossbar.port};
  test::CConsole m_watcher{"Watcher", m_crossbar.port};
};

TEST_F(ClientConfigurationAgainstCrossbar, ChangesFromTheListReachTheServerAnotherConsoleAndTheFile) {
  ASSERT_EQ(m_admin.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  ASSERT_EQ(m_watcher.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  // orun-admin logged in beside them, until the credentials of the three clients changed came.
  const char* adminProgram = std::getenv("ORUN_ADMIN");
  ASSERT_NE(adminProgram, nullptr);
  const std::string adminLog = m_folder / "admin.txt";
  test::CDaemonProcess admin;
  admin.Start({adminProgram, "--port", std::to_string(m_crossbar.port), "--name", "admin", "--password", "masterpw",
               "--wait-for", "2009:3", "--timeout-ms", "30000"},
              {}, adminLog);
  ASSERT_TRUE(test::WaitFor([&] {
    const auto text = ReadWholeFile(adminLog);
    return text && text->find("configuration: ") != std::string::npos;
  }, test::kWaitMs)) << admin.LogTail();
  CConsoleConfigurationLink link(m_admin.session);
  test::CFakeListView view;
  test::CFakeDialogOpener dialogs;
  C list(view, link, m_admin.store, dialogs);
  // The edit dialog as the list runs it, with what the administrator types.
  std::function<void(test::CFakeEditView&)> typing;
  view.edit = [&](int client, int source) {
    test::CFakeEditView fields;
    E edit(fields, link, m_admin.store, client, source);
    edit.Open();
    EXPECT_TRUE(m_admin.Pump([&] { return !edit.IsWaitingForSource(); }));
    typing(fields);
    edit.OnOk();
    EXPECT_TRUE(fields.messages.empty()) << fields.messages.front();
    return edit.ClientIndex();
  };
  list.Open();
  ASSERT_EQ(list.RowCount(), kBulkClients + 2);
  const auto rowOf = [&](int client) {
    for (int row = 0; row < list.RowCount(); ++row)
      if (list.ClientOfRow(row) == client) return row;
    return -1;
  };
  const auto click = [&](std::vector<int> rows) {
    view.selection = std::move(rows);
    list.OnClick();
  };

  // Add: credentials, then the label record, for the first free number.
  typing = [](test::CFakeEditView& fields) {
    fields.SetText(E::kLoginName, "new one");
    fields.SetText(E::kPassword, "secret");
    fields.SetText(E::kTalkName, "Added");
    fields.SetText(E::kDescription, "a \"new\" desk");
  };
  list.OnButton(C::kAdd);
  const int added = list.CurrentClient();
  ASSERT_EQ(added, kBulkClients + 2);
  ASSERT_TRUE(Settle([&] {
    const tagClientCredentials* credentials = m_watcher.store.GetClientCredentials(added);
    return m_watcher.store.GetLabelText(added, 1, false) == "Added" && credentials &&
           WideFieldToUtf8(credentials->loginName) == "new_one";
  })) << m_crossbar.process.LogTail();
  EXPECT_EQ(WideFieldToUtf8(m_watcher.store.GetClientCredentials(added)->loginPassword), "secret");
  std::size_t size = 0;
  const tagLabelInfo* record = m_watcher.store.GetLabelRecord(m_watcher.store.GetLabelId(kKindClient, added), size);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->labelType, 10);
  EXPECT_EQ(record->rtsAlphaFunctionType, kNoRtsAlphaType);
  EXPECT_EQ(m_watcher.store.GetDescription(added), "a 'new' desk");

  // Edit the first client.
  click({rowOf(0)});
  typing = [](test::CFakeEditView& fields) { fields.SetText(E::kTalkName, "Desk Renamed"); };
  list.OnButton(C::kEdit);
  ASSERT_TRUE(Settle([&] { return m_watcher.store.GetLabelText(0, 1, false) == "Desk Renamed"; }));

  // Duplicate the four-wire client: its records asked first, then sent for the new one.
  click({rowOf(1)});
  typing = [](test::CFakeEditView& fields) {
    fields.SetText(E::kLoginName, "wire2");
    fields.SetText(E::kTalkName, "Wire Two");
  };
  list.OnButton(C::kDuplicate);
  const int copy = list.CurrentClient();
  ASSERT_EQ(copy, added + 1);
  ASSERT_TRUE(Settle([&] { return m_watcher.store.GetLabelText(copy, 1, false) == "Wire Two"; }));
  EXPECT_EQ(m_watcher.store.ClientTypeOf(copy), 50);
  for (const auto& [ask, reply] :
       {std::pair{MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS},
        {MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS}}) {
    const std::vector<std::uint8_t> source = Ask(ask, reply, 1);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(Ask(ask, reply, copy), source) << static_cast<int>(ask);
  }

  // orun-admin saw the credentials, then the label record, of each new client.
  ASSERT_TRUE(test::WaitFor([&] { return !admin.IsAlive(); }, test::kWaitMs)) << admin.LogTail();
  const std::string adminText = ReadWholeFile(adminLog).value_or("");
  for (const auto& [client, login] : {std::pair{added, "new_one"}, {copy, "wire2"}}) {
    const std::string label = std::to_string(m_admin.store.GetLabelId(kKindClient, client));
    EXPECT_NE(adminText.find("received 2009 CONFIGURATION_DATA_CLIENT_CREDENTIALS param " + std::to_string(client) +
                             " bytes 86 name \"" + login + "\""),
              std::string::npos)
        << adminText;
    EXPECT_NE(adminText.find("received 2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param " + label + " bytes 300"),
              std::string::npos)
        << adminText;
  }

  // Link the audio settings of every bulk client and the added one to the first client's.
  click({rowOf(0)});
  std::vector<int> rows;
  for (int i = 0; i < kBulkClients; ++i) rows.push_back(rowOf(2 + i));
  rows.push_back(rowOf(added));
  click(rows);
  list.OnButton(C::kLinkAudioSettings);
  ASSERT_TRUE(Settle([&] {
    for (int i = 0; i < kBulkClients; ++i)
      if (AudioTemplate(2 + i) != 10001) return false;
    return AudioTemplate(added) == 10001;
  }));

  // Deleting the template unlinks them all first.
  click({rowOf(0)});
  list.OnButton(C::kDelete);
  ASSERT_TRUE(Settle([&] {
    if (m_watcher.store.GetLabelRecord(10001) != nullptr) return false;
    for (int i = 0; i < kBulkClients; ++i)
      if (AudioTemplate(2 + i) != -1) return false;
    return AudioTemplate(added) == -1;
  }));

  // The file holds it all once the save delay has passed.
  std::string saved;
  ASSERT_TRUE(test::WaitFor([&] {
    saved = SavedFile();
    return saved.find("\"Wire Two\"") != std::string::npos && saved.find("LABEL_ID = 10001") == std::string::npos;
  }, 40000)) << saved.substr(0, 2000);
  for (const char* text : {"\"new_one\"", "\"Added\"", "\"a 'new' desk\"", "\"wire2\""})
    EXPECT_NE(saved.find(text), std::string::npos) << text;
  EXPECT_EQ(saved.find("AUDIO_SETTINGS_TEMPLATE"), std::string::npos);
}

// The duplicate check sees names as they will be stored: a client added as
// O"Brien by one console is stored as O'Brien; the other console, which knows
// it only from Crossbar, refuses a second O"Brien; so does a console logged in
// after a restart, which knows it only from the file; and the file holds one.
TEST_F(ClientConfigurationAgainstCrossbar, ANameTypedWithADoubleQuoteIsCheckedAsStored) {
  ASSERT_EQ(m_admin.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  ASSERT_EQ(m_watcher.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  const auto add = [](test::CConsole& console, const char* login) {
    CConsoleConfigurationLink link(console.session);
    test::CFakeEditView fields;
    E edit(fields, link, console.store, -1, -1);
    edit.Open();
    fields.SetText(E::kLoginName, login);
    fields.SetText(E::kPassword, "pw");
    fields.SetText(E::kTalkName, "O\"Brien");
    edit.OnOk();
    EXPECT_TRUE(console.Pump([&] { return !console.session.HasUnsentMessages(); }));
    return fields.messages;
  };
  EXPECT_TRUE(add(m_admin, "first").empty());
  ASSERT_TRUE(Settle([&] {
    std::int16_t label = -1;
    while (m_watcher.store.GetNextLabel(label, kKindClient, 0) >= 0)
      if (m_watcher.Name(label) == "O'Brien") return true;
    return false;
  }));
  const std::vector<std::string> refused{std::string("Error: ") + E::kTalkNameExists};
  EXPECT_EQ(add(m_watcher, "second"), refused);
  m_admin.session.Logout();
  m_watcher.session.Logout();
  m_crossbar.process.Stop();
  m_crossbar.Restart();
  {
    test::CConsole again("Again", m_crossbar.port);
    ASSERT_EQ(again.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
    EXPECT_EQ(add(again, "third"), refused);
    again.session.Logout();
  }
  m_crossbar.process.Stop();
  const std::string text = SavedFile();
  const std::string stored = "SELECTOR_NAME                                     = \"O'Brien\"";
  ASSERT_NE(text.find(stored), std::string::npos) << text;
  EXPECT_EQ(text.find(stored, text.find(stored) + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("[second]"), std::string::npos);
  EXPECT_EQ(text.find("[third]"), std::string::npos);
}

}  // namespace
}  // namespace orun
