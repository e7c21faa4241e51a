// The rules of the SIP connection thread on doubles: a label directory of
// three labels, and a record of what was done to clients and to the
// registrar's users.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sip/CSipConnectionStates.h"
#include "server/sip/CSipLabelRules.h"
#include "server/sip/CSipRegistrationRules.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// Checks the SIP connection rules with no registrar, network or clock: registration changes, label
// changes and times go in, and strings recording what was asked for come out. CFakeLabels says
// which label a user belongs to, CRecordingClients keeps the requests in call order, and
// CRecordingSteps does the same for the steps of the state machine. The label tests give both rule
// classes the same recorder, so one list shows their order. The table rows that drive one object
// form a script: each row starts from the state left by the rows before it, so moving one can
// break later ones.
class CFakeLabels final : public ISipLabelDirectory {
 public:
  bool FindSipLabel(std::string_view user, SipLabelIdentity& label, bool& internal) const override {
    const struct {
      const char* user;
      SipLabelIdentity label;
    } kLabels[] = {{"alice", {3, 100, "ALICE"}}, {"direct", {4, 104, "DIRECT"}}, {"registered", {5, 105, "REG"}}};
    for (const auto& entry : kLabels) {
      // Written anew for each entry tried, so a match leaves its own value and a miss leaves
      // false. The empty check must precede user[0]. For "*alice", substr(1) gives "alice", so the
      // first entry matches with internal true.
      internal = !user.empty() && user[0] == '*' && user.substr(1) == entry.user;
      if (user == entry.user || internal) {
        label = entry.label;
        return true;
      }
    }
    return false;
  }
};

class CRecordingClients final : public ISipClients, public ISipRegistrarUsers {
 public:
  bool Add(const std::string& user, const std::string& password, const std::string& name,
           const std::string& recordUser) override {
    // The record user shows up only when it is given and differs from the login, so "carol" with
    // "desk7" ends in " as desk7" while a plain login has no suffix.
    actions.push_back("add " + user + " " + password + " " + name +
                      (recordUser.empty() || recordUser == user ? "" : " as " + recordUser));
    return true;
  }
  bool Update(const std::string& user, const std::string& password, const std::string& name) override {
    actions.push_back("update " + user + " " + password + " " + name);
    return true;
  }
  bool Erase(const std::string& user) override {
    actions.push_back("erase " + user);
    // An empty name counts as nothing erased, which lets a test see a removal fail once the
    // label's user is forgotten.
    return !user.empty();
  }
  void StartDeviceClient(int client, const SipDeviceAddress& device) override {
    actions.push_back("start " + std::to_string(client) + " " + device.uri);
    running = true;
  }
  void StartTrunkClient(int client) override { actions.push_back("trunk " + std::to_string(client)); }
  bool EndSession(int client) override {
    actions.push_back("end-session " + std::to_string(client));
    // Only reports whether a device client runs and leaves the flag set; StopSipClient is what
    // clears it.
    return running;
  }
  void StopSipClient(int client) override {
    actions.push_back("stop " + std::to_string(client));
    running = false;
  }
  std::vector<std::string> actions;
  // One flag for all client indexes, set only by a device client's start and not by a trunk's.
  // Tests may clear it to play a client that has ended by itself.
  bool running = false;
};

// One registration change and its expected effects. A change with secondsLeft 0 is a contact going
// away; the count is that of client 3 whichever user the change names.
struct RuleStep {
  SipRegistrationChange change;
  const char* line;    // the activity line expected, "" none
  const char* action;  // what is done to clients, "" nothing
  int aliceCount;
};

// Alice's rows walk her contact count through 0, 1, 2, 1, 0. The first contact starts the client,
// the second ends the running session instead of starting another, and only the loss of the last
// one stops the client. The extra removal at the end shows that the count stays at 0 and no second
// stop is sent.
TEST(SipRegistrationRules, TurnRegistrationChangesIntoClientsAsATable) {
  const RuleStep kSteps[] = {
      {{"", "x@h", "sip:x@1.2.3.4", 60},
       "[]: Unknown SIP Client Registration ... AOR: x@h, Contact Detail: sip:x@1.2.3.4",
       "",
       0},
      {{"bob", "bob@h", "sip:bob@1.2.3.4", 60}, "[bob]: Unknown SIP Client Registration ... AOR: bob@h", "", 0},
      {{"*alice", "*alice@h", "sip:*alice@127.0.0.1", 60}, "", "", 0},
      {{"direct", "direct@h", "sip:direct@127.0.0.1", 60},
       "[DIRECT]: SIP Direct IP Trunk ready for session activation ...  Address of Record: direct@h",
       "",
       0},
      {{"registered", "registered@h", "sip:r@127.0.0.1", 60}, "", "", 0},
      {{"alice", "alice@h", "sip:alice@10.0.0.5:5060", 60},
       "[ALICE]: SIP Client ready for session activation ... Address of Record: alice@h, Contact Detail: "
       "sip:alice@10.0.0.5:5060",
       "start 3 sip:alice@h",
       1},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 60}, "", "end-session 3", 2},
      {{"alice", "alice@h", "sip:alice@10.0.0.5:5060", 0},
       "[ALICE]: SIP Client De-registration ... Contact Detail: sip:alice@10.0.0.5:5060",
       "",
       1},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 0}, "", "stop 3", 0},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 0}, "", "", 0},  // nothing left to count down
  };
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules rules(labels, clients);
  test::CTraceCapture trace;
  for (const RuleStep& step : kSteps) {
    SCOPED_TRACE(step.change.user + " " + step.change.contact + " " + std::to_string(step.change.secondsLeft));
    clients.actions.clear();
    rules.Process(step.change);
    // An empty line is skipped here, not checked for absence: alice's second contact does trace
    // one, which the count after the loop includes. The trace is searched from its beginning, so
    // an expected line has to be unique in the whole run.
    if (*step.line != '\0') {
      EXPECT_TRUE(test::WaitFor([&] { return trace.Count(step.line) == 1; })) << step.line;
    }
    // The whole list is compared, so an extra request fails the step as much as a missing one.
    EXPECT_EQ(clients.actions, *step.action ? std::vector<std::string>{step.action} : std::vector<std::string>{});
    EXPECT_EQ(rules.RegistrationCount(3), step.aliceCount);
  }
  // Every registration of alice and her second contact gave a line too.
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("SIP Client ready for session activation") == 2; }));
  EXPECT_EQ(trace.Count("*alice"), 0) << "the server's own client is never reported";
}

// The second contact makes the rules call EndSession, and its false result is what produces the
// reported line.
TEST(SipRegistrationRules, ASecondContactWithoutAClientIsReported) {
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules rules(labels, clients);
  test::CTraceCapture trace;
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  clients.running = false;  // the client could not start, or ended
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.6", 60});
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("[ALICE]: Failed to terminate the active session!") == 1; }));
  rules.ClearRegistrationCount(3);
  EXPECT_EQ(rules.RegistrationCount(3), 0);
  // With the old count still in place this contact would be one more for a known device and would
  // ask for end-session; from 0 it is the first again.
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  EXPECT_EQ(clients.actions.back(), "start 3 sip:alice@h") << "a cleared count starts a client again";
}

// In the label, the first number is the type now and the second the type before the change: "105
// becomes 104" is written 104, 105, and a deleted label has 0 now.
struct LabelStep {
  const char* what;
  int client;
  SipLabelNow label;
  std::vector<std::string> actions;
};

// Follows client 3 from alice to carol and client 5 from trunk to panel. A changed name is updated
// in place, but a new password or record user needs stop, erase and add in that order. After
// "deleted" has forgotten alice, the next label at that index gets a stop and an add but no erase.
TEST(SipLabelRules, FollowLabelChangesAsATable) {
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules registrations(labels, clients);
  CSipLabelRules rules(clients, clients, registrations);
  ASSERT_TRUE(rules.AddUser(3, {true, 100, 100, "alice", "pw", "ALICE"}));
  // Type 100 is no trunk, so this call must record nothing; the same call for the 105 label below
  // records "trunk 5".
  rules.StartTrunk(3, {true, 100, 100, "alice", "pw", "ALICE"});
  ASSERT_TRUE(rules.AddUser(5, {true, 105, 105, "reg", "pw", "REG"}));
  rules.StartTrunk(5, {true, 105, 105, "reg", "pw", "REG"});
  EXPECT_EQ(clients.actions, (std::vector<std::string>{"add alice pw ALICE", "add reg pw REG", "trunk 5"}));
  // Gives client 3 a contact count of 1 before the table runs, without which the final check for 0
  // would prove nothing.
  registrations.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  ASSERT_EQ(registrations.RegistrationCount(3), 1);

  const LabelStep kSteps[] = {
      {"nothing changed", 3, {true, 100, 100, "alice", "pw", "ALICE"}, {}},
      {"the name only", 3, {true, 100, 100, "alice", "pw", "ALICE 2"}, {"update alice pw ALICE 2"}},
      {"the password", 3, {true, 100, 100, "alice", "pw2", "ALICE 2"}, {"stop 3", "erase alice", "add alice pw2 ALICE 2"}},
      {"105 becomes 104", 5, {true, 104, 105, "reg", "pw", "REG"}, {"stop 5", "trunk 5"}},
      {"a trunk becomes a panel", 5, {false, 10, 104, "", "", ""}, {"stop 5", "erase reg"}},
      {"deleted", 3, {false, 0, 100, "", "", ""}, {"stop 3", "erase alice"}},
      {"the index taken by a new label", 3, {true, 100, 0, "carol", "pc", "CAROL"}, {"stop 3", "add carol pc CAROL"}},
      {"a login split into record and authentication users", 3, {true, 100, 100, "carol", "pc", "CAROL", "desk7"},
       {"stop 3", "erase carol", "add carol pc CAROL as desk7"}},
      {"a label that never was SIP", 7, {false, 10, 10, "", "", ""}, {}},
  };
  for (const LabelStep& step : kSteps) {
    SCOPED_TRACE(step.what);
    clients.actions.clear();
    rules.OnLabelChanged(step.client, step.label);
    EXPECT_EQ(clients.actions, step.actions);
  }
  EXPECT_FALSE(rules.IsTrunkStarted(5));
  EXPECT_EQ(rules.User(3), "carol");
  EXPECT_EQ(registrations.RegistrationCount(3), 0) << "a removed label leaves no count to the next one";
}

// Trunks 4 and 5 are started without AddUser, so StopTrunks has to work from the started trunks
// and not from the registrar users. It stops them in index order and erases nobody.
TEST(SipLabelRules, RemoveStopsErasesAndForgetsAndStopTrunksStopsOnlyTrunks) {
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules registrations(labels, clients);
  CSipLabelRules rules(clients, clients, registrations);
  ASSERT_TRUE(rules.AddUser(3, {true, 100, 100, "alice", "pw", "ALICE"}));
  rules.StartTrunk(4, {true, 104, 104, "direct", "pw", "DIRECT"});
  rules.StartTrunk(5, {true, 105, 105, "reg", "pw", "REG"});
  registrations.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  clients.actions.clear();
  EXPECT_TRUE(rules.Remove(3));
  EXPECT_EQ(registrations.RegistrationCount(3), 0);
  EXPECT_TRUE(rules.User(3).empty());
  EXPECT_FALSE(rules.Remove(3)) << "nothing left to erase";
  clients.actions.clear();
  rules.StopTrunks();
  EXPECT_EQ(clients.actions, (std::vector<std::string>{"stop 4", "stop 5"}));
  EXPECT_FALSE(rules.IsTrunkStarted(4));
}

// Port and startWorks are set by the test before a step; calls shows which of start, pass or stop
// the step made.
class CRecordingSteps final : public ISipConnectionSteps {
 public:
  std::uint16_t SipPort() const override { return port; }
  bool StartSip() override {
    calls.push_back("start");
    return startWorks;
  }
  void ProcessChanges() override { calls.push_back("pass"); }
  void StopSip() override { calls.push_back("stop"); }
  std::uint16_t port = 0;
  bool startWorks = true;
  std::vector<std::string> calls;
};

// One call of Step at a given time. Requests are made before it, while state and call are what it
// leaves behind.
struct StateStep {
  const char* what;
  std::uint64_t nowMs;
  std::uint16_t port;
  bool stop;
  bool restart;        // asked before the step
  bool startWorks;
  int state;           // after the step
  const char* call;    // what the step did, "" nothing
  bool goesOn = true;
  bool bindingChanged = false;  // asked before the step
};

// Passes are due 1,000 ms after the last one, or 100 ms after it when requested: the pass at 1030
// moves a request made at 1080 to 1130, while one at 1500 is already past 1230 and runs at once.
// Restart, stop and a failed start all go through kStop, so StopSip is called before idle is
// reached. The thread ends only from idle.
TEST(SipConnectionStates, StepThroughStartPassesRestartAndStopAsATable) {
  using S = CSipConnectionStates;
  const StateStep kSteps[] = {
      {"port 0: idle", 0, 0, false, false, true, S::kIdle, ""},
      {"a port set later", 10, 5060, false, false, true, S::kStart, ""},
      {"start", 20, 5060, false, false, true, S::kRunning, "start"},
      {"the first pass at once", 30, 5060, false, false, true, S::kRunning, "pass"},
      {"no pass before 1,000 ms", 500, 5060, false, false, true, S::kRunning, ""},
      {"the next pass", 1030, 5060, false, false, true, S::kRunning, "pass"},
      {"a binding came 50 ms after it: not yet", 1080, 5060, false, false, true, S::kRunning, "", true, true},
      {"its pass 100 ms after the last", 1130, 5060, false, false, true, S::kRunning, "pass"},
      {"asked once, passed once", 1240, 5060, false, false, true, S::kRunning, ""},
      {"a binding went long after a pass: at once", 1500, 5060, false, false, true, S::kRunning, "pass", true, true},
      {"a restart request", 1510, 5060, false, true, true, S::kStop, ""},
      {"stop", 1520, 5060, false, false, true, S::kIdle, "stop"},
      {"the request cleared while idle", 1530, 5060, false, false, true, S::kIdle, ""},
      {"started again", 1540, 5060, false, false, true, S::kStart, ""},
      {"a start that fails", 1550, 5060, false, false, false, S::kStop, "start"},
      {"goes through stop", 1560, 5060, false, false, false, S::kIdle, "stop"},
      {"and tries again", 1570, 5060, false, false, true, S::kStart, ""},
      {"start", 1580, 5060, false, false, true, S::kRunning, "start"},
      {"a stop request", 1590, 5060, true, false, true, S::kStop, ""},
      {"stop", 1600, 5060, true, false, true, S::kIdle, "stop"},
      {"the thread ends", 1610, 5060, true, false, true, S::kIdle, "", false},
  };
  CRecordingSteps steps;
  CSipConnectionStates states(steps);
  for (const StateStep& step : kSteps) {
    SCOPED_TRACE(step.what);
    steps.port = step.port;
    steps.startWorks = step.startWorks;
    steps.calls.clear();
    if (step.restart) states.RequestRestart();
    if (step.bindingChanged) states.RequestPass();
    // False tells the caller to end its loop, which the last row alone expects.
    EXPECT_EQ(states.Step(step.nowMs, step.stop), step.goesOn);
    EXPECT_EQ(states.State(), step.state);
    EXPECT_EQ(steps.calls, *step.call ? std::vector<std::string>{step.call} : std::vector<std::string>{});
  }
  EXPECT_FALSE(states.IsRestartRequested());
}

// Follows the due time through the states. The first pass runs at 130, so the next is due at 1130,
// or at 230 once a pass is requested.
TEST(SipConnectionStates, WaitsForTheNextPassOrAnEarlyOneWhileRunningAndAtMostASecondWhileIdle) {
  CRecordingSteps steps;
  CSipConnectionStates states(steps);
  EXPECT_EQ(states.NextDueMs(100), 100 + CSipConnectionStates::kIdleCheckMs);
  states.RequestRestart();
  EXPECT_EQ(states.NextDueMs(100), 100u) << "a request is acted on at once";
  (void)states.Step(100, false);  // clears it
  steps.port = 5060;
  (void)states.Step(110, false);
  EXPECT_EQ(states.NextDueMs(110), 110u) << "start comes at once";
  (void)states.Step(120, false);
  (void)states.Step(130, false);  // the first pass
  EXPECT_EQ(states.NextDueMs(140), 1130u);
  states.RequestPass();
  EXPECT_EQ(states.NextDueMs(140), 230u) << "an early pass, 100 ms after the last";
  // The requested pass was due at 230, which is over, so the answer is the present time and not a
  // moment in the past.
  EXPECT_EQ(states.NextDueMs(400), 400u);
}

}  // namespace
}  // namespace orun
