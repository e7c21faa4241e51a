#pragma once
// The times one medium of a viewer carries on its pipeline: the source's
// presentation times moved by one offset, so frames keep the source's
// spacing however they are taken (a burst after the media thread was held
// keeps 40 ms steps). The offset is set at the medium's first frame, and
// anew when a frame's time would fall further than kRestartNs from the
// clock (a new pull's times start afresh). While frames would go more than
// kMaxLeadNs ahead of the clock (the first frame came late, as a new pull's
// first frames come in a burst), the offset is worked back by at most
// kSlewNs a frame, so a step changes by 1 ms at most and a viewer's audio
// and video, each anchored at its first frame, stay within that of the
// clock. Times never go back (a TCP viewer's backlog needs them in order).
//
// Threads: the media thread only (the medium's feeder).
#include <cstdint>

namespace orun {

class CViewerTimeline {
 public:
  static constexpr std::int64_t kMsNs = 1000000;
  static constexpr std::int64_t kRestartNs = 2000 * kMsNs;
  static constexpr std::int64_t kMaxLeadNs = 40 * kMsNs;  // a video frame's time at 25 frames/s
  static constexpr std::int64_t kSlewNs = 1 * kMsNs;

  // The time of the frame with source presentation time sourceUs, taken at
  // the viewer's running time runningNs (both from their own zero).
  std::int64_t Stamp(std::int64_t sourceUs, std::int64_t runningNs);

 private:
  bool m_anchored = false;
  std::int64_t m_offsetNs = 0;  // viewer's time minus the source's
  std::int64_t m_lastNs = 0;
};

}  // namespace orun
