#pragma once
// The configuration records a client receives, queued in the layouts its
// version understands: at login (the initial configuration) and whenever the
// client's records change. Records that live in the configuration for the
// server's whole run go by reference; converted copies are owned payloads.
//
//   QueueSelectorAssignments   the selector block (gains folded into the
//                              entries for clients older than 4.2.2-1)
//   QueueLabelList             start marker, own label record, selector labels
//   QueueSelectorLabels        label records of the selectors not yet sent
//   QueueUserInterfaceSettings the panel look (older colour form before 4.0.6)
//
// Threads: the client's connection thread.
#include <cstdint>

#include "server/link/ClientHandlerContext.h"

namespace orun {

class CClientRecordQueue {
 public:
  explicit CClientRecordQueue(ClientHandlerContext& context) : m_context(context) {}

  bool QueueAudioSettings();
  bool QueueClientOptions();
  bool QueueSystemOptions();
  bool QueueCredentials();
  // evenWhenEmpty: a list emptied by a change is sent too; at login only a list with entries.
  bool QueueSelectorVolumeGains(bool evenWhenEmpty);
  bool QueueSelectorAssignments();
  void QueueLabelList();
  void QueueSelectorLabels();
  void QueueUserInterfaceSettings();

  // One label record, unless the session has sent it already; true when queued.
  bool QueueLabelRecord(int labelId);

 private:
  const CSoftwareVersion& Version() const { return m_context.version; }
  bool UnderstandsLabelListStart() const;
  // Records of the client itself carry its index as parameter.
  std::uint16_t Parameter() const { return static_cast<std::uint16_t>(m_context.client); }

  ClientHandlerContext& m_context;
};

}  // namespace orun
