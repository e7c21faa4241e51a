/*
 * Runs a whole CApplication through start, restart, failover and shutdown with its surroundings
 * replaced by doubles, and judges it mainly by the order of what it did. States, server-thread
 * steps, activity lines and trap calls go into one shared journal. Create() wires the doubles in
 * and starts the application; a test then waits for a journal entry, changes a double or makes a
 * request, and stops the application before it compares whole sequences. The application works on
 * its own thread meanwhile, so what both sides change is locked or atomic.
 */
#include "server/app/CApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>

#include <mutex>
#include <string>
#include <vector>

#include "common/codec/PayloadKeySetting.h"
#include "common/log/ActivityLog.h"
#include "common/records/DomainLoginKey.h"
#include "common/records/KeySettings.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "common/net/IpAddressText.h"
#include "platform/Text.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/session/CClientSessionTable.h"
#include "server/app/CoreStandIns.h"
#include "server/app/LinkServices.h"
#include "server/session/ISessionLinks.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/PackedValue.h"

namespace orun {
namespace {

// What the application did, in order: states, server-thread steps and
// activity lines, as one sequence.
class CJournal {
 public:
  // Entries arrive from the application's thread while the test reads, so the vector is touched
  // only under the lock.
  void Add(std::string entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
  }
  // Returns a copy, so a caller can walk it without holding up the application.
  std::vector<std::string> Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }
  // Matches whole entries, not parts of them. It must not take the lock itself: Entries() does,
  // and the mutex is not recursive.
  int Count(const std::string& entry) const {
    int n = 0;
    for (const std::string& e : Entries()) n += e == entry ? 1 : 0;
    return n;
  }
  bool Contains(const std::string& entry) const { return Count(entry) > 0; }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

// The log appender is a plain function pointer and cannot carry an object, so it finds the journal
// here. SetUp and TearDown keep it either null or pointing at a live journal.
CJournal* g_journal = nullptr;
void JournalActivity(const char* text) {
  if (g_journal) g_journal->Add(std::string("log: ") + text);
}

// Stands in for the real server threads: a step is written down by name and nothing is started or
// stopped.
class CJournalledSteps final : public IServerThreadSteps {
 public:
  explicit CJournalledSteps(CJournal& journal) : m_journal(journal) {}
  void Run(ServerThreadStep step, const ServerThreadContext&) override {
    m_journal.Add(std::string("step: ") + ServerThreadStepName(step));
  }

 private:
  CJournal& m_journal;
};

// The lock lets a test change the list while the application is asking for it, as
// WaitsForANetworkCardThenStarts does.
class CScriptedCards final : public INetworkCards {
 public:
  std::vector<std::string> LocalIpv4Addresses() override {
    std::lock_guard lock(mutex);
    return addresses;
  }
  void Set(std::vector<std::string> list) {
    std::lock_guard lock(mutex);
    addresses = std::move(list);
  }
  std::mutex mutex;
  std::vector<std::string> addresses{"10.1.2.3", "127.0.0.1"};
};

// A failover service whose local state the test sets; it starts in `initial`.
class CScriptedFailover final : public IFailoverService {
 public:
  explicit CScriptedFailover(FailoverState initial) : m_initial(initial) {}
  // The local state is Unconfigured until this call puts the initial state in force.
  bool Start(const FailoverStart& start) override {
    started = start;
    m_local = m_initial;
    return true;
  }
  bool IsConfigurationReadRequested() const override { return readRequested.load(); }
  // The result is stored before the request is cleared. A test that sees the request gone can
  // therefore rely on the result belonging to it.
  void OnConfigurationRead(bool succeeded) override {
    readResult = succeeded ? 1 : 0;
    readRequested = false;
  }
  FailoverStart started;  // written before the application's first pass
  std::atomic<bool> readRequested{false};
  // -1 means no read has been reported yet, 0 a failed one and 1 a good one.
  std::atomic<int> readResult{-1};
  void Stop() override {}
  FailoverState LocalState() const override { return m_local.load(); }
  // Changes the state without a signal, so the application finds it at its next pass; Become() is
  // the variant that wakes it.
  void SetLocalState(FailoverState state) override { m_local = state; }
  bool IsResetRequested() const override { return resetRequested.load(); }
  void ClearResetRequest() override { resetRequested = false; }
  int FailoverStatus() const override { return status.load(); }
  std::atomic<bool> resetRequested{false};
  // The first status the application sees, which reaches the trap link as "snmp: 3 1".
  std::atomic<int> status{1};
  // As the failover thread changes the state: the application is woken.
  void SetApplicationWake(CWakeSignal* wake) override { m_wake = wake; }
  // The state is stored before the signal, so the woken application already finds the new one. The
  // application must have handed over its wake signal before this is called.
  void Become(FailoverState state) {
    m_local = state;
    m_wake.load()->Signal();
  }

 private:
  const FailoverState m_initial;
  std::atomic<CWakeSignal*> m_wake{nullptr};
  std::atomic<FailoverState> m_local{FailoverState::Unconfigured};
};

// A trap link that writes what it is asked into the journal: "snmp: open",
// "snmp: <type> <body bytes as decimal u32 or text>", "snmp: close".
class CRecordingSnmpLink final : public ISnmpTrapLink {
 public:
  explicit CRecordingSnmpLink(CJournal& journal) : m_journal(journal) {}
  void Open(const std::string&) override { m_journal.Add("snmp: open"); }
  // A body of exactly 4 bytes is taken as a little-endian number: 03 00 00 00 of type 3 becomes
  // "snmp: 3 3". Other bodies are read as text up to a terminating zero, which the sender must
  // supply, and an empty body leaves the type alone. The result is true each time, so no test here
  // sees a failed send.
  bool Send(std::uint16_t type, const std::uint8_t* body, std::uint16_t length, bool needsEvent) override {
    std::string entry = "snmp: " + std::to_string(type);
    if (length == 4) entry += " " + std::to_string(body[0] | body[1] << 8 | body[2] << 16 | body[3] << 24);
    else if (length > 0) entry += std::string(" ") + reinterpret_cast<const char*>(body);
    if (needsEvent) entry += " (with event)";
    m_journal.Add(entry);
    return true;
  }
  void Close() override { m_journal.Add("snmp: close"); }

 private:
  CJournal& m_journal;
};

// A configuration file of the current layout with the given system settings lines.
std::string ConfigurationFile(const std::string& systemLines) {
  // systemLines must end with a line break, or [EOF] would not stand on a line of its own.
  const std::string text = "[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n[SYSTEM_SETTINGS]\r\n" + systemLines + "[EOF]\r\n";
  // FF FE is the byte order mark of UTF-16 little-endian, the form the text is converted to.
  return "\xFF\xFE" + Utf16ToLeBytes(Utf8ToUtf16(text));
}

class CApplicationTest : public ::testing::Test {
 protected:
  // The journal is set before the appender, so the first line logged already has a place to go.
  void SetUp() override {
    g_journal = &journal;
    SetLogPaneAppender(&JournalActivity);
  }
  // The application stops first, while its clock and journal are still in place. The appender is
  // taken away before the journal it writes to. Many tests have called Stop() already, so this is
  // often a second call.
  void TearDown() override {
    if (application) application->Stop();
    SetProcessClock(nullptr);
    SetLogPaneAppender(nullptr);
    g_journal = nullptr;
  }

  // Can be called again within a test for a second run. The journal is not cleared in between, so
  // counts and sequences go on from the first run.
  void Create(FailoverState failoverStart = FailoverState::Active, std::uint32_t passMs = 1) {
    ApplicationServices services;
    services.networkCards = &cards;
    services.registry = &registry;
    services.serverThreads = &steps;
    services.snmp = &snmp;
    // The application owns the service; the test keeps only a plain pointer, taken before
    // ownership passes on. It is set under the mutex because the application may call this on its
    // own thread.
    services.createFailover = [this, failoverStart] {
      auto created = std::make_unique<CScriptedFailover>(failoverStart);
      std::lock_guard lock(mutex);
      failover = created.get();
      return created;
    };
    // A fixed figure, so the run does not depend on the disk of the machine.
    services.freeDiskBytes = [](const std::string&) { return std::optional<std::uint64_t>(5000000000ull); };
    services.onStateChange = [this](ApplicationState state) {
      journal.Add(std::string("state: ") + ApplicationStateName(state));
    };
    // Millisecond delays keep the tests short; only passMs is left to the caller, for the test
    // that needs long passes.
    ApplicationTiming timing;
    timing.passMs = passMs;
    timing.restartDelayMs = 5;
    timing.networkRetryMs = 1;
    application = std::make_unique<CApplication>(std::move(services), timing);
    // Must come before Start(): it makes the temporary folder the place for the configuration,
    // logs and archive.
    application->PrepareProcess(temp.Path());
    ASSERT_TRUE(application->Start());
  }

  // Waits until the journal holds entry count times. The bound is generous:
  // a pass is milliseconds normally, but making 1,000 sessions under a
  // sanitizer on a loaded machine can take seconds.
  bool WaitFor(const std::string& entry, int count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // The count covers the whole journal since the test began, so waiting for a second RUNNING
      // needs count 2. More entries than asked for also satisfy it.
      if (journal.Count(entry) >= count) return true;
      SleepMs(1);
    }
    return false;
  }

  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : journal.Entries()) {
      // rfind from position 0 can match only at the start, which makes it a prefix test. The
      // prefix is cut off and the order kept.
      if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
    }
    return out;
  }

  static bool WaitForCondition(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is asked before the deadline, so one that already holds succeeds without a
    // sleep.
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      SleepMs(1);
    }
    return true;
  }

  int LogLinesWith(const std::string& part) const {
    int n = 0;
    // Counts lines, not occurrences: a line that holds the part twice adds one.
    for (const std::string& line : Only("log: ")) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  bool WaitForRefusal() {
    // Gives up after 5000 sleeps of at least a millisecond each. The flag is asked once more at
    // the end, so a refusal during the last sleep still counts.
    for (int i = 0; i < 5000 && !application->HasRefusedToStart(); ++i) SleepMs(1);
    return application->HasRefusedToStart();
  }
  std::string ConfigurationPath() const { return temp / CConfigurationDataFile::kFileName; }
  std::string ArchiveFolder() const { return temp / CConfigurationArchive::kFolderName; }
  // A missing file reads as "<missing>", so a comparison fails with a clear text instead of using
  // an empty optional.
  std::string ReadConfiguration() const { return ReadWholeFile(ConfigurationPath()).value_or("<missing>"); }

  test::CTempFolder temp;
  // Tests that must control due times install it; it outlives the application.
  CManualClock manualClock{1000000};
  CJournal journal;
  CJournalledSteps steps{journal};
  CRecordingSnmpLink snmp{journal};
  CScriptedCards cards;
  CMemoryRegistry registry;
  std::mutex mutex;
  // Owned by the application: not to be used after application.reset() until Create() has run
  // again and the application has made a new one.
  CScriptedFailover* failover = nullptr;
  // Declared last and so destroyed first, while the journal, cards, registry and steps it was
  // given pointers to still exist.
  std::unique_ptr<CApplication> application;
};

// Carries the "log: " prefix so that it can be looked up in the journal directly. Lines from
// Only("log: ") have lost it, and need it put back or these five characters cut here.
const std::string kShutdownLine = "log: Orun Crossbar System shutdown complete.";

TEST_F(CApplicationTest, RunsTheServerWhileActiveAndStopsItInOrder) {
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  application->Stop();
  EXPECT_EQ(Only("state: "), (std::vector<std::string>{"STANDBY", "START", "RUNNING", "STOPPING", "STANDBY", "LEAVE"}));
  // The data port is opened once, ahead of the steps in kServerStartOrder, and has no entry of its
  // own in the expected stop sequence beyond kServerStopOrder.
  std::vector<std::string> expectedSteps{"OpenDataPort"};
  for (ServerThreadStep step : kServerStartOrder) expectedSteps.emplace_back(ServerThreadStepName(step));
  for (ServerThreadStep step : kServerStopOrder) expectedSteps.emplace_back(ServerThreadStepName(step));
  EXPECT_EQ(Only("step: "), expectedSteps);
  const std::vector<std::string> lines = Only("log: ");
  // Fatal when too short, because the first two lines are read by position next.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Orun Crossbar version:  " + CrossbarVersionText());
  EXPECT_EQ(lines[1].rfind("Server configuration file:  \"" + temp.Path() + "data/", 0), std::string::npos);
  EXPECT_EQ(lines[1], "Server configuration file:  \"" + temp.Path() + "SystemConfiguration.txt\" ...  # of "
                      "Configured Users: 0, System Audio Sample Rate: 32 KHz ");
  EXPECT_EQ("log: " + lines.back(), kShutdownLine);
  EXPECT_TRUE(application->IsPrimary());
  EXPECT_EQ(application->ServerAddressText(), "10.1.2.3") << "the default address is none of ours: the first card's";
  EXPECT_TRUE(FileExists(ConfigurationPath())) << "a missing file is written from the defaults";
  EXPECT_TRUE(FileExists(temp / "Activity Logs"));
  EXPECT_TRUE(FileExists(temp / "Debug Logs"));
  EXPECT_TRUE(FileExists(temp / "Configuration Archive"));
  // The session table outlives the application object, so a stopped server must leave no session
  // in it; one high slot is looked at here.
  EXPECT_EQ(ClientSessionTable()[999].load(), nullptr);
}

TEST_F(CApplicationTest, SnmpLinkHearsEachStatusChangeOnceAndTheShutdownLast) {
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  ASSERT_TRUE(WaitFor("snmp: 3 1"));
  {
    // The pointer was stored under this mutex by createFailover, possibly on another thread.
    std::lock_guard lock(mutex);
    failover->status = 3;
  }
  ASSERT_TRUE(WaitFor("snmp: 3 3"));
  // A device's session that ends reaches the same link, needing the agent's event.
  const char label[21] = "Portlink 7";
  PresenceLinks().SendClientTrap(2, label);
  application->Stop();
  // Passes come every millisecond, yet each status appears once, so only a change is sent. The
  // shutdown trap of type 0 has no body and goes out before the link is closed.
  EXPECT_EQ(Only("snmp: "), (std::vector<std::string>{"open", "3 1", "3 3", "2 Portlink 7 (with event)", "0", "close"}));
  application.reset();
  PresenceLinks().SendClientTrap(2, label);
  EXPECT_EQ(journal.Count("snmp: 2 Portlink 7 (with event)"), 1) << "no link once the application is gone";
}

TEST_F(CApplicationTest, RestartWhileRunningStopsPreparesAgainAndRuns) {
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  application->RequestRestart(CApplication::kRestartPauseNowMs);
  // A second RUNNING is the proof of the restart, since the first entry is still in the journal.
  ASSERT_TRUE(WaitFor("state: RUNNING", 2));
  EXPECT_FALSE(application->IsRestartRequested());
  // The version line belongs to the preparation, which a restart repeats; the shutdown line below
  // belongs to the final stop alone.
  EXPECT_EQ(journal.Count("log: Orun Crossbar version:  " + CrossbarVersionText()), 2);
  EXPECT_FALSE(journal.Contains(kShutdownLine));
  application->Stop();
  EXPECT_EQ(Only("state: "), (std::vector<std::string>{"STANDBY", "START", "RUNNING", "STOPPING", "STANDBY", "LEAVE",
                                                       "STANDBY", "START", "RUNNING", "STOPPING", "STANDBY", "LEAVE"}));
  EXPECT_EQ(journal.Count("step: StartAudioMixer"), 2);
  EXPECT_EQ(journal.Count("step: StopAudioMixer"), 2);
  EXPECT_EQ(journal.Count(kShutdownLine), 1);
}

TEST_F(CApplicationTest, RestartInStandbySkipsStartAndStop) {
  Create(FailoverState::Standby);
  ASSERT_TRUE(WaitFor("state: STANDBY"));
  application->RequestRestart(CApplication::kRestartPauseOptionsMs);  // no threads to stop: no pause
  ASSERT_TRUE(WaitFor("state: STANDBY", 2));
  application->Stop();
  // A server that never became active goes from STANDBY straight to LEAVE, with no START or
  // STOPPING between.
  EXPECT_EQ(Only("state: "), (std::vector<std::string>{"STANDBY", "LEAVE", "STANDBY", "LEAVE"}));
  EXPECT_TRUE(Only("step: ").empty());
}

TEST_F(CApplicationTest, LosingActiveStateStopsTheServerUntilItComesBack) {
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  // The request is raised before the state changes, so the application finds it set when it
  // notices the loss of the active state.
  failover->resetRequested = true;
  failover->SetLocalState(FailoverState::Standby);
  ASSERT_TRUE(WaitFor("state: STOPPING"));
  // The first STANDBY entry dates from the start, so this waits for the one after STOPPING. The
  // reset is checked directly afterwards and therefore has to be complete before that state is
  // reported.
  ASSERT_TRUE(WaitFor("state: STANDBY", 2));
  EXPECT_FALSE(failover->resetRequested.load());
  EXPECT_EQ(failover->LocalState(), FailoverState::Unconfigured);
  EXPECT_FALSE(registry.FailoverLocalServerState().has_value());  // only a secondary stores it
  failover->SetLocalState(FailoverState::Active);
  ASSERT_TRUE(WaitFor("state: RUNNING", 2));
  application->Stop();
  EXPECT_EQ(journal.Count("log: Orun Crossbar version:  " + CrossbarVersionText()), 1) << "no restart: the same pass";
}

// With passes two minutes apart, a take-over, a restart and a stop are each
// acted on at once: the test would otherwise wait out a pass.
TEST_F(CApplicationTest, FailoverChangesRestartAndStopAreActedOnAtOnceNotAtTheNextPass) {
  // WaitFor gives up after 60 seconds, half of one pass, so a change that waited for the next pass
  // would fail the test.
  Create(FailoverState::Standby, 120000);
  ASSERT_TRUE(WaitFor("state: STANDBY"));
  SleepMs(20);  // into the pass's pause
  const auto begin = std::chrono::steady_clock::now();
  // Become() and not SetLocalState(), because only the former signals the application.
  failover->Become(FailoverState::Active);
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  application->RequestRestart(CApplication::kRestartPauseNowMs);
  ASSERT_TRUE(WaitFor("state: STOPPING"));
  // Stops in the middle of the restart; the shutdown line must still come exactly once.
  application->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_EQ(journal.Count(kShutdownLine), 1);
}

TEST_F(CApplicationTest, SecondaryReadsNoFileAndTakesItsAddressFromTheRegistry) {
  // A stored state of 2 makes this server the secondary. It has to be in the registry before
  // Create(), as the application reads it while starting.
  registry.SetFailoverLocalServerState(2);
  Create(FailoverState::Active);
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  EXPECT_FALSE(application->IsPrimary());
  // The registry held no address before, so the first card's was chosen and stored there.
  EXPECT_EQ(registry.IpAddressForLocalServer(), "10.1.2.3");
  EXPECT_EQ(application->ServerAddressText(), "10.1.2.3");
  EXPECT_FALSE(FileExists(ConfigurationPath())) << "the secondary does not make a missing file";
  EXPECT_FALSE(FileExists(ArchiveFolder()));
  failover->resetRequested = true;
  failover->SetLocalState(FailoverState::Standby);
  ASSERT_TRUE(WaitFor("state: STANDBY", 2));
  // Losing the active state changes the stored value from 2 to 1. A primary leaves it unset, as
  // LosingActiveStateStopsTheServerUntilItComesBack checks.
  EXPECT_EQ(registry.FailoverLocalServerState(), std::optional<std::uint8_t>(1));
}

TEST_F(CApplicationTest, SecondaryStartsFailoverFromItsOwnFileAndRereadsItOnRequest) {
  registry.SetFailoverLocalServerState(2);
  ASSERT_TRUE(WriteFileAtomic(ConfigurationPath(), ConfigurationFile("IP_ADDRESS_FOR_PRIMARY_SERVER = 10.9.9.9\r\n"
                                                                     "FAILOVER_ACTIVATION_DELAY = 30\r\n")));
  Create(FailoverState::Standby);
  ASSERT_TRUE(WaitFor("state: STANDBY"));
  EXPECT_FALSE(failover->started.primary);
  // The primary's address comes from the file, while the server's own, two lines below, comes from
  // the card.
  EXPECT_EQ(test::Value(failover->started.options.primaryServerAddress), Ipv4FromText("10.9.9.9"));
  EXPECT_EQ(failover->started.options.failoverActivationDelay, 30);
  EXPECT_EQ(failover->started.serverAddress, Ipv4HostFromText("10.1.2.3"));
  // The stand-alone secondary's request: read by the application thread.
  failover->readRequested = true;
  ASSERT_TRUE(WaitForCondition([this] { return failover->readResult.load() == 1; }));
  ASSERT_EQ(std::remove(ConfigurationPath().c_str()), 0);
  // Set back before the new request is raised; otherwise the 1 of the first read could pass for
  // the answer to the second.
  failover->readResult = -1;
  failover->readRequested = true;  // a missing file is written from the defaults
  // Waits for the request to be cleared and not for a result of 1, so a failed read would also end
  // the wait and show up in the next check.
  ASSERT_TRUE(WaitForCondition([this] { return !failover->readRequested.load(); }));
  EXPECT_EQ(failover->readResult.load(), 1);
  EXPECT_TRUE(FileExists(ConfigurationPath()));
  application->Stop();
}

TEST_F(CApplicationTest, PendingSaveIsWrittenAtStopWhateverItsDueTime) {
  SetProcessClock(&manualClock);  // the save never falls due, however slow the machine
  // Not one of ours: replaced by the first card, which schedules a save 10 s later.
  ASSERT_TRUE(WriteFileAtomic(ConfigurationPath(), ConfigurationFile("IP_ADDRESS_FOR_PRIMARY_SERVER = 10.9.9.9\r\n")));
  // Kept as raw bytes, so the comparison further down shows that the file has not been written at
  // all.
  const std::string original = ReadConfiguration();
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  SleepMs(20);  // a few running passes
  EXPECT_EQ(application->ServerAddressText(), "10.1.2.3");
  EXPECT_EQ(ReadConfiguration(), original) << "not due yet";
  application->Stop();
  // The file is UTF-16, so it is turned back into UTF-8 before the search. Finding the card's
  // address shows that the pending change was saved.
  EXPECT_NE(Utf16ToUtf8(LeBytesToUtf16(ReadConfiguration())).find("= 10.1.2.3\r\n"), std::string::npos);
}

TEST_F(CApplicationTest, DefaultsFileWrittenAtTheFirstStartReadsBackUnchanged) {
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  application->Stop();
  const std::string first = ReadConfiguration();
  ASSERT_NE(first, "<missing>");
  // Create() builds the new application before the assignment would destroy the old one, so the
  // old one is released here first.
  application.reset();
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING", 2));
  application->Stop();
  // Compared byte for byte: reading the defaults back must not cause a save that alters them.
  EXPECT_EQ(ReadConfiguration(), first);
}

TEST_F(CApplicationTest, UnusableConfigurationFileStopsTheStartAndIsLeftUntouched) {
  // Version 6 is one above the 5 that ConfigurationFile writes. The two strings with zero bytes
  // need an explicit length, or they would end at the first zero. The last has 11 bytes: the
  // 2-byte mark, four whole characters and half of the closing bracket.
  const struct {
    const char* what;
    std::string bytes;
  } kFiles[] = {
      {"a later layout version", "\xFF\xFE" + Utf16ToLeBytes(u"[FILE_INFORMATION]\r\nFILE_VERSION = 6\r\n[EOF]\r\n")},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0E\0O\0F\0]", 12)},
      {"UTF-16 cut inside a character", std::string("\xFF\xFE[\0E\0O\0F\0]", 11)},
  };
  int run = 0;
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.what);
    const std::string& bytes = file.bytes;
    ASSERT_TRUE(WriteFileAtomic(ConfigurationPath(), bytes));
    application.reset();
    Create();
    ASSERT_TRUE(WaitForRefusal());
    // A refused start still has to be stopped, and it ends with the usual shutdown line.
    application->Stop();
    EXPECT_EQ(ReadConfiguration(), bytes);
    // The journal keeps the earlier runs, so the expected count grows with each file: 1, 2, 3.
    EXPECT_EQ(journal.Count(kShutdownLine), ++run);
    bool reported = false;
    for (const std::string& line : Only("log: ")) reported |= line.find("cannot be used") != std::string::npos;
    EXPECT_TRUE(reported);
  }
  EXPECT_TRUE(Only("state: ").empty()) << "the server never started";
  EXPECT_TRUE(Only("step: ").empty());
}

TEST_F(CApplicationTest, KeySettingsArePutInForceAtStartAndAnUnusableOneStopsTheStart) {
  // 64 hexadecimal digits make 32 bytes, and each pair "aa" reads as 0xaa, the value expected
  // below.
  const std::string payloadText(64, 'a');
  registry.SetKeySetting(std::string(kAudioPayloadKeySetting), RegistryValue::String(payloadText));
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  application->Stop();
  PayloadKey expected;
  expected.fill(0xaa);
  // Checked after the stop: the key belongs to the process and not to the application object.
  EXPECT_EQ(DefaultPayloadKey(), expected);
  EXPECT_EQ(CurrentDomainLoginKeyTable(), BuiltInDomainLoginKeyTable()) << "unset: the built-in table";

  // The reason names the setting and never shows its text.
  registry.SetKeySetting(std::string(kDomainLoginKeyTableSetting), RegistryValue::String("0123456789abcdefXY"));
  application.reset();
  Create();
  ASSERT_TRUE(WaitForRefusal());
  application->Stop();
  EXPECT_EQ(LogLinesWith("ERROR: The setting DomainLoginKeyTable cannot be used: it holds 18 characters, not the "
                         "32 hexadecimal digits of a 16-byte key. The server does not start."),
            1);
  // The first 16 characters of the bad setting must not turn up in any log line.
  EXPECT_EQ(LogLinesWith("0123456789abcdef"), 0);
  EXPECT_EQ(Only("state: "), (std::vector<std::string>{"STANDBY", "START", "RUNNING", "STOPPING", "STANDBY", "LEAVE"}))
      << "the second run never started";
  // The key set by the first run would otherwise stay in force for later tests in this process.
  RestoreBuiltInPayloadKey();
}

TEST_F(CApplicationTest, FailedScheduledSaveIsScheduledAgain) {
  CManualClock& clock = manualClock;
  // Time moves only through AdvanceMs, so each attempt to save happens when the test asks for it.
  SetProcessClock(&clock);
  ASSERT_TRUE(WriteFileAtomic(ConfigurationPath(), ConfigurationFile("IP_ADDRESS_FOR_PRIMARY_SERVER = 10.9.9.9\r\n")));
  const std::string original = ReadConfiguration();
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  // A folder in the file's place makes the save fail.
  ASSERT_EQ(std::remove(ConfigurationPath().c_str()), 0);
  // The address from the file was replaced at the start, so a save is already pending when the
  // folder takes the file's place.
  ASSERT_TRUE(CreateFolders(ConfigurationPath()));
  {
    test::CTraceCapture trace;
    // One millisecond past the delay makes the pending save due. The wait that follows is in real
    // time, because the application still has to reach its next pass.
    clock.AdvanceMs(kSaveDelayEditMs + 1);
    // One deadline serves both waits in this block.
    const auto failed = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (trace.Count("could not be written") == 0 && std::chrono::steady_clock::now() < failed) SleepMs(1);
    ASSERT_EQ(trace.Count("could not be written"), 1);
    EXPECT_EQ(trace.Count("Configuration data file updating ..."), 1) << "one line per save";
    // Failing again is not reported again.
    clock.AdvanceMs(kSaveDelayEditMs + 1);
    while (trace.Count("could not be written") < 2 && std::chrono::steady_clock::now() < failed) SleepMs(1);
  }
  // Two attempts failed, but the activity log has a single warning.
  EXPECT_EQ(LogLinesWith("WARNING: Configuration changes could not be saved (cannot rename"), 1);
  // Clears the way while the application keeps running, so the next attempt can succeed.
  ASSERT_EQ(std::remove(ConfigurationPath().c_str()), 0);
  // The failed attempt scheduled another save, which needs the clock moved once more to fall due.
  clock.AdvanceMs(kSaveDelayEditMs + 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!FileExists(ConfigurationPath()) && std::chrono::steady_clock::now() < deadline) SleepMs(1);
  EXPECT_NE(Utf16ToUtf8(LeBytesToUtf16(ReadConfiguration())).find("= 10.1.2.3\r\n"), std::string::npos)
      << "the failed save was tried again";
  EXPECT_NE(ReadConfiguration(), original);
  // The success after a reported failure is logged too, so a reader of the log knows the warning
  // is over.
  EXPECT_TRUE(WaitFor("log: Configuration changes saved again"));
}

TEST_F(CApplicationTest, ChangesLostAtShutdownAreReportedBeforeTheFinalLine) {
  SetProcessClock(&manualClock);  // the save waits for the stop
  ASSERT_TRUE(WriteFileAtomic(ConfigurationPath(), ConfigurationFile("IP_ADDRESS_FOR_PRIMARY_SERVER = 10.9.9.9\r\n")));
  Create();
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  ASSERT_EQ(std::remove(ConfigurationPath().c_str()), 0);
  ASSERT_TRUE(CreateFolders(ConfigurationPath()));  // a folder in the file's place: the save fails
  application->Stop();
  const std::vector<std::string> lines = Only("log: ");
  const auto lost = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Configuration changes made since the last save are lost (cannot rename") != std::string::npos;
  });
  // Fatal if missing, since the search below starts from this position.
  ASSERT_NE(lost, lines.end());
  // Searching from the lost line onwards finds the shutdown line only if it comes later. substr(5)
  // removes "log: ".
  EXPECT_NE(std::find(lost, lines.end(), kShutdownLine.substr(5)), lines.end()) << "reported before the final line";
}

TEST_F(CApplicationTest, StopWhileWaitingForANetworkCardEndsWithTheFinalLine) {
  // The list is emptied before Create(), so the application finds no card at its first look.
  cards.Set({});
  Create();
  // Three reports show that the application keeps trying; the stop has to break off that wait.
  ASSERT_TRUE(WaitFor("log: ERROR: No network card detected.", 3));
  application->Stop();
  EXPECT_TRUE(journal.Contains(kShutdownLine));
  EXPECT_TRUE(Only("state: ").empty());
  EXPECT_FALSE(FileExists(ConfigurationPath())) << "no preparation, no configuration";
}

TEST_F(CApplicationTest, WaitsForANetworkCardThenStarts) {
  cards.Set({});
  Create();
  ASSERT_TRUE(WaitFor("log: ERROR: No network card detected.", 2));
  // Given while the application is still retrying, so it has to pick the card up without a
  // restart.
  cards.Set({"127.0.0.1"});  // loopback alone is enough
  ASSERT_TRUE(WaitFor("state: RUNNING"));
  // Loopback is never chosen as the server's address: the configured one (none) stays.
  EXPECT_EQ(application->ServerAddressText(), "0.0.0.0");
}

}  // namespace
}  // namespace orun
