/*
 * Keeps the dialog's copy of the two options: Open loads it from the tables, and a click on either
 * check box updates copy and tables together, so no separate save step exists.
 */
#include "deskset/COptionsLogic.h"

namespace orun {

using Option = CClientConfigurationData::DisplayOption;

void COptionsLogic::Open() {
  // Cleared first, as the same object can be opened again for another client.
  m_hideDisabledSelectors = false;
  m_hideSelectorLegends = false;
  m_tables.GetDisplayOption(m_client, Option::HideDisabledSelectors, m_hideDisabledSelectors);
  m_tables.GetDisplayOption(m_client, Option::HideSelectorLegends, m_hideSelectorLegends);
}

void COptionsLogic::OnClick(int checkId, bool checked) {
  if (checkId == OptionsControlId::kHideDisabledSelectors) {
    m_hideDisabledSelectors = checked;
    m_tables.SetDisplayOption(m_client, Option::HideDisabledSelectors, checked);
  } else if (checkId == OptionsControlId::kHideSelectorLegends) {
    m_hideSelectorLegends = checked;
    m_tables.SetDisplayOption(m_client, Option::HideSelectorLegends, checked);
  }
}

}  // namespace orun
