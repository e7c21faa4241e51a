#pragma once
// Opens Deskset's options dialog over the panel window: template 626 on a
// panel model, 623 on a desktop.
//
// Threads: the user-interface thread only.
#include "deskset/IOptionsDialogRunner.h"

class wxWindow;

namespace orun {

class CClientConfigurationData;

class CWxOptionsDialogRunner final : public IOptionsDialogRunner {
 public:
  // Both outlive the runner.
  CWxOptionsDialogRunner(wxWindow* parent, CClientConfigurationData& tables) : m_parent(parent), m_tables(tables) {}

  void RunOptionsDialog(std::int16_t client) override;

 private:
  wxWindow* m_parent;
  CClientConfigurationData& m_tables;
};

}  // namespace orun
