// The registration rules of the SIP connection thread on doubles: a label
// directory of four labels and a record of what was done to clients.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sip/CSipRegistrationRules.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// The labels take the rules down different paths: alice's contacts start and stop client 3, direct
// gives just an activity line, and registered gives nothing.
class CFakeLabels final : public ISipLabelDirectory {
 public:
  // A name with a leading '*' finds the same label as the bare name but sets internal, so "*alice"
  // gives alice's label with internal true. An unknown or empty name returns false, with label
  // untouched and internal false.
  bool FindSipLabel(std::string_view user, SipLabelIdentity& label, bool& internal) const override {
    const struct {
      const char* user;
      SipLabelIdentity label;
    } kLabels[] = {{"alice", {3, 100, "ALICE"}}, {"direct", {4, 104, "DIRECT"}}, {"registered", {5, 105, "REG"}}};
    for (const auto& entry : kLabels) {
      // The empty check comes first, since user[0] and substr(1) need at least one character.
      internal = !user.empty() && user[0] == '*' && user.substr(1) == entry.user;
      if (user == entry.user || internal) {
        label = entry.label;
        return true;
      }
    }
    return false;
  }
};

// Keeps what the rules ask for as text, in call order, and whether a client runs, which decides
// what EndSession answers.
class CRecordingClients final : public ISipClients {
 public:
  void StartDeviceClient(int client, const SipDeviceAddress& device) override {
    actions.push_back("start " + std::to_string(client) + " " + device.uri);
    running = true;
  }
  // Leaves running as it is, since ending a session does not stop the client; false means no
  // client was running.
  bool EndSession(int client) override {
    actions.push_back("end-session " + std::to_string(client));
    return running;
  }
  void StopSipClient(int client) override {
    actions.push_back("stop " + std::to_string(client));
    running = false;
  }
  std::vector<std::string> actions;
  bool running = false;
};

struct Step {
  SipRegistrationChange change;
  const char* line;    // the activity line expected, "" none
  const char* action;  // what is done to clients, "" nothing
  int aliceCount;
};

TEST(SipRegistrationRules, TurnRegistrationChangesIntoClientsAsATable) {
  // The rows share one rules object, so their order matters: alice's count goes 1, 2, 1, 0, her
  // client starts at the first contact and stops when the last one leaves. A secondsLeft of 0
  // takes a contact away.
  const Step kSteps[] = {
      {{"", "x@h", "sip:x@1.2.3.4", 60}, "[]: Unknown SIP Client Registration ... AOR: x@h, Contact Detail: sip:x@1.2.3.4",
       "", 0},
      {{"bob", "bob@h", "sip:bob@1.2.3.4", 60}, "[bob]: Unknown SIP Client Registration ... AOR: bob@h", "", 0},
      {{"*alice", "*alice@h", "sip:*alice@127.0.0.1", 60}, "", "", 0},
      {{"direct", "direct@h", "sip:direct@127.0.0.1", 60},
       "[DIRECT]: SIP Direct IP Trunk ready for session activation ...  Address of Record: direct@h", "", 0},
      {{"registered", "registered@h", "sip:r@127.0.0.1", 60}, "", "", 0},
      {{"alice", "alice@h", "sip:alice@10.0.0.5:5060", 60},
       "[ALICE]: SIP Client ready for session activation ... Address of Record: alice@h, Contact Detail: "
       "sip:alice@10.0.0.5:5060",
       "start 3 sip:alice@h", 1},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 60}, "", "end-session 3", 2},
      {{"alice", "alice@h", "sip:alice@10.0.0.5:5060", 0},
       "[ALICE]: SIP Client De-registration ... Contact Detail: sip:alice@10.0.0.5:5060", "", 1},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 0}, "", "stop 3", 0},
      {{"alice", "alice@h", "sip:alice@10.0.0.6:5060", 0}, "", "", 0},  // nothing left to count down
  };
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules rules(labels, clients);
  test::CTraceCapture trace;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.change.user + " " + step.change.contact + " " + std::to_string(step.change.secondsLeft));
    // Drops the earlier steps' actions but keeps running, which must still be true when alice's
    // second contact ends the session.
    clients.actions.clear();
    rules.Process(step.change);
    // The capture spans all steps, so a count of 1 also needs each expected line to be unique in
    // the table. A row with "" checks no line here.
    if (*step.line != '\0') {
      EXPECT_TRUE(test::WaitFor([&] { return trace.Count(step.line) == 1; })) << step.line;
    }
    EXPECT_EQ(clients.actions, *step.action ? std::vector<std::string>{step.action} : std::vector<std::string>{});
    EXPECT_EQ(rules.RegistrationCount(3), step.aliceCount);
  }
  // Every registration of alice and her second contact gave a line too.
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("SIP Client ready for session activation") == 2; }));
  EXPECT_EQ(trace.Count("*alice"), 0) << "the server's own client is never reported";
}

TEST(SipRegistrationRules, ASecondContactWithoutAClientIsReported) {
  CFakeLabels labels;
  CRecordingClients clients;
  CSipRegistrationRules rules(labels, clients);
  test::CTraceCapture trace;
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  // EndSession now answers false, which makes the rules report the failure at the next contact.
  clients.running = false;  // the client could not start, or ended
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.6", 60});
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("[ALICE]: Failed to terminate the active session!") == 1; }));
  rules.ClearRegistrationCount(3);
  EXPECT_EQ(rules.RegistrationCount(3), 0);
  // This contact was registered before, yet with the count back at 0 it is taken as a first one.
  rules.Process({"alice", "alice@h", "sip:alice@10.0.0.5", 60});
  EXPECT_EQ(clients.actions.back(), "start 3 sip:alice@h") << "a cleared count starts a client again";
}

}  // namespace
}  // namespace orun
