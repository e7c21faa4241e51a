#pragma once
// The local functions whose activity the Trunk Master asked to be told
// about, and what it was last told of each.
//
// Threads: under the trunking lock (the task thread asks to monitor, the
// trunking thread updates each on-line pass).
#include <bitset>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class ITelexSessions;
class ITelexRequestSender;

class CTelexFunctionActivity {
 public:
  CTelexFunctionActivity(ITelexSessions& sessions, ITelexRequestSender& sender) : m_sessions(sessions), m_sender(sender) {}

  // type 0 a client, 1 a party line (by number).
  void MonitorFunctionForActivity(int type, int index, bool on);
  // Tells the Trunk Master when the label's activity differs from what it was told.
  void UpdateFunctionActive(int label);
  // Each on-line pass: every monitored label, in label order.
  void UpdateFunctionActivity();
  // The link was lost: nothing monitored, nothing told.
  void Clear();
  // Some function's activity is to be sampled.
  bool IsAnyMonitored() const { return m_monitored.any(); }

 private:
  static constexpr int kLabels = kMaxLabels;
  ITelexSessions& m_sessions;
  ITelexRequestSender& m_sender;
  std::bitset<kLabels> m_active;     // by label id - 10000
  std::bitset<kLabels> m_monitored;
};

}  // namespace orun
