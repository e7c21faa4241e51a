#pragma once
// Deskset's options dialog without the toolkit: two display options of one
// client, shown from and written to the client tables at each click. The
// dialog sends nothing; the main window acts on what changed.
//
// Threads: the user-interface thread (the tables lock themselves).
#include <cstdint>

#include "client/CClientConfigurationData.h"

namespace orun {

namespace OptionsControlId {
inline constexpr int kHideDisabledSelectors = 1038;
inline constexpr int kHideSelectorLegends = 1054;
inline constexpr int kClose = 1058;
}  // namespace OptionsControlId

inline constexpr int kOptionsTemplateDesktop = 623;
inline constexpr int kOptionsTemplatePanel = 626;

class COptionsLogic {
 public:
  explicit COptionsLogic(CClientConfigurationData& tables) : m_tables(tables) {}

  void SetClientIndex(std::int16_t client) { m_client = client; }
  std::int16_t ClientIndex() const { return m_client; }

  // Reads both options; false ones for a client the tables do not hold.
  void Open();
  bool HideDisabledSelectors() const { return m_hideDisabledSelectors; }
  bool HideSelectorLegends() const { return m_hideSelectorLegends; }

  // Writes the option of the check box at once.
  void OnClick(int checkId, bool checked);

 private:
  CClientConfigurationData& m_tables;
  std::int16_t m_client = -1;
  bool m_hideDisabledSelectors = false;
  bool m_hideSelectorLegends = false;
};

}  // namespace orun
