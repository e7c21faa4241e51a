#include "server/failover/RemoteStateEvaluation.h"

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"

namespace orun {

namespace {

using S = FailoverState;

constexpr int Pair(S was, S is) { return static_cast<int>(was) << 8 | static_cast<int>(is); }

void TraceChange(S was, S is) {
  TracePrint("[Failover]: Remote Server state change from %s to %s", FailoverStateName(was), FailoverStateName(is));
}

// The whole configuration goes to the partner, unless the partner's is
// newer or, when first seen on a link, the same edit of it (one time of
// last change, one client count): a configuration is never pushed back over a newer one (the
// partner sends its own instead, see EvaluateRemoteState).
void OfferConfiguration(CFailoverState& state, bool firstSight = false) {
  // A partner that reset (seen UNCONFIGURED after it stood by or served) waits for it all the same.
  if (firstSight && state.IsPartnerConfigurationSame()) {
    TracePrint("[Failover]: Remote Server holds this configuration already: it is not sent");
    return;
  }
  if (!state.IsPartnerConfigurationNewer()) {
    state.RequestFullTransfer();
    return;
  }
  TracePrint("[Failover]: Remote Server's configuration is newer: this server's is not sent");
}

// The remote side went away or stood down while this one stood by: take over.
void Activate(CFailoverState& state, const char* activityLine) {
  state.SetLocal(S::Active);
  if (!state.IsPrimary()) state.StartFailbackTimer();
  LogActivity("%s", activityLine);
}

void OnRemoteUnconfigured(CFailoverState& state, int n) {
  if (state.IsPrimary()) {
    if (state.Local() != S::Active) state.SetLocal(S::Active);
    OfferConfiguration(state, true);
    return;
  }
  if (state.Local() == S::Unconfigured) {
    state.SetLocal(S::Standby);
  } else if (state.Local() == S::Active) {
    if (n != 0) {
      OfferConfiguration(state, true);
    } else {
      LogActivity("[Failover]: Local Server Deactivating / Remote Server Active");
      state.SetLocal(S::Standby);
    }
  }
}

// Two ACTIVE servers: the one with fewer clients (the secondary also on a
// tie) steps down, so exactly one of the two does.
void ResolveBothActive(CFailoverState& state, int n) {
  const int r = state.RemoteClientCount();
  const bool stepDown = state.IsPrimary() ? n < r : n <= r;
  if (!stepDown) return;
  state.SetLocal(S::Standby);
  LogActivity("[Failover]: Local Server Deactivating / Remote Server Active ... # of Local Clients %d, # of Remote "
              "Clients: %d",
              n, r);
  state.RequestReset();
}

// A whole configuration from the partner may have been stored (leaving this
// side standing by) before this thread first saw the partner ACTIVE: it is
// standing by behind an ACTIVE partner all the same, and says so.
void OnRemoteActiveFromUnknown(CFailoverState& state, int n) {
  const int r = state.RemoteClientCount();
  if (state.Local() == S::Active) {
    ResolveBothActive(state, n);
  } else if (state.Local() == S::Unconfigured && state.IsPrimary() && r == 0) {
    state.SetLocal(S::Active);
    OfferConfiguration(state, true);
  } else {
    LogActivity("[Failover]: Local Server Inactive / Remote Server Active");
    state.SetLocal(S::Standby);
  }
}

void TraceOtherChange(S was, S is) {
  TracePrint("[Failover]: Remote Server state change ... Was: %d, Is: %d", static_cast<int>(was), static_cast<int>(is));
}

}  // namespace

void EvaluateRemoteState(CFailoverState& state, int localClients) {
  const S was = state.SeenRemote();
  const S is = state.Remote();
  if (was == is) return;
  state.SetSeenRemote(is);
  // A partner first seen on this link with an older configuration is sent
  // this server's newer one, whichever serves: an edit made on either side
  // while the other was away is kept.
  if (was == S::Unknown && state.IsLocalConfigurationNewer()) {
    TracePrint("[Failover]: Local configuration is newer than the Remote Server's: sending it");
    state.RequestFullTransfer();
  }
  const bool standingBy = state.Local() == S::Standby;
  switch (Pair(was, is)) {
    case Pair(S::Unknown, S::Unconfigured):
      TraceChange(was, is);
      OnRemoteUnconfigured(state, localClients);
      break;
    // A partner first seen standing by serves nobody: a primary that does
    // not serve takes over (a partner that stepped down as this one came
    // back may be seen standing by before it was seen ACTIVE, and the
    // configuration it sent may have ended with this side standing by).
    case Pair(S::Unconfigured, S::Standby):
    case Pair(S::Unknown, S::Standby):
      TraceChange(was, is);
      if (state.IsPrimary() && state.Local() != S::Active) {
        state.SetLocal(S::Active);
        OfferConfiguration(state, true);
        LogActivity("[Failover]: Local Server Activating / Remote Server Standing By");
      }
      break;
    case Pair(S::Standby, S::Active):
      TraceChange(was, is);
      if (state.Local() == S::Unconfigured) {
        state.SetLocal(S::Standby);
      } else if (state.Local() == S::Active) {
        TracePrint("ERROR: Remote server changed to active but local server is Active");
        ResolveBothActive(state, localClients);
      }
      break;
    // The partner turned ACTIVE without this side seeing it stand by: two
    // ACTIVE servers resolve here too, or nothing would change again.
    case Pair(S::Unconfigured, S::Active):
      TraceOtherChange(was, is);
      if (state.Local() == S::Active) ResolveBothActive(state, localClients);
      break;
    case Pair(S::Active, S::Standby):
      TraceChange(was, is);
      if (standingBy) Activate(state, "[Failover]: Local Server Activating / Remote Server Deactivating");
      break;
    case Pair(S::Unknown, S::Active):
      TraceChange(was, is);
      OnRemoteActiveFromUnknown(state, localClients);
      break;
    case Pair(S::Standby, S::Unconfigured):
      TraceChange(was, is);
      OfferConfiguration(state);
      break;
    // A partner lost before it served (killed while still unconfigured, or
    // while both stood by during a hand-over) leaves nobody serving unless
    // the standing-by side takes over, as it does for a lost ACTIVE partner.
    // The secondary reaches UNKNOWN only after its activation delay.
    case Pair(S::Unconfigured, S::Unknown):
    case Pair(S::Standby, S::Unknown):
    case Pair(S::Active, S::Unknown):
      TraceChange(was, is);
      if (standingBy) Activate(state, "[Failover]: Local Server Activating / No Remote Server.");
      break;
    case Pair(S::Active, S::Unconfigured):
      TraceChange(was, is);
      if (standingBy) {
        OfferConfiguration(state);
        Activate(state, "[Failover]: Local Server Activating / Remote Server Restarted");
      } else if (state.Local() == S::Active) {
        // The partner stepped down and reset before it was seen standing by:
        // it waits for the configuration as after STANDBY -> UNCONFIGURED.
        OfferConfiguration(state);
      }
      break;
    default: TraceOtherChange(was, is); break;
  }
}

}  // namespace orun
