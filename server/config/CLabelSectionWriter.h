#pragma once
// The writer of one label's section of SystemConfiguration.txt (header
// "[reference]", "LABEL_ID", the identity keys, then what the label's kind
// carries) and of the [ORUN_CLIENT_DEFAULTS] section.
//
// Keys kept in the label record are written for every label of this
// product's systems; keys kept per client number (credentials, last connect
// time, audio settings, options, selectors, gains, listen lists) and the
// members of fixed groups only for labels of the local system 0, whose
// numbers are the ones those tables hold.
//
// Threads: reads the configuration in place; call from the thread that
// writes the configuration file.
#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationData;
class CLabelReferences;
struct tagLabelInfo;

class CLabelSectionWriter {
 public:
  CLabelSectionWriter(const CConfigurationData& config, const CLabelReferences& references)
      : m_config(config), m_references(references) {}

  // The label (id, or local client index below 10000) in its section; full
  // adds the audio settings, options, selector list, gains and listen lists.
  // False (nothing written) when the label is not found.
  bool WriteLabelSection(IConfigurationSink& sink, int label, bool full) const;
  // The keys only, for a view that names the section itself.
  bool WriteLabelKeys(IConfigurationSink& sink, int label, bool full) const;
  void WriteDefaultsSection(IConfigurationSink& sink) const;

 private:
  void WriteIdentity(IConfigurationSink& sink, const tagLabelInfo& record) const;
  // System, kind, number and type: the lines that place a label.
  void WritePlace(IConfigurationSink& sink, const tagLabelInfo& record) const;
  void WriteClientKeys(IConfigurationSink& sink, const tagLabelInfo& record, bool ofLocalSystem) const;
  void WriteGroupOrPartyLine(IConfigurationSink& sink, const tagLabelInfo& record, bool ofLocalSystem) const;

  const CConfigurationData& m_config;
  const CLabelReferences& m_references;
};

}  // namespace orun
