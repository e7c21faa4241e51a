/*
 * Counts each source's viewers under one mutex and gives a place back in the token's deleter.
 */
#include "server/links/CRelayAdmissions.h"

namespace orun {

std::shared_ptr<void> CRelayAdmissions::Admit(int source) {
  if (source < 0 || source >= kSources) return nullptr;
  {
    std::lock_guard lock(m_mutex);
    int& viewers = m_viewers[static_cast<std::size_t>(source)];
    if (viewers >= kViewersPerSource) return nullptr;
    ++viewers;
  }
  auto self = shared_from_this();
  // The token deletes nothing: its deleter only lowers the count, and the captured self keeps the
  // table alive until then.
  return std::shared_ptr<void>(self.get(), [self, source](CRelayAdmissions*) {
    std::lock_guard lock(self->m_mutex);
    --self->m_viewers[static_cast<std::size_t>(source)];
  });
}

int CRelayAdmissions::Count(int source) const {
  if (source < 0 || source >= kSources) return 0;
  std::lock_guard lock(m_mutex);
  return m_viewers[static_cast<std::size_t>(source)];
}

}  // namespace orun
