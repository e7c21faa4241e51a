/*
 * Builds one panel window's services from whatever sources the program gives, leaving out those
 * whose sources are null. The order follows the dependencies: hot keys and edit modes first, then
 * the selectors that refer to them, then the notifications over the selectors. The audio and
 * dialog keys stand apart and are made for the main window only. Later calls pass through to the
 * parts that exist.
 */
#include "deskset/CPanelWindowServicesOwner.h"

#include "deskset/CPanelHotKeys.h"
#include "deskset/ISelectorSession.h"
#include "deskset/IVideoService.h"

namespace orun {
namespace {

// Without video the video sources' selectors stay hidden.
class CNoVideoService final : public IVideoService {
 public:
  bool IsVideoLoaded() const override { return false; }
  void StartVideo(int) override {}
  void StopVideo(int) override {}
  void ReleaseAllVideo() override {}
};

// One object without state serves all windows. It is made on first use and lives until the program
// ends, so the references the selectors get stay valid.
CNoVideoService& NoVideo() {
  static CNoVideoService none;
  return none;
}

}  // namespace

CPanelWindowServicesOwner::CPanelWindowServicesOwner(const PanelServiceSources& sources,
                                                     const PanelServiceWindow& window)
    : m_sources(sources),
      m_keys(window.keys),
      m_blinker(window.keys, sources.clock ? *sources.clock : ProcessClock()) {
  if (sources.hotKeyHook) m_hotKeys = std::make_unique<CPanelHotKeys>(*sources.hotKeyHook, window.keyWindow);
  // The selectors take these three as references, so all must be non-null before they are
  // dereferenced below.
  if (sources.selectorSession && sources.audioSwitch && sources.tables) {
    if (sources.editSession && window.editWindow) {
      m_editModes = std::make_unique<CPanelEditModes>(PanelEditModesParts{
          window.keys, *sources.tables, *sources.selectorSession, *sources.editSession, *window.editWindow});
    }
    // The fallbacks are members declared before m_selectors, so they are destroyed after it and
    // the selectors' references hold for its whole life.
    IHotKeyHook& hotKeys = m_hotKeys ? static_cast<IHotKeyHook&>(*m_hotKeys) : m_noHotKeys;
    IPanelEditModes& editModes = m_editModes ? static_cast<IPanelEditModes&>(*m_editModes) : m_noEditModes;
    m_selectors = std::make_unique<CPanelSelectors>(
        PanelSelectorsParts{window.keys, window.window, *sources.selectorSession, *sources.audioSwitch,
                            *sources.tables, sources.video ? *sources.video : NoVideo(), hotKeys, editModes},
        window.options);
    // Made last because it refers to the selectors, the edit modes and the blinker; being declared
    // after them, it is also destroyed before them.
    m_notifications = std::make_unique<CPanelNotifications>(
        PanelNotificationsParts{*m_selectors, window.keys, window.window, editModes, m_blinker, *sources.tables,
                                *sources.selectorSession});
  }
  if (window.window.IsCompanion()) return;
  if (sources.audioSwitch && sources.audioKeySession) {
    m_audioKeys = std::make_unique<CPanelAudioKeys>(window.keys, *sources.audioSwitch, *sources.audioKeySession);
  }
  if (sources.configurationDialog && sources.optionsDialog && sources.tables && sources.selectorSession) {
    m_dialogKeys = std::make_unique<CPanelDialogKeys>(*sources.configurationDialog, *sources.optionsDialog,
                                                      *sources.tables, *sources.selectorSession);
  }
}

// Defined here and not in the header, where CPanelHotKeys is only declared: unique_ptr needs the
// complete type to delete it.
CPanelWindowServicesOwner::~CPanelWindowServicesOwner() = default;

// The pointers stay owned by this object and must not be used after it is gone. One selectors
// object serves as both refresh and key road. The video is the source's own pointer, so it can be
// null here even though the selectors got a substitute.
PanelWindowServices CPanelWindowServicesOwner::Services() {
  PanelWindowServices services;
  services.refresh = m_selectors.get();
  services.selectorKeys = m_selectors.get();
  services.notifications = m_notifications.get();
  services.audioKeys = m_audioKeys.get();
  services.dialogKeys = m_dialogKeys.get();
  services.editModes = m_editModes.get();
  services.hotKeys = m_hotKeys.get();
  services.blinker = &m_blinker;
  services.video = m_sources.video;
  services.geoMapping = m_sources.geoMapping;
  return services;
}

void CPanelWindowServicesOwner::SetAttention(IWindowAttention* attention) {
  if (m_notifications) m_notifications->SetAttention(attention);
}

void CPanelWindowServicesOwner::ShowVoiceActivity() {
  if (m_notifications) m_notifications->ShowVoiceActivity();
}

// A null companion, or one without selectors, clears the link. The selectors keep a bare pointer,
// so the link must be cleared before the companion is destroyed.
void CPanelWindowServicesOwner::SetCompanion(CPanelWindowServicesOwner* companion) {
  if (m_selectors) m_selectors->SetCompanion(companion ? companion->m_selectors.get() : nullptr);
}

FunctionKeyRefresh CPanelWindowServicesOwner::RefreshFunctionKeys() {
  // Without a session or tables the keys are left as they are and a default result is returned.
  if (!m_sources.selectorSession || !m_sources.tables) return {};
  const ISelectorSession& session = *m_sources.selectorSession;
  // The qualifier is needed: inside the class the member of the same name hides the free function.
  return orun::RefreshFunctionKeys(
      m_keys, ReadFunctionKeyInputs(*m_sources.tables, session.GetClientIndex(), session.GetServerVersion()));
}

}  // namespace orun
