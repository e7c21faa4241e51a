/*
 * Drives CFailoverState through the failover rules, with a fresh in-memory registry for each case.
 * The first test sets the local state, the remote state seen last and the one reported now, runs
 * EvaluateRemoteState twice and checks the resulting state, requests, failback timer, trace and
 * registry. The others cover the status number derived from role and states, the in-step mark that
 * outlives a restart, and start values that must not reach the registry. The status test also
 * points the process-wide session environment at a local configuration and has to take it back
 * out.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/config/CConfigurationData.h"
#include "server/services/IServerRegistry.h"
#include "server/session/SessionEnvironment.h"
#include "server/failover/RemoteStateEvaluation.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using S = FailoverState;
constexpr auto P = FailoverRole::Primary;
constexpr auto Sec = FailoverRole::Secondary;

struct EvaluationCase {
  FailoverRole role;
  S local;
  int n;  // local clients
  S was;
  S is;
  std::uint16_t r;  // remote clients
  // Client counts can decide this. An unconfigured primary that first sees an ACTIVE partner
  // becomes Active when the partner has 0 clients, but Standby when it has 5.
  S expectedLocal;
  // True only in rows that leave the local side Active, since the serving side is the one that
  // sends its configuration.
  bool fullTransfer;
  // True just where a local Active side yields to a remote Active one. The secondary that goes
  // from Active to Standby beside an unconfigured partner does not ask for a reset.
  bool reset;
  // True just where a secondary goes from Standby to Active; a primary making the same change
  // starts no timer.
  bool failbackStarted;
  // The text "Was: 1, Is: 3" carries the numeric values of Unconfigured and Active, so renumbering
  // FailoverState breaks those rows.
  const char* line;  // a trace or activity line the rule writes; "" none
};

// One row per rule of the table, in both roles where they differ.
const EvaluationCase kCases[] = {
    {P, S::Unconfigured, 0, S::Unknown, S::Unconfigured, 0, S::Active, true, false, false,
     "state change from UNKNOWN to UNCONFIGURED"},
    {P, S::Active, 0, S::Unknown, S::Unconfigured, 0, S::Active, true, false, false, ""},
    {Sec, S::Unconfigured, 0, S::Unknown, S::Unconfigured, 0, S::Standby, false, false, false, ""},
    {Sec, S::Active, 2, S::Unknown, S::Unconfigured, 0, S::Active, true, false, false, ""},
    {Sec, S::Active, 0, S::Unknown, S::Unconfigured, 0, S::Standby, false, false, false,
     "Local Server Deactivating / Remote Server Active"},
    {P, S::Active, 0, S::Unconfigured, S::Standby, 0, S::Active, false, false, false,
     "state change from UNCONFIGURED to STANDBY"},
    {Sec, S::Unconfigured, 0, S::Standby, S::Active, 0, S::Standby, false, false, false,
     "state change from STANDBY to ACTIVE"},
    {Sec, S::Standby, 0, S::Standby, S::Active, 0, S::Standby, false, false, false, ""},
    {P, S::Active, 0, S::Standby, S::Active, 0, S::Active, false, false, false,
     "ERROR: Remote server changed to active but local server is Active"},
    {P, S::Standby, 0, S::Active, S::Standby, 0, S::Active, false, false, false,
     "Local Server Activating / Remote Server Deactivating"},
    {Sec, S::Standby, 0, S::Active, S::Standby, 0, S::Active, false, false, true,
     "Local Server Activating / Remote Server Deactivating"},
    {Sec, S::Active, 0, S::Active, S::Standby, 0, S::Active, false, false, false, ""},
    {P, S::Unconfigured, 0, S::Unknown, S::Active, 0, S::Active, true, false, false, ""},
    {P, S::Unconfigured, 0, S::Unknown, S::Active, 5, S::Standby, false, false, false,
     "Local Server Inactive / Remote Server Active"},
    {Sec, S::Unconfigured, 0, S::Unknown, S::Active, 0, S::Standby, false, false, false,
     "Local Server Inactive / Remote Server Active"},
    // The partner's whole configuration was stored (standing by) before its ACTIVE state was seen.
    {P, S::Standby, 0, S::Unknown, S::Active, 2, S::Standby, false, false, false,
     "Local Server Inactive / Remote Server Active"},
    {P, S::Standby, 0, S::Unknown, S::Active, 0, S::Standby, false, false, false,
     "Local Server Inactive / Remote Server Active"},
    {Sec, S::Standby, 0, S::Unknown, S::Active, 0, S::Standby, false, false, false,
     "Local Server Inactive / Remote Server Active"},
    // Two ACTIVE servers: fewer clients step down, the secondary also on a tie.
    {P, S::Active, 3, S::Unknown, S::Active, 3, S::Active, false, false, false, ""},
    {Sec, S::Active, 3, S::Unknown, S::Active, 3, S::Standby, false, true, false,
     "# of Local Clients 3, # of Remote Clients: 3"},
    {P, S::Active, 3, S::Unknown, S::Active, 4, S::Standby, false, true, false,
     "# of Local Clients 3, # of Remote Clients: 4"},
    {Sec, S::Active, 4, S::Unknown, S::Active, 3, S::Active, false, false, false, ""},
    {P, S::Active, 0, S::Standby, S::Unconfigured, 0, S::Active, true, false, false,
     "state change from STANDBY to UNCONFIGURED"},
    {P, S::Standby, 0, S::Active, S::Unknown, 0, S::Active, false, false, false,
     "Local Server Activating / No Remote Server."},
    {Sec, S::Standby, 0, S::Active, S::Unknown, 0, S::Active, false, false, true,
     "Local Server Activating / No Remote Server."},
    {Sec, S::Active, 0, S::Active, S::Unknown, 0, S::Active, false, false, false, ""},
    {P, S::Standby, 0, S::Active, S::Unconfigured, 0, S::Active, true, false, false,
     "Local Server Activating / Remote Server Restarted"},
    {Sec, S::Standby, 0, S::Active, S::Unconfigured, 0, S::Active, true, false, true,
     "Local Server Activating / Remote Server Restarted"},
    {P, S::Active, 0, S::Standby, S::Unknown, 0, S::Active, false, false, false,
     "state change from STANDBY to UNKNOWN"},
    {Sec, S::Unconfigured, 0, S::Unknown, S::Standby, 0, S::Unconfigured, false, false, false,
     "state change from UNKNOWN to STANDBY"},
    // Both standing by, or the primary unconfigured beside a standing-by partner: the primary serves.
    {P, S::Unconfigured, 0, S::Unknown, S::Standby, 0, S::Active, true, false, false,
     "Local Server Activating / Remote Server Standing By"},
    {P, S::Standby, 0, S::Unconfigured, S::Standby, 0, S::Active, true, false, false,
     "Local Server Activating / Remote Server Standing By"},
    {Sec, S::Standby, 0, S::Unconfigured, S::Active, 0, S::Standby, false, false, false, "Was: 1, Is: 3"},
    // A partner lost before it served: the standing-by side takes over.
    {Sec, S::Standby, 0, S::Unconfigured, S::Unknown, 0, S::Active, false, false, true,
     "Local Server Activating / No Remote Server."},
    {P, S::Standby, 0, S::Unconfigured, S::Unknown, 0, S::Active, false, false, false,
     "state change from UNCONFIGURED to UNKNOWN"},
    {Sec, S::Standby, 0, S::Standby, S::Unknown, 0, S::Active, false, false, true,
     "Local Server Activating / No Remote Server."},
    {Sec, S::Active, 1, S::Unconfigured, S::Unknown, 0, S::Active, false, false, false, ""},
    // The partner turns ACTIVE while this side is: the client counts decide.
    {Sec, S::Active, 3, S::Standby, S::Active, 3, S::Standby, false, true, false,
     "# of Local Clients 3, # of Remote Clients: 3"},
    {P, S::Active, 3, S::Standby, S::Active, 3, S::Active, false, false, false,
     "ERROR: Remote server changed to active but local server is Active"},
    {P, S::Active, 2, S::Unconfigured, S::Active, 3, S::Standby, false, true, false,
     "# of Local Clients 2, # of Remote Clients: 3"},
    {Sec, S::Active, 4, S::Unconfigured, S::Active, 3, S::Active, false, false, false, "Was: 1, Is: 3"},
    // The partner that stepped down resets: the ACTIVE side sends it the configuration.
    {P, S::Active, 0, S::Active, S::Unconfigured, 0, S::Active, true, false, false,
     "state change from ACTIVE to UNCONFIGURED"},
};

TEST(RemoteStateEvaluation, FollowsTheTableInEitherRole) {
  for (const EvaluationCase& c : kCases) {
    SCOPED_TRACE(std::string(c.role == P ? "primary " : "secondary ") + FailoverStateName(c.local) + ", remote " +
                 FailoverStateName(c.was) + " -> " + FailoverStateName(c.is));
    FailoverSettings settings;
    // The relative failback of 1 and 0 gives the period of 3600000 checked further down.
    settings.failback = {kFailbackRelative, 1, 0};
    CMemoryRegistry registry;
    CFailoverState state(c.role, settings, &registry);
    state.StoreLocal(c.local);
    // The rules work on the step from the seen state to the current one, so both are set before
    // the evaluation: was goes in here, is together with its client count on the next line.
    state.SetSeenRemote(c.was);
    state.SetRemote(c.is, c.r);
    // Capture starts after the setup calls, so only lines written by the evaluation can count
    // towards the expected one.
    test::CTraceCapture trace;
    EvaluateRemoteState(state, c.n);
    EXPECT_EQ(state.Local(), c.expectedLocal);
    // Taking the request also consumes it. Otherwise the same call after the second evaluation
    // would still return true in the rows that expect a transfer.
    EXPECT_EQ(state.TakeFullTransfer(), c.fullTransfer);
    EXPECT_EQ(state.IsResetRequested(), c.reset);
    EXPECT_EQ(state.FailbackTimer().IsActive(), c.failbackStarted);
    if (c.failbackStarted) {
      EXPECT_EQ(state.FailbackTimer().GetPeriod(), 3600000u);
    }
    if (*c.line != '\0') {
      // Exactly one match is required, so a rule that writes its line twice fails too. Rows with
      // an empty line make no claim about the trace.
      EXPECT_EQ(trace.Count(c.line), 1) << trace.All();
    }
    // Only a secondary keeps its state in the registry, and only on a change.
    const bool stored = c.role == Sec && c.expectedLocal != c.local;
    // The StoreLocal call in the setup must not have written to the registry, or rows without a
    // change would find a value here.
    EXPECT_EQ(registry.FailoverLocalServerState().has_value(), stored);
    if (stored) {
      EXPECT_EQ(*registry.FailoverLocalServerState(), static_cast<std::uint8_t>(c.expectedLocal));
    }
    // A second evaluation without a change does nothing.
    const S after = state.Local();
    // The remote state is still the one set above. The first evaluation must therefore have
    // recorded it as seen, or the same step would fire its rule again and, for example, request
    // another full transfer.
    EvaluateRemoteState(state, c.n);
    EXPECT_EQ(state.Local(), after);
    EXPECT_FALSE(state.TakeFullTransfer());
  }
}

TEST(FailoverStatus, NamesBothSidesFromEitherRole) {
  struct Row {
    FailoverRole role;
    // Zero means no secondary for a primary, which turns status 2 into 1 for the same states. The
    // secondary rows leave it zero and still get the statuses of a pair.
    std::uint32_t secondaryAddress;
    S local;
    S remote;
    // It decides between 4 and 6 for an Active secondary whose partner is Unknown. With the
    // partner on Standby the result is 5 either way.
    bool pairs;  // the configuration served is the one last held in step with the partner
    int status;
  };
  const Row rows[] = {
      {P, 0, S::Active, S::Unknown, true, 1},            // no secondary configured
      {P, 0x0100007F, S::Active, S::Unknown, true, 2},   // PRIMARY ACTIVE, Secondary Off-line
      {P, 0x0100007F, S::Active, S::Standby, false, 3},  // PRIMARY ACTIVE, Secondary Standby
      {P, 0x0100007F, S::Unconfigured, S::Active, true, 4},
      {P, 0x0100007F, S::Standby, S::Active, true, 5},   // Primary Standby, SECONDARY ACTIVE
      {Sec, 0, S::Active, S::Unknown, true, 4},          // Primary off-line, SECONDARY ACTIVE
      {Sec, 0, S::Active, S::Unknown, false, 6},         // ... serving its own configuration
      {Sec, 0, S::Active, S::Standby, true, 5},
      {Sec, 0, S::Active, S::Standby, false, 5},
      {Sec, 0, S::Standby, S::Active, false, 3},         // a standing-by secondary: Secondary Standby
      {Sec, 0, S::Unconfigured, S::Active, true, 2},
  };
  // Braces are needed: with parentheses this line would declare a function instead of an object.
  CConfigurationData config{std::string()};
  config.SetLineage(0x1234);
  ProcessSessionEnvironment().configuration = &config;
  for (const Row& row : rows) {
    FailoverSettings settings;
    settings.secondaryAddress = row.secondaryAddress;
    CMemoryRegistry registry;
    // The first field of the mark is a lineage in hexadecimal. 1234 matches the lineage set on the
    // configuration above, 77 does not, which makes the configuration count as the server's own.
    registry.SetFailoverText(CFailoverState::kInStepValue, row.pairs ? "0000000000001234 5" : "0000000000000077 5");
    CFailoverState state(row.role, settings, &registry);
    state.StoreLocal(row.local);
    state.SetRemote(row.remote, 0);
    // A non-fatal check lets the loop run on and reach the line that clears the configuration
    // pointer; a fatal one would return from the test before it.
    EXPECT_EQ(state.GetFailoverStatus(), row.status)
        << (row.role == P ? "primary " : "secondary ") << FailoverStateName(row.local) << "/"
        << FailoverStateName(row.remote) << (row.pairs ? "" : ", own configuration");
  }
  // config is a local object, so the process-wide pointer would dangle for later tests if it
  // stayed set.
  ProcessSessionEnvironment().configuration = nullptr;
}

TEST(FailoverState, KeepsTheConfigurationInStepAcrossARestart) {
  CMemoryRegistry registry;
  {
    CFailoverState state(Sec, {}, &registry);
    // With nothing stored yet, the mark reads as two zeros.
    EXPECT_EQ(state.InStep(), (CFailoverState::InStepMark{0, 0}));
    state.SetInStep({0xabcdef0123456789, 1700000000123});
  }
  // The stored form is the lineage as hexadecimal digits, a space and the second number in
  // decimal. Servers read it back after a restart, so changing it would lose the marks already
  // stored.
  EXPECT_EQ(registry.FailoverText(CFailoverState::kInStepValue), "abcdef0123456789 1700000000123");
  const CFailoverState restarted(Sec, {}, &registry);
  EXPECT_EQ(restarted.InStep(), (CFailoverState::InStepMark{0xabcdef0123456789, 1700000000123}));
  // Both fields must parse. Sixteen good hexadecimal digits with no second number still give {0,
  // 0}, not a half-filled mark.
  for (const char* malformed : {"", "zz 5", "12", "0123456789abcdef"}) {
    registry.SetFailoverText(CFailoverState::kInStepValue, malformed);
    EXPECT_EQ(CFailoverState(Sec, {}, &registry).InStep(), (CFailoverState::InStepMark{0, 0})) << malformed;
  }
}

TEST(FailoverState, StartValuesOfAPassAreNotStored) {
  CMemoryRegistry registry;
  // 3 is the value of Active, left as if by an earlier run. ResetForPass sets the local state to
  // Unconfigured, which is 1, so a write of the start value would show in the last check.
  registry.SetFailoverLocalServerState(3);
  CFailoverState state(Sec, {}, &registry);
  state.StoreLocal(S::Active);
  state.SetRemote(S::Active, 7);
  state.ResetForPass();
  EXPECT_EQ(state.Local(), S::Unconfigured);
  EXPECT_EQ(state.Remote(), S::Unknown);
  EXPECT_EQ(state.RemoteClientCount(), 0);
  EXPECT_EQ(registry.FailoverLocalServerState(), std::optional<std::uint8_t>(3));
}

}  // namespace
}  // namespace orun
