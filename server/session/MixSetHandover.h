#pragma once
// The hand-over of mix sets from data processing (25 ms) to the mixer (5 ms).
//
//   data processing                               mixer
//   ResolveMix: session.MixSet(), gains, shifts;  each cycle, holding MixerControlMutex():
//     MixerUpdate raised when any of them           for listener L (active, audio-active):
//     changed (MixSetChanged: the set)              the plan's (source, shift) list of L
//   HandOverMixSets:                                and L's output shift
//     the spare plan built (no lock): for listener L, (f, f.InputShift() + L.MixerGain(f))
//     for f of the set L's mixer copy is about to be (gain -4: none), output = L.OutputShift()
//     under MixerControlMutex(): session.MixerMixSet() <- session.MixSet()
//     (changed sessions only), then the plans swapped
//
// The mixer never reads a session's own MixSet(), nor its gains and shifts:
// only the plan, which is swapped in here and only while the mixer's
// control mutex is held, so a cycle always mixes one consistent plan. A
// gain or shift change reaches the mixer with the next hand-over (data
// processing's next pass), as a mix-set change does.
//
// Threads: HandOverMixSets on the data-processing thread only, while it
// holds its own control mutex (the order is data processing, then mixer).
#include <cstdint>

namespace orun {

class CClientSessionTable;
class CControlMutex;
class CSessionTables;

enum class MixHandoverResult : std::uint8_t {
  NothingToHandOver,  // the mixer-update flag was down
  HandedOver,         // every changed mix set copied; the flag is down
  MixerBusy,          // the mixer mutex was not free within its wait; the flag stays up
};

// When the tables' mixer-update flag is up: builds the spare plan, takes
// mixerControl (200 ms), copies the mix set of every active session whose
// mix-set-changed flag is up into its mixer copy (clearing that flag), swaps
// the plans, lowers the mixer-update flag and releases the mutex. On MixerBusy nothing is copied and every flag stays,
// so the next pass hands the same changes over.
[[nodiscard]] MixHandoverResult HandOverMixSets(CClientSessionTable& sessions, CSessionTables& tables,
                                                CControlMutex& mixerControl);

}  // namespace orun
