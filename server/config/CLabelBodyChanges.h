#pragma once
// The label and a client's records as they were before a REST label body.
// The body's setters write fields in place and mark nothing; Commit hands
// what changed on as whole records (CClientRecordEditor), so the change is
// marked for consoles, clients and the failover partner and saved exactly
// as a record received from a console would be. A record that did not
// change is not marked.
//
// Threads: the thread that applies the body, under the store's edit lock
// (see CLabelBodyReader.h).
#include <memory>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"

namespace orun {

class CConfigurationData;

class CLabelBodyChanges {
 public:
  // label: the label whose record is watched (-1: none); client: the client
  // whose audio settings, options and selector block are watched (-1: none).
  CLabelBodyChanges(CConfigurationData& config, int labelId, int client);
  ~CLabelBodyChanges();
  CLabelBodyChanges(const CLabelBodyChanges&) = delete;
  CLabelBodyChanges& operator=(const CLabelBodyChanges&) = delete;

  // Marks the label when its record changed and stores each changed client
  // record through its whole-record operation.
  void Commit();

 private:
  CConfigurationData& m_config;
  int m_labelId;
  int m_client;
  tagLabelInfo m_label{};
  tagAudioSettings m_audio{};
  tagClientOptions m_options{};
  std::unique_ptr<tagSelectorAssignments> m_selectors;
};

}  // namespace orun
