#pragma once
// Tells panels which labels are talking (LABEL_VOICE_ACTIVITY_INDICATION:
// label id, state, a byte without meaning). Only online panels (10-49) that
// show voice activity receive it.
//
// Threads: BroadcastVoiceActivityChanges runs on the data-processing thread;
// SendVoiceActivityStates on the panel's connection thread. Both only read the
// voice-activity sets, which connection threads write; a change that races
// with a broadcast is sent in the next pass, as its changed mark is set after
// its state.
namespace orun {

class CClientSession;
struct SessionEnvironment;

// Each changed label's state to every online panel that shows voice
// activity, in label order; then empties the changed set.
void BroadcastVoiceActivityChanges(const SessionEnvironment& environment);

// Every active label (local clients and remote labels alike) to a panel that
// has just come online, when it shows voice activity.
void SendVoiceActivityStates(CClientSession& session);

}  // namespace orun
