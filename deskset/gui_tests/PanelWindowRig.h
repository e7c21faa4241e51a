#pragma once
// The real panel window for gui tests that drive it as an operator would:
// a recording session, fake audio switch and key grabber, one client's
// tables as the test stores them, and the pointer of the virtual display
// (xdotool) to press its keys. The window is made by Start() and destroyed
// with the rig.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "common/records/ClientOptionsRecord.h"
#include "deskset/gui_tests/StoredMembership.h"
#include "deskset/gui_tests/XdoTool.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/SelectorFixture.h"
#include "deskset/wx/CDesksetDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun::test {

class CPanelWindowRig {
 public:
  CPanelWindowRig() {
    CProfileSettings::SelectProfile("");
    profile = std::make_unique<CProfileSettings>();
    profile->SetAlwaysOnTop(false);
    profile->SetDisplayStatusWindow(false);
    windowSession.audioStarts = false;
    session.clientIndex = 0;
  }
  ~CPanelWindowRig() {
    if (m_panel == nullptr) return;
    m_panel->Logic().OnDestroy();
    m_panel->Destroy();
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
  }

  // The client's options with the given panel buttons enabled (bit n: button n).
  void EnableButtons(std::uint16_t buttons, bool hideDisabledSelectors = false) {
    tagClientOptions options{};
    options.panel.administratorPrivileges = 1;
    options.panel.buttons = buttons;
    options.panel.hideDisabledSelectors = hideDisabledSelectors ? 1 : 0;
    ASSERT_TRUE(tables.SetClientOptions(0, &options, sizeof options));
  }

  // Makes, starts and shows the window over the tables as the test left them.
  CDesksetDlg& Start(DesksetDlgOptions options = {}) {
    options.dataFolder = temp.Path();
    PanelServiceSources sources{&session, &audio, &tables, &hook, nullptr};
    sources.editSession = &membership;
    m_panel = new CDesksetDlg(nullptr, {windowSession, *profile, nullptr, sources, options});
    EXPECT_TRUE(m_panel->Start());
    EXPECT_TRUE(PumpUntil([&] { return m_panel->IsShownOnScreen(); }));
    PumpFor(200);
    return *m_panel;
  }

  // The middle of key k on the screen (rounded down, as the operator's
  // pointer would land on it).
  wxPoint KeyCentre(int k) const {
    const SkinRect& r = m_panel->Keys().Key(k).ClientRect();
    return m_panel->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // A click of the first button on key k, through the display's pointer.
  void ClickKey(int k) const {
    const wxPoint p = KeyCentre(k);
    Click(p.x, p.y);
  }
  // The pointer's first button pressed or released over key k.
  void PressKey(int k) const { Pointer(k, "mousedown 1"); }
  void ReleaseKey(int k) const { Pointer(k, "mouseup 1"); }

  std::vector<std::string> TakeRequestsWhen(std::size_t count) {
    PumpUntil([&] { return session.requests.size() >= count; });
    PumpFor(100);  // and nothing more
    return session.TakeRequests();
  }

  CTempFolder temp;
  std::unique_ptr<CProfileSettings> profile;
  std::vector<std::string> log;
  CFakePanelWindowSession windowSession{&log};
  CRecordingSelectorSession session;
  CFakeAudioSwitch audio;
  CClientConfigurationData tables;
  CFakeKeyGrabber grabber;
  CHotKeyHook hook{grabber};
  CStoredMembership membership;

 private:
  void Pointer(int k, const char* action) const {
    const wxPoint p = KeyCentre(k);
    MovePointer(p.x, p.y);
    Shell(std::string("xdotool ") + action);
  }

  CDesksetDlg* m_panel = nullptr;
};

}  // namespace orun::test
