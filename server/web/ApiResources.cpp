/*
 * Builds the resource handlers of the REST interface, all from one context. A resource's place in
 * the array is the index MatchApiPath returns for its path, so the construction order has to
 * follow ApiResourceId.
 */
#include "server/web/ApiResources.h"

#include "server/web/CAuthenticationApiResource.h"
#include "server/web/CForceFailoverApiResource.h"
#include "server/web/CPartylineActivityApiResource.h"
#include "server/web/CClientsApiResource.h"
#include "server/web/CFixedGroupsApiResource.h"
#include "server/web/CLabelsApiResource.h"
#include "server/web/CPartyLinesApiResource.h"
#include "server/web/CSelectorActivityApiResource.h"
#include "server/web/CSystemConfigApiResource.h"
#include "server/web/CSystemRestartApiResource.h"
#include "server/web/CSystemStatusApiResource.h"
#include "server/web/CVoiceActivityApiResource.h"

namespace orun {

ApiResourceSet MakeApiResources(const ApiContext& given) {
  ApiContext context = given;
  // Done on the copy and before the first resource is built, so all twelve are handed the same
  // mutex whether or not the caller brought one.
  if (!context.changes) context.changes = std::make_shared<std::mutex>();
  // All slots have the same type: swapping two entries still compiles but breaks the match with
  // kApiResourcePaths.
  return {
      std::make_unique<CAuthenticationApiResource>(context), std::make_unique<CSystemConfigApiResource>(context),
      std::make_unique<CLabelsApiResource>(context),         std::make_unique<CClientsApiResource>(context),
      std::make_unique<CPartyLinesApiResource>(context),     std::make_unique<CFixedGroupsApiResource>(context),
      std::make_unique<CSystemStatusApiResource>(context),   std::make_unique<CVoiceActivityApiResource>(context),
      std::make_unique<CSelectorActivityApiResource>(context), std::make_unique<CPartylineActivityApiResource>(context),
      std::make_unique<CForceFailoverApiResource>(context),  std::make_unique<CSystemRestartApiResource>(context),
  };
}

}  // namespace orun
