/*
 * Turns rows of the session tables into JSON objects that name labels. Both writers first set the
 * object to its own label entry and then let AddList append the talk and listen lists. They differ
 * in what a bit means: in a client's row it stands for a label, in a party line's row for a client
 * whose label has to be looked up.
 */
#include "server/web/ActivityWriters.h"

#include "common/records/ConfigurationLimits.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelReferences.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

constexpr char kTalks[] = "ACTIVE_TALKS";
constexpr char kListens[] = "ACTIVE_LISTENS";

// A list of label entries for the set's bits; label id = toLabel(bit), -1 skips.
template <typename ToLabel>
void AddList(const ActivitySources& sources, const CBitSet* set, const char* name, web::json::value& object,
             ToLabel toLabel) {
  // A missing row is treated like an empty one: the member is left out.
  if (set == nullptr) return;
  web::json::value list = web::json::value::array();
  std::size_t count = 0;
  ForEachSetBit(*set, [&](int bit) {
    const int label = toLabel(bit);
    // The count moves only when an entry is written, so skipped bits leave no gaps in the array.
    if (label >= 0) list[count++] = LabelEntry(sources, label);
  });
  if (count > 0) object[name] = std::move(list);
}

}  // namespace

web::json::value LabelEntry(const ActivitySources& sources, int labelId) {
  // True keeps the members in the order they are added, so ID and ALIAS stay ahead of the lists.
  web::json::value entry = web::json::value::object(true);
  entry["ID"] = web::json::value::number(labelId);
  entry["ALIAS"] = web::json::value::string(sources.references.Of(labelId).Utf8());
  return entry;
}

void WriteSelectorActivity(const ActivitySources& sources, int clientLabelId, int clientIndex,
                           web::json::value& object) {
  // Replaces whatever the caller's object held, so it has to come before the lists are added.
  object = LabelEntry(sources, clientLabelId);
  const auto toLabel = [](int bit) { return bit + kFirstLabelId; };
  AddList(sources, sources.tables.TalkStates().Row(clientIndex), kTalks, object, toLabel);
  AddList(sources, sources.tables.ListenStates().Row(clientIndex), kListens, object, toLabel);
}

void WritePartyLineActivity(const ActivitySources& sources, int partyLineLabelId, int destinationIndex,
                            web::json::value& object) {
  object = LabelEntry(sources, partyLineLabelId);
  const auto toLabel = [&](int client) {
    return static_cast<int>(sources.configuration.GetLabelId(kSystemLocal, 0, kKindClient, client));
  };
  AddList(sources, sources.tables.Talkers().Row(destinationIndex), kTalks, object, toLabel);
  AddList(sources, sources.tables.Listeners().Row(destinationIndex), kListens, object, toLabel);
}

}  // namespace orun
