#include "server/web/ApiResources.h"

#include "server/web/CAuthenticationApiResource.h"
#include "server/web/CForceFailoverApiResource.h"
#include "server/web/CPartylineActivityApiResource.h"
#include "server/web/CPendingApiResource.h"
#include "server/web/CSelectorActivityApiResource.h"
#include "server/web/CSystemConfigApiResource.h"
#include "server/web/CSystemRestartApiResource.h"
#include "server/web/CSystemStatusApiResource.h"
#include "server/web/CVoiceActivityApiResource.h"

namespace orun {

ApiResourceSet MakeApiResources(const ApiContext& context) {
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
