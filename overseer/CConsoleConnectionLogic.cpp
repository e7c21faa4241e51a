/*
 * Fills the connection window from the settings and the computer's network cards, then writes
 * accepted edits straight back to the settings. Open fills the fields, the handlers take the
 * user's changes one at a time, and OnDestroy looks at what is stored when the window goes. With a
 * server given from outside, the server and port handlers change nothing.
 */
#include "overseer/CConsoleConnectionLogic.h"

#include <vector>

#include "client/PortText.h"
#include "common/net/HostName.h"
#include "common/net/NetworkCards.h"
#include "overseer/CConsoleSettings.h"

namespace orun {
namespace {

constexpr const char* kCaption = "Overseer Configuration";
// The connection window's warnings are the console's own, whatever program
// the window's design came from.
constexpr const char* kErrorCaption = "Overseer ERROR";
constexpr std::size_t kMaxServerChars = 51;

}  // namespace

void CConsoleConnectionLogic::Open() {
  QueryNetworkCardIpAddresses();
  std::vector<std::string> addresses;
  for (int i = 0; i < GetNetworkCardIpAddressCount(); ++i) addresses.push_back(GetNetworkCardIpAddress(i));
  if (addresses.empty()) {
    m_view.ShowError(kNoInterfacesText, kErrorCaption);
    m_view.DisableLocalAddresses();
  } else {
    const std::string chosen = m_settings.GetClientIPAddress();
    int selected = 0;
    for (std::size_t i = 0; i < addresses.size(); ++i)
      if (addresses[i] == chosen) selected = static_cast<int>(i);
    // When the stored address matches no card, selected is still 0 and the first card's address is
    // stored, so that window and settings agree. With cards A and B and C stored, A replaces C;
    // with B stored, nothing is written.
    if (addresses[static_cast<std::size_t>(selected)] != chosen) (void)m_settings.SetClientIPAddress(addresses[0]);
    m_view.SetLocalAddresses(addresses, selected);
  }
  m_view.SetServerFields(m_settings.GetServerIPAddress(), std::to_string(m_settings.GetDataIpPort()),
                         !m_serverGiven);
  m_view.SetDomainCheck(m_settings.GetUseDomainAuthentication());
}

void CConsoleConnectionLogic::OnLocalAddressChosen(const std::string& address) {
  (void)m_settings.SetClientIPAddress(address);
}

void CConsoleConnectionLogic::OnServerEdited(const std::string& text) {
  if (m_serverGiven) return;
  // The cut text, at most 51 characters, is both what is stored and what is looked up.
  const std::string server = text.substr(0, kMaxServerChars);
  (void)m_settings.SetServerIPAddress(server);
  std::string resolved;
  // The server is already stored here, so a failed lookup warns but undoes nothing.
  if (ResolveHostName(server, &resolved) != 0) m_view.ShowWarning(kHostNotResolvedText, kErrorCaption);
}

bool CConsoleConnectionLogic::OnPortEdited(const std::string& text) {
  // True although nothing is written: an ignored edit must not hold the window open.
  if (m_serverGiven) return true;
  const std::uint32_t port = ParsePortText(text);
  // 0 marks refused text; leaving here keeps the stored port as it was.
  if (port == 0) {
    m_view.ShowWarning(kPortRefusedText, kCaption);
    m_view.FocusPort();
    return false;
  }
  (void)m_settings.SetDataIpPort(port);
  return true;
}

void CConsoleConnectionLogic::OnDomainClicked(bool checked) { (void)m_settings.SetUseDomainAuthentication(checked); }

void CConsoleConnectionLogic::OnDestroy() {
  if (m_settings.GetClientIPAddress().empty() || m_settings.GetServerIPAddress().empty())
    m_view.ShowWarning(kAddressNotAssignedText, kErrorCaption);
}

}  // namespace orun
