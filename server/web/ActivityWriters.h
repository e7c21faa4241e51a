#pragma once
// The objects of the activity resources: the label entry {"ID", "ALIAS"}
// and the activity object, a label entry followed by "ACTIVE_TALKS" and
// "ACTIVE_LISTENS" (label entries; an empty list is left out).
//
// Walks go from set bit to set bit: a 20,000-bit row costs its set bits and
// its clear bytes skipped whole, never a look at every bit.
//
// Threads: the caller holds the store's read lock; the session tables are
// read in place (their bytes are atomic), so an object may mix moments.
#include <cpprest/json.h>

namespace orun {

class CConfigurationData;
class CLabelReferences;
class CSessionTables;

struct ActivitySources {
  const CConfigurationData& configuration;
  const CLabelReferences& references;
  CSessionTables& tables;
};

web::json::value LabelEntry(const ActivitySources& sources, int labelId);

// One client's talks and listens (its talk and listen rows).
void WriteSelectorActivity(const ActivitySources& sources, int clientLabelId, int clientIndex,
                           web::json::value& object);
// One party line's talkers and listeners (destination 1000 + its number).
void WritePartyLineActivity(const ActivitySources& sources, int partyLineLabelId, int destinationIndex,
                            web::json::value& object);

}  // namespace orun
