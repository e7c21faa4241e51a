/*
 * Gives the panel window its view of the session and the client configuration. Control calls go to
 * the session, settings are read from the tables, by the session's client index where they are per
 * client, and the volume goes to the audio graph. Colours depend on both sources, since the
 * server's version decides how a table value is read.
 */
#include "deskset/CPanelWindowSession.h"

#include "audio/CAudioGraph.h"
#include "client/CClientConfigurationData.h"
#include "client/CPanelSession.h"
#include "common/base/CSoftwareVersion.h"
#include "common/net/ClientServerMessages.h"
#include "common/records/UserInterfaceColors.h"
#include "platform/Text.h"

namespace orun {

CPanelWindowSession::CPanelWindowSession(CPanelSession& session, CClientConfigurationData& tables)
    : m_session(session), m_tables(tables) {}

bool CPanelWindowSession::IsLoggedIn() const { return m_session.GetState() == PanelSessionState::LoggedIn; }

// The check runs first because it may change the state that is then read. True means the session
// is no longer logged in, for whatever reason.
bool CPanelWindowSession::CheckConnectionLost() {
  m_session.CheckConnection();
  return !IsLoggedIn();
}

void CPanelWindowSession::Logout() { m_session.Logout(); }
void CPanelWindowSession::SetMainWindow(IPanelWindow* window) { m_session.SetMainWindow(window); }
void CPanelWindowSession::EnableStatisticsReports() { m_session.EnableStatisticsReports(); }

// The session answers 0 when the start succeeds, which becomes true here.
bool CPanelWindowSession::StartAudio() { return m_session.StartAudio(false, true, false, false) == 0; }
bool CPanelWindowSession::HasAudioGraph() const {
  return const_cast<CPanelSession&>(m_session).AudioGraph() != nullptr;
}
void CPanelWindowSession::RestartAudio() { m_session.RestartAudio(); }
std::string CPanelWindowSession::MissingSoundCard() { return m_session.MissingSoundCard(); }

// Without a graph the volume is dropped and not kept for a later one.
void CPanelWindowSession::SetMasterVolume(int volume) {
  if (CAudioGraph* graph = m_session.AudioGraph()) (void)graph->SetAudioOutputVolume(volume);
}

void CPanelWindowSession::ReportTalkState() { m_session.ReportTalkState(); }
void CPanelWindowSession::SetDialogs(IPanelDialogs* dialogs) { m_session.SetDialogs(dialogs); }
void CPanelWindowSession::ToggleStatisticsDialog() { m_session.ToggleStatisticsDialog(); }

// False tells the caller that the dialog is not open after the refresh.
bool CPanelWindowSession::RefreshStatisticsDialog() {
  m_session.RefreshStatisticsDialog();
  return m_session.IsStatisticsDialogOpen();
}

void CPanelWindowSession::CloseDialogs() {
  m_session.CloseStatisticsDialog();
  m_session.CloseSelectorAssignmentDialog();
}

bool CPanelWindowSession::PanelButton(int button) const {
  bool on = false;
  // A failed lookup counts as off; the value is looked at only after the lookup has succeeded.
  return m_tables.GetButtonEnable(m_session.GetClientIndex(), button, on) && on;
}

int CPanelWindowSession::SelectorsPerRow() const { return m_tables.GetSelectorsPerRow(m_session.GetClientIndex()); }

// The table is changed first and the record then read back from it, so the block sent already
// holds the new number. The column count must fit in 16 bits. The local change stays even if the
// request cannot be queued.
void CPanelWindowSession::StoreSelectorsPerRow(int columns) {
  const int client = m_session.GetClientIndex();
  m_tables.SetSelectorsPerRow(client, static_cast<std::int16_t>(columns));
  tagSelectorAssignments block{};
  // The tables say how many bytes of the block to send, which need not be the whole structure.
  const std::size_t size = m_tables.GetSelectorAssignmentsRecord(client, block);
  (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0, &block,
                               static_cast<std::uint32_t>(size));
}

PanelImageFile CPanelWindowSession::ImageFile(PanelImageKind kind) const {
  PanelImageFile file;
  // An empty name means there is no such file; the clearing makes that hold whatever the failed
  // lookup left in it.
  if (!m_tables.GetUserInterfaceFile(static_cast<int>(kind), file.name, file.checksum)) file.name.clear();
  return file;
}

bool CPanelWindowSession::RequestImageFile(const std::string& name) {
  // Zeroed first because the whole fixed-size structure is sent, including what follows the name.
  // The field's size is counted in characters, not bytes. The result covers the queueing only, not
  // the file's arrival.
  FileNamePayload payload{};
  Utf8ToField(name, payload.fileName, std::size(payload.fileName));
  return m_session.QueueRequest(MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST, 0, &payload, sizeof payload);
}

std::uint32_t CPanelWindowSession::Colour(int colour) const {
  CSoftwareVersion server;
  server.SetPacked(m_session.GetServerVersion());
  const std::uint32_t value = m_tables.GetUserInterfaceColor(colour);
  const bool keepsAlpha = server.IsAtLeast(4, 0, 1, 0) && server.IsOlderThan(4, 0, 6, 0);
  return keepsAlpha ? value : StripColorAlpha(value);
}

// The numbers 0 to 8 are the tables' colour indexes, and each goes through Colour(), so one alpha
// rule holds for the whole look.
PanelLookSettings CPanelWindowSession::LookSettings() const {
  PanelLookSettings look;
  look.bannerColour = Colour(0);
  look.barColour = Colour(1);
  look.keyAreaColour = Colour(2);
  look.normalText = Colour(3);
  look.normalBackground = Colour(4);
  look.illuminatedText = Colour(5);
  look.illuminatedBackground = Colour(6);
  look.disabledText = Colour(7);
  look.disabledBackground = Colour(8);
  std::uint16_t vertical = 0, horizontal = 0;
  // The vertical spacing comes first and is the gap between rows; swapping the two would still
  // compile, as both have the same type.
  m_tables.GetSelectorSpacing(vertical, horizontal);
  look.rowGap = vertical;
  look.columnGap = horizontal;
  return look;
}

// These two come as the tables hold them, without the alpha step of Colour().
void CPanelWindowSession::VoiceActivityColours(std::uint32_t& text, std::uint32_t& background) const {
  text = m_tables.GetVoiceActivityIndicationTextColor();
  background = m_tables.GetVoiceActivityIndicationBackgroundColor();
}

void CPanelWindowSession::ReloadSelectorAssignmentLabels() { m_session.ReloadSelectorAssignmentLabels(); }

}  // namespace orun
