/*
 * Walks the configuration once and asks the record queue for one kind of record after another. The
 * capture does the same walk against a private fifo, then alternates between emptying that fifo
 * and feeding it from the paced queue until nothing waits.
 */
#include "server/failover/FailoverFullTransfer.h"

#include "common/records/ClientTypes.h"
#include "server/config/CConfigurationData.h"
#include "server/config/LocalClients.h"
#include "common/net/CMessageFifo.h"
#include "server/failover/CFailoverRecordQueue.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

void QueueFullConfiguration(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& records) {
  records.SystemOptions();
  records.UserInterfaceSettings();
  records.SystemList();
  records.Credentials(-1);
  records.CredentialsList();
  records.LabelListStart();
  // Starting from kNoLabel asks for the first label; the same value returned ends the walk, so a
  // configuration without labels queues none here.
  std::int16_t label = kNoLabel;
  while (config.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != kNoLabel) records.Label(label);
  for (int group = 0; group < kMaxFixedGroups; ++group) {
    // A group number without a label is skipped and the loop goes on, so gaps between the groups
    // in use do no harm.
    if (config.GetLabelId(kSystemLocal, 0, kKindFixedGroup, group) != kNoLabel) records.FixedGroup(group);
  }
  records.SelectorAssignments(-1);
  records.AudioSettings(-1);
  records.ListenPairs(true);
  records.ListenPairs(false);
  records.ClientOptions(-1);
  records.ClientOptions(kSipDefaultOptions);
  ForEachLocalClient(config, [&](int client, std::int16_t) {
    records.SelectorAssignments(client);
    records.SelectorVolumeGains(client);
    records.AudioSettings(client);
    records.ClientOptions(client);
    // Without session tables there are no rows to read, so a null tables leaves the restore rows
    // out and keeps everything else.
    if (tables != nullptr && IsPanelType(config.ClientTypeOf(client))) {
      records.RestoreRow(*tables, client, true);
      records.RestoreRow(*tables, client, false);
    }
  });
  records.LastConnectTimes();
  records.DebugFilter();
}

std::vector<CFailoverTransferBuffer::Record> CaptureFullConfiguration(CConfigurationData& config,
                                                                      CSessionTables* tables) {
  // A queue of its own, drained as the paced front fills it: a capacity
  // configuration is larger than any queue.
  constexpr std::uint16_t kCaptureQueueCapacity = 4096;
  CMessageFifo fifo(kCaptureQueueCapacity);
  fifo.Enable();
  // Declared after fifo and before records, so that on return each object is destroyed before the
  // one it writes to.
  CPacedQueue out{{&CheckFailoverPayload, &FailoverMessageName}};
  out.SetTarget(&fifo);
  CFailoverRecordQueue records(config, out);
  QueueFullConfiguration(config, tables, records);
  std::vector<CFailoverTransferBuffer::Record> captured;
  for (;;) {
    while (const MessageFifoEntry* entry = fifo.Front()) {
      // The word holds the id in its low half and the parameter in its high half: 0x000507DA gives
      // id 2010 and parameter 5.
      const auto id = static_cast<std::uint16_t>(entry->idWord & 0xFFFF);
      const auto parameter = static_cast<std::uint16_t>(entry->idWord >> 16);
      if (id != Id(MessageId::ADMIN_DEBUG_FILTER_UPDATE))
        captured.push_back({id, parameter, std::vector<std::uint8_t>(entry->payload, entry->payload + entry->length)});
      // Only now may the entry go: the payload pointer belongs to the front of the fifo, and its
      // bytes were copied just above.
      fifo.DropFront();
    }
    // Tested after the fifo was emptied, so leaving here means that neither queue holds a record;
    // otherwise Feed moves more across for the next round.
    if (out.WaitingCount() == 0) break;
    out.Feed();
  }
  return captured;
}

}  // namespace orun
