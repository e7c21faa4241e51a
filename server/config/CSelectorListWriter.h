#pragma once
// The writers of a client's selector list, its selector volume gains and its
// forced-, blocked- and nearby-listen lists, and of a fixed group's members.
//
// Threads: reads the configuration in place; call from the thread that
// writes the configuration file.
#include "server/config/IConfigurationSink.h"

namespace orun {

class CBitSet;
class CConfigurationData;
class CLabelReferences;

class CSelectorListWriter {
 public:
  CSelectorListWriter(const CConfigurationData& config, const CLabelReferences& references)
      : m_config(config), m_references(references) {}

  // Client 0..999, or -1 for the default selector block (written in full).
  // A client's list is written only when it differs from the default list.
  void WriteSelectorList(IConfigurationSink& sink, int index) const;
  // The client's gains, then its three listen lists.
  void WriteGainsAndListens(IConfigurationSink& sink, int client) const;
  // "MEMBER" lines of a local fixed group, in client index order.
  void WriteFixedGroupMembers(IConfigurationSink& sink, int group) const;

 private:
  void WriteEntries(IConfigurationSink& sink, int index) const;
  // One line per set bit whose client has a label, over every client number.
  void WriteClientSet(IConfigurationSink& sink, const char* key, const CBitSet* set) const;

  const CConfigurationData& m_config;
  const CLabelReferences& m_references;
};

}  // namespace orun
