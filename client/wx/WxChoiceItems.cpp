/*
 * Fills choice boxes and reads device references back from them, touching a box only where its
 * content differs. Both Show functions compare the items first, rebuild the list on a difference
 * and then set the selection. A device's reference travels with its item as client data, which the
 * box owns.
 */
#include "client/wx/WxChoiceItems.h"

#include <wx/choice.h>
#include <wx/clntdata.h>

#include <algorithm>

namespace orun {
namespace {

// The count is compared first, which keeps items[i] within range in the loop.
template <typename Items, typename NameOf>
bool HoldsItems(const wxChoice& box, const Items& items, NameOf nameOf) {
  if (box.GetCount() != items.size()) return false;
  for (unsigned i = 0; i < box.GetCount(); ++i) {
    if (box.GetString(i) != wxString::FromUTF8(nameOf(items[i]))) return false;
  }
  return true;
}

void Select(wxChoice& box, int selection) {
  // An index outside the list clears the selection: with 3 items, both -1 and 3 become
  // wxNOT_FOUND.
  const int shown = selection >= 0 && static_cast<unsigned>(selection) < box.GetCount() ? selection : wxNOT_FOUND;
  if (box.GetSelection() != shown) box.SetSelection(shown);
}

}  // namespace

bool ShowTextChoices(wxChoice& box, const std::vector<std::string>& items, int selection) {
  const bool replaced = !HoldsItems(box, items, [](const std::string& item) { return item; });
  if (replaced) {
    box.Clear();
    for (const std::string& item : items) box.Append(wxString::FromUTF8(item));
  }
  Select(box, selection);
  return replaced;
}

void ShowDeviceChoices(wxChoice& box, const CDeviceChoices& choices, int selection) {
  const std::vector<DeviceChoice>& items = choices.Items();
  bool same = HoldsItems(box, items, [](const DeviceChoice& item) { return item.name; });
  // Two devices can share a name, so equal texts are not enough: the references must match too.
  // The loop ends at the first difference.
  for (unsigned i = 0; same && i < items.size(); ++i) same = ChoiceDeviceReference(box, static_cast<int>(i)) == items[i].reference;
  if (!same) {
    box.Clear();  // deletes the old references with their items
    for (const DeviceChoice& item : items) {
      box.Append(wxString::FromUTF8(item.name), new wxStringClientData(wxString::FromUTF8(item.reference)));
    }
  }
  Select(box, selection);
}

EndpointReference ChoiceDeviceReference(const wxChoice& box, int index) {
  // Asking a box without client objects for one is an error in the toolkit, so such a box gives an
  // empty reference, as a bad index does.
  if (index < 0 || static_cast<unsigned>(index) >= box.GetCount() || !box.HasClientObjectData()) return {};
  const auto* data = static_cast<const wxStringClientData*>(box.GetClientObject(static_cast<unsigned>(index)));
  return data ? data->GetData().ToStdString(wxConvUTF8) : EndpointReference();
}

// Widens a fixed minimum width to the longest item and tells whether it did; it never narrows.
// With a minimum of 120 and 150 needed, the width becomes 150 and the height stays.
bool WidenToItems(wxControlWithItems& list) {
  const wxSize given = list.GetMinSize();
  if (given.x < 0) return false;  // no fixed width: the layout takes the items' own
  // Measured from the texts, leaving the control's cached best size as it is.
  int widest = 0;
  for (unsigned i = 0; i < list.GetCount(); ++i) widest = std::max(widest, list.GetTextExtent(list.GetString(i)).x);
  const int needed = list.GetSizeFromTextSize(widest).x;
  if (needed <= given.x) return false;
  list.SetMinSize(wxSize(needed, given.y));
  return true;
}

}  // namespace orun
