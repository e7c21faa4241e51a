// The console store taking a full label list as a login burst brings it:
// the start of the list, then 20,000 label records (1,000 clients, 50 party
// lines, 100 fixed groups, the rest RTS ports of remote systems), each
// inserted into the indexes; then the walk over every label. And the
// selector dialog's left list of those labels, filled and sorted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/net/MessageCatalogue.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"
#include "overseer/CSelectorLeftList.h"
#include "overseer/ConsoleStoreMessages.h"

namespace {

using namespace orun;

std::vector<tagLabelInfo> FullLabelList() {
  std::vector<tagLabelInfo> records(kMaxLabels);
  for (int n = 0; n < kMaxLabels; ++n) {
    tagLabelInfo& r = records[n];
    std::memset(&r, 0, sizeof r);
    r.labelId = static_cast<std::int16_t>(kFirstLabelId + n);
    int number = n;
    if (number < kMaxClients) {
      r.labelCategory = kKindClient;
      r.labelType = 10;
    } else if ((number -= kMaxClients) < kMaxPartyLines) {
      r.labelCategory = kKindPartyLine;
    } else if ((number -= kMaxPartyLines) < kMaxFixedGroups) {
      r.labelCategory = kKindFixedGroup;
    } else {
      number -= kMaxFixedGroups;
      r.systemType = kSystemRts;
      r.systemIndex = static_cast<std::uint8_t>(number / kRtsNumbers);
      number %= kRtsNumbers;
    }
    r.labelIndex = static_cast<std::int16_t>(number);
  }
  return records;
}

void BM_ConsoleStoreLabelBurst(benchmark::State& state) {
  const std::vector<tagLabelInfo> records = FullLabelList();
  auto store = std::make_unique<CConsoleStore>();
  const std::uint16_t update = Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
  for (auto _ : state) {
    ApplyStoreMessage(*store, update, 0xFFFF, nullptr, 0);
    for (const tagLabelInfo& r : records) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
      ApplyStoreMessage(*store, update, static_cast<std::uint16_t>(r.labelId), bytes, sizeof r);
    }
    int walked = 0;
    for (std::int16_t key = -1; store->GetNextLabel(key) != kNoLabel;) ++walked;
    if (walked != kMaxLabels) state.SkipWithError("not every label arrived");
  }
  state.SetItemsProcessed(state.iterations() * kMaxLabels);
}
BENCHMARK(BM_ConsoleStoreLabelBurst)->Unit(benchmark::kMillisecond);

// Every label named (names in no order), the list filled for client 0 and
// sorted by name, then by description and system.
void BM_SelectorLeftListFillAndSort(benchmark::State& state) {
  auto store = std::make_unique<CConsoleStore>();
  for (tagLabelInfo r : FullLabelList()) {
    const int scrambled = (r.labelId * 7919) % kMaxLabels;
    SetWideField(r.selectorName, "Label " + std::to_string(scrambled));
    SetWideField(r.description, "Description " + std::to_string(kMaxLabels - scrambled));
    (void)store->SetLabelRecord(r.labelId, &r, sizeof r);
  }
  for (auto _ : state) {
    CSelectorLeftList::ResetSortDirection();
    CSelectorLeftList list;
    list.Fill(*store, kFirstLabelId, false);
    list.SortBy(CSelectorLeftList::kName);
    list.SortBy(CSelectorLeftList::kDescription);
    list.SortBy(CSelectorLeftList::kType);
    if (list.Count() != kMaxLabels - 1) state.SkipWithError("labels missing from the list");
    benchmark::DoNotOptimize(list.At(0).labelId);
  }
  state.SetItemsProcessed(state.iterations() * kMaxLabels);
}
BENCHMARK(BM_SelectorLeftListFillAndSort)->Unit(benchmark::kMillisecond);

}  // namespace
