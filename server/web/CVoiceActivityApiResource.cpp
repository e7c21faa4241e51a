/*
 * Lists labels that carry voice at this moment. Without a path these are all the set bits of the
 * label voice set; with a fixed group's id they are the clients found both in the group's
 * membership set and in the client voice set, provided the group's own bit is set.
 */
#include "server/web/CVoiceActivityApiResource.h"

#include "server/session/BitSetWalk.h"
#include "server/session/CSessionTables.h"
#include "server/web/StatusArrayText.h"

namespace orun {

CVoiceActivityApiResource::CVoiceActivityApiResource(const ApiContext& context)
    : CStatusApiResource(context, kAccessDiagnostic) {}

int CVoiceActivityApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  return WithSources([&](const ActivitySources& sources, const SessionEnvironment&) {
    CSessionTables& tables = sources.tables;
    CStatusArrayText array(response.body);
    if (request.pathInfo.empty()) {
      array.Open();
      // Bits count from zero and label ids from kFirstLabelId, so bit 3 is label kFirstLabelId +
      // 3. The group test below subtracts the same offset.
      ForEachSetBit(tables.LabelVoiceActivity(),
                    [&](int bit) { array.Add(LabelEntry(sources, bit + kFirstLabelId)); });
      array.Close();
      return static_cast<int>(kApiOk);
    }
    const int group = ParseLabelId(request.pathInfo);
    int number = 0;
    const int check = CheckLocalKind(sources.configuration, group, kKindFixedGroup, number);
    // Returning before the array is opened leaves the body untouched on an error.
    if (check != kApiOk) return check;
    // Opened before the group is examined, so a silent group answers an empty array.
    array.Open();
    const CBitSet* members = sources.configuration.Memberships().FixedGroup(number);
    // The group's members talk to the group only while the group itself carries voice.
    if (members != nullptr && tables.LabelVoiceActivity().TestBit(static_cast<std::uint16_t>(group - kFirstLabelId))) {
      // This set is indexed by client number, not by label, so each member's number is turned back
      // into a label id; a number without a label is skipped.
      ForEachSetBit(tables.ClientVoiceActivity(), [&](int client) {
        if (!members->TestBit(static_cast<std::uint16_t>(client))) return;
        const int label = sources.configuration.GetLabelId(kSystemLocal, 0, kKindClient, client);
        if (label >= 0) array.Add(LabelEntry(sources, label));
      });
    }
    array.Close();
    return static_cast<int>(kApiOk);
  });
}

}  // namespace orun
