#pragma once
// The hand-over of mix sets from data processing (25 ms) to the mixer (5 ms).
//
//   data processing                               mixer
//   ResolveMix: session.MixSet(),                 each cycle, holding MixerControlMutex():
//     MixSetChanged + MixerUpdate raised            for listener L (active, audio-active):
//   HandOverMixSets, under MixerControlMutex():     sources  = L.MixerMixSet()
//     session.MixerMixSet() <- session.MixSet()     gain(f)  = L.MixerGain(f)  (-4: none)
//     (changed sessions only)                       input    = f.InputShift()
//                                                   output   = L.OutputShift()
//
// The mixer never reads a session's own MixSet(), only MixerMixSet(), which
// is written here and only while the mixer's control mutex is held, so a
// cycle always mixes one consistent set per listener. Gains and shifts are
// single bytes the mixer reads without the mutex (relaxed atomics): a
// change lands between two samples at worst.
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

// When the tables' mixer-update flag is up: takes mixerControl (200 ms),
// copies the mix set of every active session whose mix-set-changed flag is
// up into its mixer copy (clearing that flag), releases the mutex and lowers
// the mixer-update flag. On MixerBusy nothing is copied and every flag stays,
// so the next pass hands the same changes over.
[[nodiscard]] MixHandoverResult HandOverMixSets(CClientSessionTable& sessions, CSessionTables& tables,
                                                CControlMutex& mixerControl);

}  // namespace orun
