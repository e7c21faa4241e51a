#pragma once
// The configuration and options dialogs as the panel window opens them.
// The configuration dialog runs with its network and look settings locked
// (the runner is made not editable). Around the options dialog the two
// display options and the two audio settings are noted: a changed display
// option sends the client options (2004), a changed audio setting the audio
// settings (2006), both with parameter 0 and the client's record as it now
// stands; nothing changed sends nothing.
//
// Threads: the user-interface thread only.
#include "deskset/IPanelDialogKeys.h"

namespace orun {

class CClientConfigurationData;
class IConfigurationDialogRunner;
class IOptionsDialogRunner;
class ISelectorSession;

class CPanelDialogKeys final : public IPanelDialogKeys {
 public:
  // Everything outlives this object.
  CPanelDialogKeys(IConfigurationDialogRunner& configuration, IOptionsDialogRunner& options,
                   const CClientConfigurationData& tables, ISelectorSession& session);

  void RunConfigurationDialog() override;
  OptionsDialogOutcome RunOptionsDialog() override;

 private:
  struct Noted {
    bool hideDisabled = false, hideLegends = false;
    unsigned echoCancellation = 0, sampleRate = 0;
  };
  Noted Note(int client) const;

  IConfigurationDialogRunner& m_configuration;
  IOptionsDialogRunner& m_options;
  const CClientConfigurationData& m_tables;
  ISelectorSession& m_session;
};

}  // namespace orun
