#pragma once
// The client tables of a panel (own client 3, administrator) with one
// selector per kind of label, and a host that records what the selector
// commands queue after checking it against the message catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/tests/ClientTablesSupport.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ConfigurationLimits.h"
#include "deskset/ISelectorCommandHost.h"

namespace orun::test {

struct QueuedRequest {
  std::uint16_t id;
  std::uint16_t parameter;
  std::vector<std::uint8_t> payload;
  bool operator==(const QueuedRequest&) const = default;
};

inline void PrintTo(const QueuedRequest& r, std::ostream* os) {
  *os << r.id << " (" << r.parameter << ")";
  for (std::uint8_t b : r.payload) *os << ' ' << std::hex << int{b} << std::dec;
}

class CRecordingCommandHost final : public ISelectorCommandHost {
 public:
  int OwnClientIndex() const override { return ownClient; }
  bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    EXPECT_EQ(CheckMessagePayload(Id(id), parameter, bytes, length), PayloadCheck::Ok) << Id(id);
    requests.push_back({Id(id), parameter, {bytes, bytes + length}});
    return true;
  }
  void LatchOnSelector(int selector, std::uint32_t bits) override { latches.push_back({selector, bits}); }

  int ownClient = 3;
  std::vector<QueuedRequest> requests;
  std::vector<std::pair<int, std::uint32_t>> latches;
};

// Selectors 0-7 in this order.
enum PanelLabel : std::int16_t {
  kOwnLabel = 10003,         // client 3, a desktop panel (not on the panel)
  kSipLineLabel = 10010,     // client 7, type 101
  kSipPhoneLabel = 10011,    // client 8, type 102
  kDisabledPanelLabel = 10012,  // client 9, type 10, login disabled
  kPartyLineLabel = 10013,
  kRtsClientLabel = 10014,   // a client of a trunked intercom system
  kDelecClientLabel = 10015,
  kRtsGroupLabel = 10016,    // a label of kind 2 on that system
  kPortlinkLabel = 10017,    // client 11, type 50 (not on the panel)
};

inline void FillPanelTables(CClientConfigurationData& tables, bool administrator = true) {
  tagLabelInfo labels[] = {
      LabelRecord(kOwnLabel, kSystemLocal, 0, kKindClient, 3, 10),
      LabelRecord(kSipLineLabel, kSystemLocal, 0, kKindClient, 7, 101),
      LabelRecord(kSipPhoneLabel, kSystemLocal, 0, kKindClient, 8, 102),
      LabelRecord(kDisabledPanelLabel, kSystemLocal, 0, kKindClient, 9, 10),
      LabelRecord(kPartyLineLabel, kSystemLocal, 0, kKindPartyLine, 1),
      LabelRecord(kRtsClientLabel, kSystemRts, 0, kKindClient, 4),
      LabelRecord(kDelecClientLabel, kSystemDelec, 0, kKindClient, 5),
      LabelRecord(kRtsGroupLabel, kSystemRts, 0, 2, 6),
      LabelRecord(kPortlinkLabel, kSystemLocal, 0, kKindClient, 11, 50),
  };
  labels[3].flagsA = kLabelDisabled;
  for (const tagLabelInfo& label : labels) ASSERT_TRUE(tables.SetLabelRecord(label.labelId, &label, sizeof label));
  tables.RebuildIndexTables();
  const std::vector<std::uint8_t> block =
      SelectorBlockBytes({{kSipLineLabel, 3}, {kSipPhoneLabel, 3}, {kDisabledPanelLabel, 1}, {kPartyLineLabel, 3},
                          {kRtsClientLabel, 3}, {kDelecClientLabel, 2}, {kRtsGroupLabel, 1}, {-1, 1}});
  ASSERT_TRUE(tables.SetSelectorAssignmentsRecord(block.data(), block.size()));
  tagClientOptions options{};
  options.panel.administratorPrivileges = administrator ? 1 : 0;
  ASSERT_TRUE(tables.SetClientOptions(3, &options, sizeof options));
}

}  // namespace orun::test
