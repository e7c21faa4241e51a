#pragma once
// /api/v1/config/labels and the three resources derived from it (clients,
// party lines, fixed groups), which differ only in GetLabelCategory: the
// labels GET shows and the member list a body's "MEMBERS" feeds.
//
// GET lists the labels (the JSON view's summary objects in the store's
// order, at most 500) or answers the full objects of listed ids; PUT changes
// one label from a body; POST creates a local client, party line or fixed
// group; DELETE removes any label with every reference to it, ending its
// client first. Standard administrators may read, change and create, only
// master ones delete; a standard one may neither give nor take master
// rights nor change the credentials of a client holding them. A login name
// names one client: one another client holds is refused. Answers never
// carry a password.
//
// Every change is marked and saved like a console's, so consoles, clients,
// the failover partner and the file see it.
//
// Threads: as CBaseApiResource. The requests that change the configuration
// are serialised by the web server's change mutex and apply each body under
// the store's edit lock; a DELETE waits for the label's client to end
// without the store's lock (LabelDeletion.h).
#include <cstdint>

#include "server/config/CLabelBodyReader.h"
#include "server/web/CBaseApiResource.h"

namespace orun {

inline constexpr std::uint8_t kAllLabelCategories = 255;
inline constexpr int kMaxListedLabels = 500;

class CLabelsApiResource : public CBaseApiResource {
 public:
  using CBaseApiResource::CBaseApiResource;
  std::int8_t GetRequiredAccessLevel(int method) const override;
  int HandleGetRequest(const ApiRequest& request, ApiResponse& response) override;
  int HandlePutRequest(const ApiRequest& request, ApiResponse& response) override;
  int HandlePostRequest(const ApiRequest& request, ApiResponse& response) override;
  int HandleDeleteRequest(const ApiRequest& request, ApiResponse& response) override;

  // The kind of local label this resource shows; 255 all labels.
  virtual std::uint8_t GetLabelCategory() const { return kAllLabelCategories; }

 private:
  int WriteLabelList(std::string& body) const;
  int WriteListedLabels(std::string_view pathInfo, std::string& body) const;
  LabelBodyMembers MembersOfCategory() const;
  bool IsMasterRequest(const ApiRequest& request) const;
  CLabelBodyReader BodyReader() const;
};

}  // namespace orun
