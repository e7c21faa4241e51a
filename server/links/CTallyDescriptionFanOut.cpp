#include "server/links/CTallyDescriptionFanOut.h"

#include <algorithm>

#include "common/records/ConfigurationLimits.h"
#include "server/config/CConfigurationChangeTracker.h"

namespace orun {

void CTallyDescriptionFanOut::Join(CConfigurationChangeTracker& tracker, LabelIds* pending) {
  const std::lock_guard lock(m_mutex);
  if (m_joined.empty()) tracker.StartObserver(kObserverTallyClient);
  m_joined.push_back(pending);
}

void CTallyDescriptionFanOut::Leave(CConfigurationChangeTracker& tracker, LabelIds* pending) {
  const std::lock_guard lock(m_mutex);
  if (std::erase(m_joined, pending) == 0) return;
  pending->clear();
  if (m_joined.empty()) tracker.StopObserver(kObserverTallyClient);
}

void CTallyDescriptionFanOut::Take(CConfigurationChangeTracker& tracker, LabelIds* pending, LabelIds& out) {
  out.clear();
  const std::lock_guard lock(m_mutex);
  if (tracker.TestAndClear(kObserverTallyClient, ChangeItem::SomeLabel, -1)) {
    for (int index = tracker.TakeNext(kObserverTallyClient, ChangeItem::Label, 0); index >= 0;
         index = tracker.TakeNext(kObserverTallyClient, ChangeItem::Label, index + 1)) {
      const auto label = static_cast<std::int16_t>(index + kFirstLabelId);
      for (LabelIds* display : m_joined) {
        if (std::find(display->begin(), display->end(), label) == display->end()) display->push_back(label);
      }
    }
  }
  if (std::find(m_joined.begin(), m_joined.end(), pending) != m_joined.end()) out.swap(*pending);
}

CTallyDescriptionFanOut& TallyDescriptionFanOut() {
  static CTallyDescriptionFanOut fanOut;
  return fanOut;
}

}  // namespace orun
