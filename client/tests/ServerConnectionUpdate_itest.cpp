// The client's handshake and update download against scripted servers: a
// bare TCP peer on loopback plays Crossbar byte for byte, so each test
// shows one answer the client must survive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/CServerConnectionHandler.h"
#include "tests/support/PackedVersion.h"
#include "client/tests/ScriptedServerMessages.h"
#include "tests/support/ValueBytes.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "common/net/MessageCatalogue.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CRawTcpPeer;
using test::Frame;
using test::PackedWindowsVersion;
using Bytes = std::vector<std::uint8_t>;

// Comes back from GetOfferedVersion and as 0x44000100 in the download folder's name.
constexpr std::uint32_t kPackage = 0x44000100u;

// The login part's stand-in: notes that the login's turn came.
class CLoginTurn : public virtual CConnectionHandler {
 public:
  void OnConnected() override {}
  void OnMessage(std::uint16_t, std::uint16_t, const std::uint8_t*, int) override {}
  void ProcessState() override {
    reached.store(true);
    SetProtocolState(10);
  }
  void OnDisconnected() override {}
  // Written on the link's thread and polled from the test's, hence atomic.
  std::atomic<bool> reached{false};
};

using CLoginTurnHandler = CServerConnectionHandler<CLoginTurn>;

// Byte i is i * 13 + seed, cut to 8 bits: seed 1 gives 1, 14, 27. The pattern repeats every 256
// bytes, and a block of 16,350 bytes is not a multiple of that, so a block stored in another one's
// place shows up when the files are compared.
Bytes Pattern(std::size_t n, int seed) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
  return bytes;
}

// Polls about once a millisecond, so done may run many times and should only look. The last call
// catches a condition that came true during the final sleep.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < test::kDefaultWaitMs; ++i) {
    if (done()) return true;
    SleepMs(1);
  }
  return done();
}

// An id of 0xFFFF means that no message came, so a check of the id also catches a closed link or a
// wait that ran out.
struct Message {
  std::uint16_t id = 0xFFFF;
  std::uint16_t parameter = 0;
  Bytes payload;
};

// Crossbar's side, scripted.
class ScriptedServer : public ::testing::Test {
 protected:
  void Connect(std::vector<std::string> commandLine = {}) {
    ClientProgramIdentity identity;
    identity.applicationId = kApplicationIdDeskset;
    identity.packedVersion = PackedWindowsVersion(4, 3, 3, 1);
    identity.commandLine = std::move(commandLine);
    // This replaces the handler of an earlier round, whose link EndLink must have ended by then.
    m_handler = std::make_unique<CLoginTurnHandler>(identity);
    const std::uint16_t port = m_server.Listen();
    ASSERT_NE(port, 0);
    ASSERT_EQ(m_socket.Connect("127.0.0.1", 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(m_handler->Start(m_socket));
    ASSERT_TRUE(m_server.AcceptOne(test::kDefaultWaitMs));
    const Message request = Next();
    ASSERT_EQ(request.id, Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
    // The request is an application id and a packed version, 4 little-endian bytes each. Reading
    // them at fixed offsets checks the layout on the wire and not just the struct.
    ASSERT_EQ(request.payload.size(), 8u);
    EXPECT_EQ(GetLe32(request.payload.data()), kApplicationIdDeskset);
    EXPECT_EQ(GetLe32(request.payload.data() + 4), PackedWindowsVersion(4, 3, 3, 1));
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, when the link may still be up. It ends the link
    // before TMPDIR is taken away.
    EndLink();
    unsetenv("TMPDIR");  // the folder goes with the test; the next test makes its own
  }
  // Ends the link and waits until its self-deleting thread is gone, so the
  // handler can go.
  void EndLink() {
    // A test that has already ended its link leaves no handler, so the call from TearDown does
    // nothing.
    if (!m_handler) return;
    (void)m_handler->Disconnect();
    CLink::ShutdownLinks();
    m_handler.reset();
    m_server.Close();
    m_socket.Close();
    // Bytes left from this link would otherwise be read as the start of the next link's first
    // message.
    m_pending.clear();
  }

  // The next message from the client other than a keep-alive.
  Message Next() {
    const test::ScriptedMessage next = test::NextClientMessage(m_server, m_pending, test::kDefaultWaitMs);
    return {next.id, next.parameter, next.payload};
  }
  // The next message must be a component request (5 or 7) for component/block.
  void ExpectRequest(MessageId id, std::uint16_t component, std::uint16_t block) {
    const Message message = Next();
    ASSERT_EQ(message.id, Id(id));
    ASSERT_EQ(message.payload.size(), 8u);
    // The payload holds the application id at 0, the component at 4 and the block at 6, all
    // little-endian; a component info request carries block 0.
    EXPECT_EQ(GetLe32(message.payload.data()), kApplicationIdDeskset);
    EXPECT_EQ(GetLe16(message.payload.data() + 4), component);
    EXPECT_EQ(GetLe16(message.payload.data() + 6), block);
  }

  void SendCompatibility(std::uint32_t serverId, std::uint32_t version, bool compatible, bool update) {
    CompatibilityResponsePayload answer{};
    answer.applicationId = serverId;
    answer.packedVersion = version;
    answer.compatible = compatible ? 1 : 0;
    answer.updateAvailable = update ? 1 : 0;
    ASSERT_TRUE(m_server.Send(Frame(2, 0, test::AsBytes(answer))));
  }
  // An accepted Crossbar offering a package of components totalling bytes.
  void Offer(std::uint16_t components, std::uint32_t bytes, bool prompt) {
    SendCompatibility(kApplicationIdCrossbar, PackedWindowsVersion(4, 3, 3, 1), true, true);
    ASSERT_EQ(Next().id, Id(MessageId::APPLICATION_INFO_REQUEST));
    ApplicationInfoResponsePayload info{};
    info.packedVersion = kPackage;
    info.totalBytes = bytes;
    info.fileCount = components;
    info.prompt = prompt ? 1 : 0;
    ASSERT_TRUE(m_server.Send(Frame(4, 0, test::AsBytes(info))));
    // Returns true once the offer has arrived, so a test can read its values and give its decision
    // straight afterwards.
    ASSERT_TRUE(m_handler->WaitForUpdateCheck(test::kDefaultWaitMs));
  }
  void SendComponent(const std::string& name, std::uint32_t bytes, std::uint8_t launch) {
    ApplicationComponentInfoResponsePayload info{};
    Utf8ToField(name, info.fileName, std::size(info.fileName));
    info.fileBytes = bytes;
    info.launch = launch;
    ASSERT_TRUE(m_server.Send(Frame(6, 0, test::AsBytes(info))));
  }
  void SendBlock(std::uint16_t block, const Bytes& data) {
    // A block starts with its number and its length, 2 bytes each, so 100 data bytes make a
    // payload of 104. The length field limits a block to 65535 bytes.
    Bytes payload(4);
    PutLe16(payload.data(), block);
    PutLe16(payload.data() + 2, static_cast<std::uint16_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
    ASSERT_TRUE(m_server.Send(Frame(8, 0, payload)));
  }
  // Serves one whole component in blocks of 16,350 bytes.
  void ServeComponent(std::uint16_t index, const std::string& name, const Bytes& data, std::uint8_t launch) {
    ExpectRequest(MessageId::APPLICATION_COMPONENT_INFO_REQUEST, index, 0);
    SendComponent(name, static_cast<std::uint32_t>(data.size()), launch);
    std::uint16_t block = 0;
    // The client asks for one block at a time, so each request is awaited before its block is
    // sent. For 40000 bytes the blocks start at 0, 16350 and 32700, and the last holds 7300. The
    // test for block 0 lets an empty component through once, to be answered with a block without
    // data.
    for (std::size_t at = 0; at < data.size() || block == 0; at += CLoginTurnHandler::kBlockBytes, ++block) {
      ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, index, block);
      const std::size_t n = std::min<std::size_t>(CLoginTurnHandler::kBlockBytes, data.size() - at);
      SendBlock(block, Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                             data.begin() + static_cast<std::ptrdiff_t>(at + n)));
      if (data.empty()) break;
    }
  }

  test::CTempFolder m_temp;  // TMPDIR points here: every download folder is the test's
  CRawTcpPeer m_server;
  CIpSocket m_socket;
  std::unique_ptr<CLoginTurnHandler> m_handler;
  Bytes m_pending;

  // Built from m_temp, so it must stay declared after it.
  std::string m_tmp = m_temp / "tmp";

  void SetUp() override {
    ASSERT_TRUE(CreateFolders(m_tmp));
    // Set before a link's thread exists, because setenv must not run while another thread reads
    // the environment.
    setenv("TMPDIR", m_tmp.c_str(), 1);
  }
};

// directory_iterator gives the names in no fixed order and does not enter subfolders; the tests
// use just the number of entries.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST_F(ScriptedServer, RefusedServersCloseTheLinkAndAnAcceptedOneLetsTheLoginGoOn) {
  struct Row {
    const char* what;
    Bytes answer;
    bool compatible;
  };
  // These answers all say compatible, so a refusal must come from the client's own check of the
  // server id or version. Releases 6 and 7 of 3.3.1 lie on either side of the oldest version it
  // accepts.
  auto answer = [](std::uint32_t id, std::uint32_t version) {
    CompatibilityResponsePayload a{};
    a.applicationId = id;
    a.packedVersion = version;
    a.compatible = 1;
    return test::AsBytes(a);
  };
  const Row rows[] = {
      {"2-byte answer of an old server", Bytes{1, 0}, false},
      {"unknown server id", answer(0x12345678u, PackedWindowsVersion(4, 3, 3, 1)), false},
      {"server older than 3.3.1-7", answer(kApplicationIdCrossbar, PackedWindowsVersion(3, 3, 1, 6)), false},
      {"current server", answer(kApplicationIdCrossbar, PackedWindowsVersion(3, 3, 1, 7)), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Connect();
    ASSERT_TRUE(m_server.Send(Frame(2, 0, row.answer)));
    // False in every row: three servers are refused and the last one offers no update. IsCheckDone
    // and IsCompatible tell these cases apart.
    EXPECT_FALSE(m_handler->WaitForUpdateCheck(test::kDefaultWaitMs));
    EXPECT_TRUE(m_handler->IsCheckDone());
    EXPECT_EQ(m_handler->IsCompatible(), row.compatible);
    if (row.compatible) {
      EXPECT_TRUE(WaitFor([&] { return m_handler->reached.load(); }));
      EXPECT_TRUE(m_handler->IsConnected());
    } else {
      // The closed link is awaited first, so that the flag is read after the login's turn could
      // have come.
      EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
      EXPECT_FALSE(m_handler->reached.load());
    }
    EndLink();
  }
}

TEST_F(ScriptedServer, DownloadsTwoComponentsIntoAPrivateFolderAndLaunchesTheSecondWithTheCommandLine) {
  const std::string record = m_temp / "launched.txt";
  // The script writes three lines: its own folder, its arguments and the password from its
  // environment.
  const std::string scriptText = "#!/bin/sh\n{ echo \"$(dirname \"$0\")\"; echo \"$@\"; echo \"$ORUN_LOGIN_PASSWORD\"; } > '" +
                                 record + "'\n";
  const Bytes script(scriptText.begin(), scriptText.end());
  const Bytes data = Pattern(40000, 1);
  // The password option is in capitals here, which shows that it is recognised whatever its case.
  Connect({"/opt/orun/deskset", "/login_name", "desk1", "/LOGIN_PASSWORD", "secret", "/debug"});
  Offer(2, static_cast<std::uint32_t>(data.size() + script.size()), true);
  EXPECT_TRUE(m_handler->IsConfirmationRequired());
  EXPECT_EQ(m_handler->GetOfferedVersion(), kPackage);
  EXPECT_EQ(m_handler->GetBlockCount(), 3u);  // 40,0xx bytes: two whole blocks and a part
  m_handler->SetUserDecision(true);
  ServeComponent(0, "data.bin", data, 0);
  // The last argument, 0 for data.bin and 2 here, makes setup.sh the component that
  // LaunchUpdateInstaller starts.
  ServeComponent(1, "setup.sh", script, 2);
  ASSERT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
  ASSERT_TRUE(WaitFor([&] { return m_handler->IsDownloadFinished(); }));
  ASSERT_TRUE(m_handler->IsDownloadSuccessful());
  // The figure fits a count that leaves out the block completing a component: 2 of the 3 blocks of
  // data.bin and none for the single block of setup.sh.
  EXPECT_EQ(m_handler->GetBlocksReceived(), 2u);

  const std::string folder = m_handler->GetDownloadFolder();
  // rfind from position 0 can match only at the start, so this checks a prefix; the rest of the
  // name varies from run to run.
  EXPECT_EQ(folder.rfind(m_tmp + "/DSK_Update_0x44000100_", 0), 0u) << folder;
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const auto stored = ReadWholeFile(folder + "/data.bin");
  ASSERT_TRUE(stored);
  EXPECT_EQ(Bytes(stored->begin(), stored->end()), data);

  ASSERT_TRUE(m_handler->LaunchUpdateInstaller());
  // The file exists before the script has written all of it, so the wait goes on until the
  // folder's line and part of the next are there, and the sleep leaves time for the rest.
  // FileExists comes first because the result of ReadWholeFile is dereferenced.
  ASSERT_TRUE(WaitFor([&] { return FileExists(record) && ReadWholeFile(record)->find('\n') != std::string::npos &&
                                   ReadWholeFile(record)->size() > folder.size() + 10; }));
  SleepMs(50);
  // The password option and its value are gone from the arguments, and the value arrives through
  // ORUN_LOGIN_PASSWORD instead; the other arguments keep their order.
  EXPECT_EQ(*ReadWholeFile(record), folder + "\n/opt/orun/deskset /login_name desk1 /debug\nsecret\n");
  ASSERT_EQ(stat((folder + "/setup.sh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ScriptedServer, AWrongBlockRestartsTheComponentWithItsCountersReset) {
  const Bytes data = Pattern(20000, 2);
  Connect();
  Offer(1, static_cast<std::uint32_t>(data.size()), false);
  m_handler->SetUserDecision(true);
  ExpectRequest(MessageId::APPLICATION_COMPONENT_INFO_REQUEST, 0, 0);
  SendComponent("setup.bin", 20000, 1);
  ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 0);
  SendBlock(0, Bytes(data.begin(), data.begin() + CLoginTurnHandler::kBlockBytes));
  ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 1);
  EXPECT_EQ(m_handler->GetBlocksReceived(), 1u);
  // The client asked for block 1. It answers a wrong number by asking for the component's info
  // again, which is the first request ServeComponent expects.
  SendBlock(2, Bytes(100, 0xEE));  // not the block asked for
  ServeComponent(0, "setup.bin", data, 1);
  ASSERT_TRUE(WaitFor([&] { return m_handler->IsDownloadFinished(); }));
  ASSERT_TRUE(m_handler->IsDownloadSuccessful());
  // The 20000 bytes take two blocks, 16350 and 3650. Had the block received before the restart
  // still been counted, this would be 2.
  EXPECT_EQ(m_handler->GetBlocksReceived(), 1u);
  const auto stored = ReadWholeFile(m_handler->GetDownloadFolder() + "/setup.bin");
  ASSERT_TRUE(stored);
  EXPECT_EQ(Bytes(stored->begin(), stored->end()), data);
}

TEST_F(ScriptedServer, BadComponentsAndFailedBlocksEndTheDownloadAndLeaveNothing) {
  struct Row {
    const char* what;
    std::string name;
    std::uint32_t bytes;
    bool failBlock;
  };
  // The package is offered with 1000 bytes in total, so 5000 is too large for it while 100 would
  // fit; the first two rows fail by their names alone.
  const Row rows[] = {
      {"a component named ../x", "../x", 100, false},
      {"an absolute component name", "/tmp/x", 100, false},
      {"a component larger than the package", "big.bin", 5000, false},
      {"a block the server could not read", "setup.bin", 100, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Connect();
    Offer(1, 1000, false);
    m_handler->SetUserDecision(true);
    ExpectRequest(MessageId::APPLICATION_COMPONENT_INFO_REQUEST, 0, 0);
    SendComponent(row.name, row.bytes, 1);
    if (row.failBlock) {
      ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 0);
      // kFailedBlock takes the place of the block number and ends the whole download, whereas a
      // merely wrong number restarts the component.
      SendBlock(CLoginTurnHandler::kFailedBlock, Bytes(CLoginTurnHandler::kBlockBytes, 0));
    }
    EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
    // Both conditions are polled together, so the checks below run after the download has ended
    // and the link is down.
    ASSERT_TRUE(WaitFor([&] { return m_handler->IsDownloadFinished() && !m_handler->IsConnected(); }));
    EXPECT_FALSE(m_handler->IsDownloadSuccessful());
    EXPECT_FALSE(m_handler->LaunchUpdateInstaller());
    EXPECT_TRUE(Entries(m_tmp).empty());
    EndLink();
  }
}

TEST_F(ScriptedServer, DeclinedOrCancelledAfterBlockOneTheLoginGoesOn) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "declined");
    const Bytes data = Pattern(40000, 3);
    Connect();
    Offer(1, 40000, true);
    if (!cancel) {
      m_handler->SetUserDecision(false);
    } else {
      m_handler->SetUserDecision(true);
      ExpectRequest(MessageId::APPLICATION_COMPONENT_INFO_REQUEST, 0, 0);
      SendComponent("setup.bin", 40000, 1);
      ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 0);
      SendBlock(0, Bytes(data.begin(), data.begin() + CLoginTurnHandler::kBlockBytes));
      ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 1);
      // Shows that the download folder exists at this point, so that finding none at the end
      // proves it was deleted.
      EXPECT_EQ(Entries(m_tmp).size(), 1u);
      m_handler->CancelDownload();
      // The client had already asked for block 1 when the cancel came, so the server still
      // delivers it, and the link has to survive that.
      SendBlock(
          1, Bytes(data.begin() + CLoginTurnHandler::kBlockBytes, data.begin() + 2 * CLoginTurnHandler::kBlockBytes));
    }
    ASSERT_TRUE(WaitFor([&] { return m_handler->reached.load(); }));
    EXPECT_TRUE(m_handler->IsConnected());
    // A declined or cancelled download does not count as finished, unlike a failed one, which
    // reports finished without success.
    EXPECT_FALSE(m_handler->IsDownloadFinished());
    // Checked as soon as the login's turn has come, so the folder must be deleted before the login
    // goes on.
    EXPECT_TRUE(Entries(m_tmp).empty());
    EndLink();
  }
}

TEST_F(ScriptedServer, ALinkLostDuringTheDownloadDeletesItsFolder) {
  Connect();
  Offer(1, 40000, false);
  m_handler->SetUserDecision(true);
  ExpectRequest(MessageId::APPLICATION_COMPONENT_INFO_REQUEST, 0, 0);
  SendComponent("setup.bin", 40000, 1);
  ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 0);
  SendBlock(0, Pattern(CLoginTurnHandler::kBlockBytes, 4));
  ExpectRequest(MessageId::APPLICATION_COMPONENT_DATA_REQUEST, 0, 1);
  // Closes the server while block 1 is still owed, so the client has a partly received component
  // on disk.
  m_server.Close();
  // The folder is checked right after this wait, so it has to be gone by the time IsConnected
  // turns false.
  ASSERT_TRUE(WaitFor([&] { return !m_handler->IsConnected(); }));
  EXPECT_FALSE(m_handler->IsDownloadFinished());
  EXPECT_TRUE(Entries(m_tmp).empty());
}

}  // namespace
}  // namespace orun
