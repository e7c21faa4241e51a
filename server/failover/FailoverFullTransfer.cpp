#include "server/failover/FailoverFullTransfer.h"

#include "common/records/ClientTypes.h"
#include "server/config/CConfigurationData.h"
#include "server/config/LocalClients.h"
#include "server/failover/CFailoverRecordQueue.h"

namespace orun {

void QueueFullConfiguration(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& records) {
  records.SystemOptions();
  records.UserInterfaceSettings();
  records.SystemList();
  records.Credentials(-1);
  records.CredentialsList();
  records.LabelListStart();
  std::int16_t label = kNoLabel;
  while (config.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != kNoLabel) records.Label(label);
  for (int group = 0; group < kMaxFixedGroups; ++group) {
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
    if (tables != nullptr && IsPanelType(config.ClientTypeOf(client))) {
      records.RestoreRow(*tables, client, true);
      records.RestoreRow(*tables, client, false);
    }
  });
  records.LastConnectTimes();
  records.DebugFilter();
}

}  // namespace orun
