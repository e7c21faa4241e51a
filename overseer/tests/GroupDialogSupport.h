#pragma once
// A console store as the group and remote label dialogs' tests need it:
// panels, Portlink clients (an RTS trunk among them), a SIP trunk, party
// lines, fixed groups, and labels of an RTS and a Delec system with the
// system list naming them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/tests/ClientTablesSupport.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleListModel.h"
#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun::test {

struct LabelTexts {
  const char* selectorName = "";
  const char* listenOnly = "";
  const char* description = "";
  const char* externalLong = "";
  const char* externalShort = "";
};

inline void PutLabel(CConsoleStore& store, tagLabelInfo record, const LabelTexts& texts) {
  SetWideField(record.selectorName, texts.selectorName);
  SetWideField(record.selectorNameListenOnly, texts.listenOnly);
  SetWideField(record.description, texts.description);
  SetWideField(record.externalNameLong, texts.externalLong);
  SetWideField(record.externalNameShort, texts.externalShort);
  ASSERT_TRUE(store.SetLabelRecord(record.labelId, &record, sizeof record));
}

// The labels a dialog's list shows, in its order.
inline std::vector<int> Labels(const std::vector<ConsoleListRow>& rows) {
  std::vector<int> labels;
  for (const ConsoleListRow& row : rows) labels.push_back(row.data);
  return labels;
}

// Clients 0-5, party lines 10100 "Line One" (0) and 10101 "alpha" (1),
// fixed group 10200 "Group A" (0); RTS system 0 "Rts Main" port 10300 and
// party line 10301; Delec system 1 "Delec Box" channel 10400.
inline std::unique_ptr<CConsoleStore> GroupStore() {
  auto store = NewStore();
  CConsoleStore& s = *store;
  PutLabel(s, LabelRecord(10001, 0, 0, 0, 0, 10), {"Desk One", "Desk One Hear", "first desk"});
  PutLabel(s, LabelRecord(10002, 0, 0, 0, 1, 11), {"Desk Two", "", "second desk"});
  PutLabel(s, LabelRecord(10003, 0, 0, 0, 2, 50), {"Wire", "Wire Ear", "four-wire"});
  PutLabel(s, LabelRecord(10004, 0, 0, 0, 3, 53), {"Trunk", "", "rts trunk"});
  PutLabel(s, LabelRecord(10005, 0, 0, 0, 4, 107), {"Sip Trunk", "", "sip trunk"});
  PutLabel(s, LabelRecord(10006, 0, 0, 0, 5, 100), {"", "", "phone", "Phone Ext"});
  PutLabel(s, LabelRecord(10100, 0, 0, 1, 0), {"Line One", "", "the first line"});
  PutLabel(s, LabelRecord(10101, 0, 0, 1, 1), {"alpha", "", "Alpha line"});
  PutLabel(s, LabelRecord(10200, 0, 0, 2, 0), {"Group A", "", "a group"});
  PutLabel(s, LabelRecord(10300, 1, 0, 0, 4), {"", "", "rts port", "PORT5", "P5"});
  PutLabel(s, LabelRecord(10301, 1, 0, 1, 0), {"Rts Line", "", "rts line", "RPL1", "R1"});
  PutLabel(s, LabelRecord(10400, 2, 1, 3, 7), {"Channel", "", "delec", "DLC"});
  (void)s.SetSystemName(1, 0, "Rts Main");
  (void)s.SetSystemName(2, 1, "Delec Box");
  return store;
}

}  // namespace orun::test
