#pragma once
// Whole-record editing of labels: storing a received label record (creating
// the label and a client's fresh records when it is new, renewing them when
// a client changes class, applying newly set templates) and deleting a label
// with every selector entry that shows it.
//
// A received record is checked, not trusted: its label id must be the
// label's own, its identity (system, kind, number) must fit the tables and,
// for an existing label, stay the same, and a local client's type must be a
// known one. A record that fails is refused (false, nothing changed).
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstddef>

#include "server/config/CConfigurationData.h"

namespace orun {

class CLabelEditor {
 public:
  explicit CLabelEditor(CConfigurationData& config) : m_config(config) {}

  // label: a label id, a client index (0..999) or -1, which empties the
  // whole label list. At most 300 bytes, at least the identity (8 bytes).
  // Reports the change under the label's id and asks for a save.
  bool SetLabelRecord(int label, const void* block, std::size_t size);
  // Removes every selector entry showing the label from every local client
  // and from the default block, deletes the label and asks for a save.
  bool DeleteLabelAndReferences(int label);

 private:
  int LabelIdFor(int label, const tagLabelInfo& incoming) const;
  bool IsIdentityAcceptable(const tagLabelInfo& incoming, const tagLabelInfo* existing) const;
  bool CreateLabel(int labelId, const tagLabelInfo& incoming);
  void GiveFreshClientRecords(int client, int clientType);
  void RenewOnClassChange(int client, const tagLabelInfo& incoming, const tagLabelInfo& existing);
  void ApplyNewTemplates(int client, int labelId, const tagLabelInfo& incoming, const tagLabelInfo& existing);

  CConfigurationData& m_config;
};

}  // namespace orun
