/*
 * Answers which labels clients talk on and listen to. Without a path it walks the local client
 * labels and lists those whose session is active and has a talk or listen bit set; with a path it
 * takes the listed label ids instead. Both ways run inside WithSources and pass through the same
 * add step, which appends one object at a time to the array in the response body.
 */
#include "server/web/CSelectorActivityApiResource.h"

#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/web/StatusArrayText.h"

namespace orun {
namespace {

bool IsActive(const SessionEnvironment& sessions, int client) {
  const CClientSession* session = sessions.sessions->Find(client);
  return session != nullptr && session->IsActive();
}

// A client without a row in either table, or with rows that have no bit set, counts as having no
// activity.
bool HasActivity(CSessionTables& tables, int client) {
  const CBitSet* talks = tables.TalkStates().Row(client);
  const CBitSet* listens = tables.ListenStates().Row(client);
  return (talks != nullptr && HasAnySetBit(*talks)) || (listens != nullptr && HasAnySetBit(*listens));
}

}  // namespace

CSelectorActivityApiResource::CSelectorActivityApiResource(const ApiContext& context)
    : CStatusApiResource(context, kAccessDiagnostic) {}

int CSelectorActivityApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  return WithSources([&](const ActivitySources& sources, const SessionEnvironment& sessions) {
    CStatusArrayText array(response.body);
    const auto add = [&](int label, int client) {
      web::json::value object;
      WriteSelectorActivity(sources, label, client, object);
      array.Add(object);
    };
    if (request.pathInfo.empty()) {
      array.Open();
      // The loop has no step of its own: GetNextLabel moves label on from -1, and a negative
      // result ends the walk.
      for (std::int16_t label = -1; sources.configuration.GetNextLabel(label, kSystemLocal, 0, kKindClient, false) >= 0;) {
        LabelIdentity identity;
        if (!sources.configuration.GetLabelIdentity(label, identity)) continue;
        if (IsActive(sessions, identity.number) && HasActivity(sources.tables, identity.number)) add(label, identity.number);
      }
      array.Close();
      return static_cast<int>(kApiOk);
    }
    // Keeps the code of the latest id that failed. It matters only when no id was usable; a list
    // of one good and one unknown id still answers kApiOk with the good one.
    int last = kApiNoSuchLabel;
    ForEachListedId(request.pathInfo, [&](int label) {
      int client = 0;
      const int check = CheckLocalKind(sources.configuration, label, kKindClient, client);
      if (check != kApiOk) {
        last = check;
        return;
      }
      // Opening before the session test makes a known but inactive client yield an empty array,
      // not an error. HasActivity is not asked here, so a named active client is written even when
      // idle.
      array.Open();
      if (IsActive(sessions, client)) add(label, client);
    });
    if (!array.IsOpen()) return last;
    array.Close();
    return static_cast<int>(kApiOk);
  });
}

}  // namespace orun
