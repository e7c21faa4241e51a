#pragma once
// The base of the four status resources: their access level, GET only, and
// the live state they read: the store under its read lock (with the label
// references of that moment) and the session tables in place.
//
// Threads: as CBaseApiResource; the sessions' sets are read without a lock
// (their bytes are atomic), so an answer may mix moments.
#include <cstdint>
#include <string_view>

#include "server/config/CConfigurationData.h"
#include "server/config/CLabelReferences.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/SessionEnvironment.h"
#include "server/web/ActivityWriters.h"
#include "server/web/CBaseApiResource.h"

namespace orun {

class CStatusApiResource : public CBaseApiResource {
 public:
  CStatusApiResource(const ApiContext& context, std::int8_t level) : CBaseApiResource(context), m_level(level) {}
  std::int8_t GetRequiredAccessLevel(int) const override { return m_level; }

 protected:
  // fn(sources) under the store's read lock; undefined when the server's
  // live state is missing.
  template <typename Fn>
  int WithSources(Fn fn) const {
    const CConfigurationData* config = Configuration();
    const SessionEnvironment* sessions = Server().sessions;
    if (config == nullptr || sessions == nullptr || sessions->tables == nullptr || sessions->sessions == nullptr)
      return kApiUndefined;
    const CConfigurationReadLock store(*config);
    const CLabelReferences references(*config);
    return fn(ActivitySources{*config, references, *sessions->tables}, *sessions);
  }

  // 0 when the label is a local label of that kind (its number in `number`),
  // else the result code: 17 unknown, 18 another kind.
  static int CheckLocalKind(const CConfigurationData& config, int label, int kind, int& number);

 private:
  const std::int8_t m_level;
};

}  // namespace orun
