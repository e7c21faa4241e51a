/*
 * Reports party line activity in two ways that share one writer. Without ids it walks the local
 * party lines and shows only those with a talker or a listener; with ids it shows each one that
 * passes the kind check, active or not. Session table rows are found by kPartyLineRowBase plus the
 * party line's number, never by its label id.
 */
#include "server/web/CPartylineActivityApiResource.h"

#include "server/session/BitSetWalk.h"
#include "server/session/CSessionTables.h"
#include "server/web/StatusArrayText.h"

namespace orun {
namespace {

// A destination without a row counts as silent; one set bit in either table is enough.
bool HasActivity(CSessionTables& tables, int destination) {
  const CBitSet* talkers = tables.Talkers().Row(destination);
  const CBitSet* listeners = tables.Listeners().Row(destination);
  return (talkers != nullptr && HasAnySetBit(*talkers)) || (listeners != nullptr && HasAnySetBit(*listeners));
}

}  // namespace

CPartylineActivityApiResource::CPartylineActivityApiResource(const ApiContext& context)
    : CStatusApiResource(context, kAccessMaster) {}

int CPartylineActivityApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  return WithSources([&](const ActivitySources& sources, const SessionEnvironment&) {
    CStatusArrayText array(response.body);
    const auto add = [&](int label, int number) {
      web::json::value object;
      WritePartyLineActivity(sources, label, kPartyLineRowBase + number, object);
      array.Add(object);
    };
    if (request.pathInfo.empty()) {
      array.Open();
      for (std::int16_t label = -1;
           sources.configuration.GetNextLabel(label, kSystemLocal, 0, kKindPartyLine, false) >= 0;) {
        LabelIdentity identity;
        if (!sources.configuration.GetLabelIdentity(label, identity)) continue;
        if (HasActivity(sources.tables, kPartyLineRowBase + identity.number)) add(label, identity.number);
      }
      array.Close();
      return static_cast<int>(kApiOk);
    }
    // The last failed check is answered only when no listed id produced an object; otherwise
    // failed ids are simply left out.
    int last = kApiNoSuchLabel;
    ForEachListedId(request.pathInfo, [&](int label) {
      int number = 0;
      const int check = CheckLocalKind(sources.configuration, label, kKindPartyLine, number);
      if (check != kApiOk) {
        last = check;
        return;
      }
      add(label, number);
    });
    if (!array.IsOpen()) return last;
    array.Close();
    return static_cast<int>(kApiOk);
  });
}

}  // namespace orun
