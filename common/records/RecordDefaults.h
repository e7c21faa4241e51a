#pragma once
// The default contents of the configuration records in a fresh configuration.
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/SystemRecords.h"

namespace orun {

// Sound checksums are left 0: the configuration object computes them from
// the sound folder.
void SetDefaultSystemOptions(tagSystemOptions& options);
// Clears the record, then writes the default colours and spacings.
void ResetUserInterfaceSettings(tagUserInterfaceSettings& settings);
void SetDefaultAudioSettings(tagAudioSettings& audio);
void SetDefaultPanelClientOptions(tagClientOptions& slot);
void SetDefaultSipClientOptions(tagClientOptions& slot);
// Activation event 0 with label -1, no flags, no split, no entries, 10 per row.
void SetDefaultSelectorAssignments(tagSelectorAssignments& block);

}  // namespace orun
