#pragma once
// A main panel window's logic on doubles: a fake window and session, the
// real key view and profile (in a temporary registry), timers fired by hand,
// and one log that the window, the session and the IPC messages share.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/CDesksetDlgLogic.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/tests/FakeDesksetDlgView.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/FakeUiTimers.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

struct CDesksetDlgRig {
  explicit CDesksetDlgRig(DesksetDlgOptions options = {}, PanelWindowServices services = {},
                          IPowerControl* power = nullptr)
      : m_power(power) {
    options.dataFolder = temp.Path();
    // Each message also tells whether Configuration.txt was there when it left.
    options.ipcMessage = [this](std::uint32_t a, std::uint32_t b) {
      const bool present = access((temp / "Configuration.txt").c_str(), F_OK) == 0;
      log.push_back("ipc " + std::to_string(a) + " " + std::to_string(b) + (present ? " file" : " no file"));
    };
    m_options = std::move(options);
    m_services = services;
  }

  // Made on first use, so a test can write the profile first.
  CDesksetDlgLogic& Logic() {
    if (!m_logic) {
      m_logic = std::make_unique<CDesksetDlgLogic>(
          DesksetDlgParts{view, keys, session, profile, timers, nullptr, m_services, m_power}, m_options);
    }
    return *m_logic;
  }
  CDesksetDlgLogic& Started() {
    EXPECT_TRUE(Logic().OnInitDialog());
    return *m_logic;
  }
  bool Hidden(int k) const { return keys.Key(k).IsHidden(); }

  CTempFolder temp;
  std::vector<std::string> log;
  CFakeDesksetDlgView view{&log};
  CPanelKeyView keys{view};
  CFakePanelWindowSession session{&log};
  CProfileSettings profile;
  CFakeUiTimers timers;

 private:
  DesksetDlgOptions m_options;
  PanelWindowServices m_services;
  IPowerControl* m_power;
  std::unique_ptr<CDesksetDlgLogic> m_logic;
};

}  // namespace orun::test
