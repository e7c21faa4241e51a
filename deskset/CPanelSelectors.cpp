/*
 * Sends one window's key commands, hot keys and session notifications to the part that handles
 * them: the edit modes, the key road, the keys themselves or the restore road. Those parts share
 * one key view and one window, and nothing is queued here, so each call is passed on before it
 * returns.
 */
#include "deskset/CPanelSelectors.h"

#include "deskset/DesksetDlgIds.h"
#include "deskset/HotKeyCommand.h"
#include "deskset/IPanelEditModes.h"
#include "deskset/ISelectorWindow.h"
#include "deskset/PanelEditMode.h"

namespace orun {

// m_restore is built from m_road and m_refresh, so both must stay declared before it in the class:
// members are initialised in declaration order, whatever the order written here.
CPanelSelectors::CPanelSelectors(const PanelSelectorsParts& parts, PanelSelectorsOptions options)
    : m_keys(parts.keys),
      m_editModes(parts.editModes),
      m_window(parts.window),
      m_road(parts.keys, parts.session, parts.audio, parts.video, parts.tables, options.groupPtt),
      m_refresh(parts.keys, parts.window, parts.session, parts.tables, parts.video, parts.hotKeys, options.refresh),
      m_restore(parts.keys, parts.window, parts.session, m_road, m_refresh) {}

void CPanelSelectors::OnSelectorCommand(std::uint32_t value) {
  // The mode is read anew for each command, so a change of mode takes effect with the very next
  // key.
  const int mode = m_window.Mode();
  if (IsEditMode(mode)) {
    (void)m_editModes.OnCommand(panel::kSelectorKey, value);
    return;
  }
  (void)m_road.OnSelectorCommand(value);
}

void CPanelSelectors::OnHotKey(bool pressed, int selector) {
  // The companion is asked first, so a selector in both ranges would go to the companion alone.
  // Its own OnHotKey tests the range again and then presses the key in its own view.
  if (m_companion != nullptr && m_companion->m_refresh.ShownRange().Contains(selector)) {
    m_companion->OnHotKey(pressed, selector);
    return;
  }
  // A selector that neither window shows is dropped here.
  if (m_refresh.ShownRange().Contains(selector)) (void)ApplyHotKeyCommand(m_keys, selector, pressed);
}

void CPanelSelectors::OnNotification(int id, std::int32_t value) {
  switch (id) {
    case panel::kSelectorAssignments: m_restore.OnNewAssignments(); break;
    case panel::kConfigurationChange: m_restore.OnConfigurationChanged(); break;
    // The cast keeps the bits: a value of -1 arrives as 0xFFFFFFFF.
    case panel::kPartyLineMembership: (void)m_editModes.OnCommand(id, static_cast<std::uint32_t>(value)); break;
    default: break;
  }
}

}  // namespace orun
