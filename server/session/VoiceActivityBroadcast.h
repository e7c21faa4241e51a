#pragma once
// Sends the label voice-activity changes to the panels that show them.
//
// Stand-in until the voice-activity indications are built: it only empties
// the changed set, so changes do not pile up. The real one queues
// LABEL_VOICE_ACTIVITY_INDICATION per changed label to each online panel
// that shows voice activity, then empties the set.
//
// Threads: data-processing thread.
namespace orun {

struct SessionEnvironment;

void BroadcastVoiceActivityChanges(const SessionEnvironment& environment);

}  // namespace orun
