#pragma once
// A configuration object on a manual clock with one observer slot running,
// and helpers that add clients and party lines through the real label path.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelEditor.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CEditingTest : public testing::Test {
 protected:
  static constexpr int kSlot = kObserverFailover;

  CTempFolder m_folder;
  CManualClock m_clock{1000};
  CConfigurationData m_config{m_folder.Path(), &m_clock};

  CEditingTest() { m_config.ChangeTracker().StartObserver(kSlot); }

  CConfigurationChangeTracker& Tracker() { return m_config.ChangeTracker(); }
  // Whether the observer slot holds the mark; clears it.
  bool Took(ChangeItem item, int index) { return Tracker().TestAndClear(kSlot, item, index); }
  bool Flag(ClientFlag flag, int client) { return m_config.ClientFlags().Test(flag, client); }
  // Forgets every mark, flag and pending save so a test sees only what follows.
  void ForgetChanges() {
    Tracker().StopObserver(kSlot);
    Tracker().StartObserver(kSlot);
    for (int c = 0; c < kMaxClients; ++c) m_config.ClientFlags().ClearClient(c);
    (void)Tracker().SaveSchedule().TakePendingSave();
  }

  static tagLabelInfo LabelRecord(int id, int kind, int number, int type) {
    tagLabelInfo r;
    std::memset(&r, 0, sizeof r);
    r.labelId = static_cast<std::int16_t>(id);
    r.systemType = kSystemLocal;
    r.labelCategory = static_cast<std::uint8_t>(kind);
    r.labelType = static_cast<std::uint8_t>(type);
    r.labelIndex = static_cast<std::int16_t>(number);
    r.selectorAssignmentsTemplate = r.audioSettingsTemplate = r.clientOptionsTemplate = r.associatedFourwire = -1;
    return r;
  }
  static int ClientId(int number) { return 20000 + number; }
  static int PartyLineId(int number) { return 25000 + number; }

  // A client of local system 0 with label id 20000 + number.
  std::int16_t AddClient(int number, int type) {
    const tagLabelInfo r = LabelRecord(ClientId(number), kKindClient, number, type);
    EXPECT_TRUE(CLabelEditor(m_config).SetLabelRecord(r.labelId, &r, sizeof r));
    return r.labelId;
  }
  std::int16_t AddPartyLine(int number) {
    const tagLabelInfo r = LabelRecord(PartyLineId(number), kKindPartyLine, number, 0);
    EXPECT_TRUE(CLabelEditor(m_config).SetLabelRecord(r.labelId, &r, sizeof r));
    return r.labelId;
  }
  // Rewrites one field of a label's record through SetLabelRecord.
  template <typename Edit>
  void EditLabel(int label, Edit edit) {
    tagLabelInfo r = *m_config.GetLabelRecord(label);
    edit(r);
    ASSERT_TRUE(CLabelEditor(m_config).SetLabelRecord(r.labelId, &r, sizeof r));
  }
};

}  // namespace orun::test
