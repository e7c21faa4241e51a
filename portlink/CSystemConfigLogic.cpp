/*
 * Moves the network settings between the profile key and the view. Open fills the window from the
 * key, each edit writes its own value back at once, and OnDestroy only warns about what is still
 * empty.
 */
#include "portlink/CSystemConfigLogic.h"

#include <vector>

#include "client/PortText.h"
#include "common/net/HostName.h"
#include "common/net/NetworkCards.h"
#include "platform/Text.h"

namespace orun {

void CSystemConfigLogic::Open() {
  QueryNetworkCardIpAddresses();
  std::vector<std::string> addresses;
  for (int i = 0; i < GetNetworkCardIpAddressCount(); ++i) addresses.push_back(GetNetworkCardIpAddress(i));
  // Without any card address the selection stays -1 and the stored choice is left alone.
  int selected = -1;
  if (!addresses.empty()) {
    const std::string chosen = m_key.GetClientIPAddress();
    selected = 0;
    for (std::size_t i = 0; i < addresses.size(); ++i)
      if (addresses[i] == chosen) selected = static_cast<int>(i);
    // With cards A and B and a stored C, entry 0 is selected and A replaces C in the key; a stored
    // B selects entry 1 and writes nothing.
    if (addresses[static_cast<std::size_t>(selected)] != chosen) (void)m_key.SetClientIPAddress(addresses[0]);
  }
  m_view.SetLocalAddresses(addresses, selected);
  m_view.SetServerFields(m_key.GetServerIPAddress(), std::to_string(m_key.GetDataIpPort()));
}

void CSystemConfigLogic::OnLocalAddressChosen(const std::string& address) { (void)m_key.SetClientIPAddress(address); }

void CSystemConfigLogic::OnServerEdited(const std::string& text) {
  const std::string server(text.substr(0, Utf8PrefixBytes(text, kMaxServerChars)));
  (void)m_key.SetServerIPAddress(server);
  std::string resolved;
  // The name is already stored by now, so one that does not resolve is kept and only warned about.
  if (ResolveHostName(server, &resolved) != 0) m_view.ShowWarning(kHostNotResolvedText, kErrorTitle);
}

bool CSystemConfigLogic::OnPortEdited(const std::string& text) {
  const std::uint32_t port = ParsePortText(text);
  if (port == 0) {
    m_view.ShowWarning(kPortRefusedText, kErrorTitle);
    // Puts the stored port back into the field in place of the refused text.
    m_view.SetServerFields(m_key.GetServerIPAddress(), std::to_string(m_key.GetDataIpPort()));
    m_view.FocusPort();
    return false;
  }
  (void)m_key.SetDataIpPort(port);
  return true;
}

void CSystemConfigLogic::OnDestroy() {
  if (m_key.GetServerIPAddress().empty()) {
    m_view.ShowWarning(kServerMissingText, kErrorTitle);
  } else if (m_key.GetClientIPAddress().empty()) {
    m_view.ShowWarning(kClientInvalidText, kErrorTitle);
  }
}

}  // namespace orun
