/*
 * Works out, from a session's talk and listen requests, whom it reaches, whom it hears and at what
 * gain, and finally its mix set. Each of the three steps consumes its own flag and returns at once
 * when that is not raised. They are linked through flags: talk propagation raises the listen flag
 * of sessions listening to a changed row and the audio flag of direct targets, and the listen step
 * raises the audio flag that lets the mix step run. Sets are rebuilt from scratch, and the XOR
 * with the saved content limits what is passed on.
 */
#include "server/session/CSessionResolver.h"

#include <algorithm>

#include "common/records/ClientTypes.h"
#include "server/config/CConfigurationData.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionPropagation.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

// What a requested label stands for on this system.
struct LocalTarget {
  // kPartyLineRow covers real party lines as well as clients that act as one, since both are
  // handled through the same table rows.
  enum Kind { kPartyLineRow, kFixedGroup, kClient } kind = kClient;
  int number = 0;  // row (1000 + n, or a client with party-line operation), group or client index
};

// False for a label that no longer exists or is not a client, party line or
// fixed group of system 0.
bool FindLocalTarget(const CConfigurationData& configuration, std::uint16_t labelIndex, LocalTarget& target) {
  // Requests hold label indexes counted from 0, while the configuration is asked by label id, so
  // the first id is added back.
  const int labelId = kFirstLabelId + labelIndex;
  LabelIdentity identity;
  if (!configuration.GetLabelIdentity(labelId, identity)) return false;
  if (identity.category != kSystemLocal || identity.systemIndex != 0) return false;
  const int n = identity.number;
  switch (identity.kind) {
    case kKindPartyLine:
      if (n < 0 || n >= kMaxPartyLines) return false;
      target = {LocalTarget::kPartyLineRow, kPartyLineRowBase + n};
      return true;
    case kKindFixedGroup:
      if (n < 0 || n >= kMaxFixedGroups) return false;
      target = {LocalTarget::kFixedGroup, n};
      return true;
    case kKindClient: {
      if (!IsClientIndex(n)) return false;
      // Starts as false because the result of the lookup is ignored: if the flag is left
      // untouched, the label counts as an ordinary client.
      bool partyLineOperation = false;
      (void)configuration.GetLabelFlagB(labelId, kAppendDescriptionToMemberSelectorName, partyLineOperation);
      // The number stays n in both cases, because a client's row in the tables is its own index.
      target = {partyLineOperation ? LocalTarget::kPartyLineRow : LocalTarget::kClient, n};
      return true;
    }
    default: return false;
  }
}

// The old content must be copied before the set is emptied, since the later XOR needs it. Old {3,
// 7} and new {7, 9} leave changes {3, 9}: 3 was lost, 9 was gained and 7 is not touched again.
void SaveAndEmpty(CBitSet& set, CBitSet& changes) {
  changes.CopyFrom(set);
  set.SetAll(false);
}

// Talkers of these types reach their targets without indications: RTS trunk
// ports (53, 107) and the intercom interface (54).
bool SendsNoIndications(std::uint8_t type) { return IsRtsTrunkType(type) || IsDelecTrunkType(type); }
// Party-line talk of these (the above and SIP trunks) activates no interface.
bool ActivatesNoPartyLineInterface(std::uint8_t type) { return SendsNoIndications(type) || IsSipTrunkType(type); }

// Working state of one talk resolution.
class CTalkResolution {
 public:
  CTalkResolution(CClientSession& talker, CConfigurationData& configuration)
      : m_talker(talker),
        m_configuration(configuration),
        m_sets(talker.Resolution()),
        m_self(talker.ClientIndex()),
        m_type(configuration.ClientTypeOf(talker.ClientIndex())) {}

  std::uint8_t Type() const { return m_type; }

  // Records the audio path first, then picks the indication by the target's type: a panel gets a
  // call notification, a SIP or two-way radio client an interface activation, other types none.
  // Reaching the same client through two labels sets the same bit, so it counts once.
  void AddDirectTalk(int client) {
    m_sets.directTalkDestinations.SetBit(static_cast<std::uint16_t>(client));
    if (SendsNoIndications(m_type)) return;
    const std::uint8_t target = m_configuration.ClientTypeOf(client);
    if (IsPanelType(target)) m_sets.callNotificationTargets.SetBit(static_cast<std::uint16_t>(client));
    else if (IsSipType(target) || IsTwoWayRadioType(target))
      m_sets.interfaceActivationTargets.SetBit(static_cast<std::uint16_t>(client));
  }

  void AddPartyLineTalk(int row) {
    m_sets.talkDestinations.SetBit(static_cast<std::uint16_t>(row));
    if (ActivatesNoPartyLineInterface(m_type)) return;
    const CBitSet* listeners = m_talker.Environment().tables->Listeners().Row(row);
    CClientSessionTable* sessions = m_talker.Environment().sessions;
    // The talk destination is already set at this point, so only the interface activation is given
    // up.
    if (!listeners || !sessions) return;
    ForEachSetBit(*listeners, [&](int client) {
      const CClientSession* listener = sessions->Find(client);
      if (!listener || !listener->IsActive()) return;
      const std::uint8_t type = m_configuration.ClientTypeOf(client);
      if (IsSipType(type) || IsTwoWayRadioType(type))
        m_sets.interfaceActivationTargets.SetBit(static_cast<std::uint16_t>(client));
    });
  }

  // Talk to a group becomes direct talk to its members, so they hear it without listening to
  // anything. The talker is left out, or a member calling its own group would become its own
  // direct talker.
  void AddFixedGroupTalk(int group) {
    const CBitSet* members = m_configuration.Memberships().FixedGroup(group);
    if (!members) return;
    ForEachSetBit(*members, [&](int member) {
      if (member != m_self) AddDirectTalk(member);
    });
  }

 private:
  CClientSession& m_talker;
  CConfigurationData& m_configuration;
  CSessionResolutionSets& m_sets;
  const int m_self;
  const std::uint8_t m_type;
};

}  // namespace

void CSessionResolver::ResolveTalk(CClientSession& session) {
  // The flag is taken before the requests are read. A change that arrives during the pass raises
  // it again and is picked up by the next pass instead of being lost.
  if (session.TalkChanged().exchange(0, std::memory_order_acq_rel) == 0) return;
  CConfigurationData* configuration = session.Environment().configuration;
  if (!configuration) return;
  CSessionResolutionSets& sets = session.Resolution();
  SaveAndEmpty(sets.talkDestinations, sets.talkDestinationChanges);
  SaveAndEmpty(sets.directTalkDestinations, sets.directTalkChanges);
  SaveAndEmpty(sets.callNotificationTargets, sets.callNotificationChanges);
  SaveAndEmpty(sets.interfaceActivationTargets, sets.interfaceActivationChanges);

  CTalkResolution talk(session, *configuration);
  // Panels send audio only while they talk; every other client is decoded always.
  bool receiveAudio = !IsPanelType(talk.Type());
  // RTS trunk types start as true, so ResolveMix does not strip their own audio from their mix.
  bool talksToItself = IsRtsTrunkType(talk.Type());
  ForEachSetBit(session.Requests().TalkRequests(), [&](int labelIndex) {
    LocalTarget target;
    if (!FindLocalTarget(*configuration, static_cast<std::uint16_t>(labelIndex), target)) return;
    switch (target.kind) {
      case LocalTarget::kPartyLineRow: talk.AddPartyLineTalk(target.number); break;
      case LocalTarget::kFixedGroup: talk.AddFixedGroupTalk(target.number); break;
      case LocalTarget::kClient: talk.AddDirectTalk(target.number); break;
    }
    // A group number is not a client index: talking to group 12 must not count as client 12
    // talking to itself. Party-line rows can be compared, because those of real party lines start
    // at 1000, above the client indexes.
    if (target.kind != LocalTarget::kFixedGroup && target.number == session.ClientIndex()) talksToItself = true;
    // Reached only for a label that was resolved, so a request whose label has gone does not
    // switch a panel's audio on.
    receiveAudio = true;
  });

  // The change sets still hold the old content here and become old XOR new, which the propagation
  // steps below depend on.
  sets.talkDestinationChanges.XorWith(sets.talkDestinations);
  sets.directTalkChanges.XorWith(sets.directTalkDestinations);
  sets.callNotificationChanges.XorWith(sets.callNotificationTargets);
  sets.interfaceActivationChanges.XorWith(sets.interfaceActivationTargets);
  CSessionPropagation::TalkDestinations(session);
  CSessionPropagation::DirectTalk(session);
  // AddDirectTalk and AddPartyLineTalk collect no indication targets for these talker types, so
  // there is nothing new to announce.
  if (!SendsNoIndications(talk.Type())) {
    CSessionPropagation::CallNotifications(session);
    CSessionPropagation::InterfaceActivation(session);
  }
  session.Audio().SetReceiveEnabled(HasAnySetBit(session.Requests().RemoteTalks()) || receiveAudio);
  session.TalksToItself().store(talksToItself, std::memory_order_release);
}

// Builds the heard clients by reading the current talkers rows, which is why a talker's change on
// a row makes its listeners run this again.
void CSessionResolver::ResolveListen(CClientSession& session) {
  if (session.ListenChanged().exchange(0, std::memory_order_acq_rel) == 0) return;
  CConfigurationData* configuration = session.Environment().configuration;
  if (!configuration) return;
  CSessionResolutionSets& sets = session.Resolution();
  CSessionTables& tables = *session.Environment().tables;
  const int self = session.ClientIndex();
  SaveAndEmpty(sets.heardClients, sets.heardClientChanges);
  SaveAndEmpty(sets.listenedPartyLines, sets.listenedPartyLineChanges);
  // Gains are gathered anew together with the heard clients, so that values from an earlier pass
  // do not mix with the current requests.
  session.ResetWorkingGains();

  bool gainRaised = false;
  const auto hear = [&](int client, std::int8_t gain) {
    sets.heardClients.SetBit(static_cast<std::uint16_t>(client));
    return session.RaiseWorkingGain(client, gain);
  };
  ForEachSetBit(session.Requests().ListenRequests(), [&](int labelIndex) {
    LocalTarget target;
    if (!FindLocalTarget(*configuration, static_cast<std::uint16_t>(labelIndex), target)) return;
    switch (target.kind) {
      case LocalTarget::kPartyLineRow: {
        const int row = target.number;
        // The row is recorded even when nobody talks on it. The listener thereby enters the
        // listeners table, where TalkDestinations finds it once a talker appears.
        sets.listenedPartyLines.SetBit(static_cast<std::uint16_t>(row));
        const CBitSet* talkers = tables.Talkers().Row(row);
        if (!talkers) break;
        // A party line never gives a listener its own audio.
        ForEachSetBit(*talkers, [&](int talker) {
          // Talkers on a party line are heard at the gain set for the line's row, not at one set
          // for the talker.
          if (talker != self && hear(talker, session.SelectorGain(row))) gainRaised = true;
        });
        break;
      }
      case LocalTarget::kFixedGroup: {
        const CBitSet* members = configuration->Memberships().FixedGroup(target.number);
        if (!members) break;
        ForEachSetBit(*members, [&](int member) {
          // Group members are heard at their own selector gains; there is no gain for the group as
          // such.
          if (member != self) (void)hear(member, session.SelectorGain(member));
        });
        break;
      }
      // Listening to one's own label is accepted here; ResolveMix later decides whether the
      // client's own audio stays in.
      case LocalTarget::kClient: (void)hear(target.number, session.SelectorGain(target.number)); break;
    }
  });

  sets.heardClientChanges.XorWith(sets.heardClients);
  sets.listenedPartyLineChanges.XorWith(sets.listenedPartyLines);
  CSessionPropagation::ListenedPartyLines(session);
  if (gainRaised || !sets.heardClientChanges.IsEmpty()) session.ResolveAudio().store(1, std::memory_order_release);
}

void CSessionResolver::ResolveMix(CClientSession& session) {
  if (session.ResolveAudio().exchange(0, std::memory_order_acq_rel) == 0) return;
  CConfigurationData* configuration = session.Environment().configuration;
  if (!configuration) return;
  CSessionResolutionSets& sets = session.Resolution();
  const int self = session.ClientIndex();
  CBitSet& mix = session.MixSet();
  // The mix is saved but not emptied, because both branches below overwrite it with CopyFrom.
  sets.mixSetChanges.CopyFrom(mix);

  CMembershipSets& memberships = configuration->Memberships();
  CBitSet* forced = memberships.Listen(ListenSet::Forced, self);
  CBitSet* blocked = memberships.Listen(ListenSet::Blocked, self);
  bool ifb = false;
  (void)configuration->GetLabelFlagB(self, kIfbDestination, ifb);
  if (ifb && !sets.directTalkers.IsEmpty()) {
    // An IFB destination hears whoever talks to it directly, alone.
    mix.CopyFrom(sets.directTalkers);
  } else {
    mix.CopyFrom(sets.heardClients);
    mix.OrWith(sets.directTalkers);
    if (forced) mix.OrWith(*forced);
    mix.OrWith(sets.remotePartyLineCoupling);
  }
  // Blocking comes after the sources have been merged, so it wins over forced listens and direct
  // talkers, also for an IFB destination.
  if (blocked) ForEachSetBit(*blocked, [&](int client) { mix.ClearBit(static_cast<std::uint16_t>(client)); });

  std::uint8_t systemStep = 0;
  std::uint8_t clientStep = 0;
  (void)configuration->GetAudioOutputLevelGainStep(systemStep);
  (void)configuration->GetClientAudioOutputLevelGainStep(self, clientStep);
  // The steps are stored unsigned but mean signed values: 253 counts as -3, and with a client step
  // of 1 the shift is -2. The sum is formed as int and clamped, so 100 + 100 gives 127 instead of
  // wrapping to a negative shift.
  const int outputShift = static_cast<std::int8_t>(systemStep) + static_cast<std::int8_t>(clientStep);
  session.OutputShift().store(static_cast<std::int8_t>(std::clamp(outputShift, -128, 127)), std::memory_order_relaxed);
  const tagAudioSettings* audio = configuration->AudioSettings().Get(self);
  session.InputShift().store(audio ? static_cast<std::int8_t>(audio->inputLevelGainStep) : 0, std::memory_order_relaxed);

  for (int source = 0; source < kMaxClients; ++source) session.SetMixerGain(source, session.WorkingGain(source));
  ForEachSetBit(sets.directTalkers, [&](int talker) {
    // A direct talker may not be among the listen requests, so its own selector gain is applied
    // here. Taking the maximum keeps a higher gain that a party line has already given it.
    session.SetMixerGain(talker, std::max(session.MixerGain(talker), session.SelectorGain(talker)));
  });

  // Mix-minus: nobody hears their own voice back unless they asked for it.
  const bool forcedSelf = forced && forced->TestBit(static_cast<std::uint16_t>(self));
  // This must come after the merge, since the client's own bit can arrive through heardClients or
  // directTalkers.
  if (!session.TalksToItself().load(std::memory_order_acquire) && !forcedSelf) mix.ClearBit(static_cast<std::uint16_t>(self));

  sets.mixSetChanges.XorWith(mix);
  // Gains and shifts are stored on every pass that gets this far; the flags below report only a
  // change in who is in the mix.
  if (!sets.mixSetChanges.IsEmpty()) {
    // The session's flag goes up before the shared one, so a thread that acquires the shared flag
    // also finds which session changed.
    session.MixSetChanged().store(1, std::memory_order_release);
    session.Environment().tables->MixerUpdate().store(1, std::memory_order_release);
  }
}

}  // namespace orun
