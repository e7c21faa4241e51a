#pragma once
// Shows the toolkit-free choice lists in wxChoice boxes: texts, or device
// choices whose items each keep their device reference as client data, in
// the order the list holds them (a sorted list sorts itself before it is
// shown, so each reference stays with its own name). A box whose items are
// already the list's is only re-selected, so an open drop-down is not
// disturbed. User-interface thread only.
#include <string>
#include <vector>

#include "audio/DeviceChoices.h"

class wxChoice;
class wxControlWithItems;

namespace orun {

// True when the box's items were replaced.
bool ShowTextChoices(wxChoice& box, const std::vector<std::string>& items, int selection);
void ShowDeviceChoices(wxChoice& box, const CDeviceChoices& choices, int selection);
// The device reference of the box's item index; empty for none.
EndpointReference ChoiceDeviceReference(const wxChoice& box, int index);
// Widens a list made with a fixed width until it shows its longest item
// while closed (a larger font, a longer name); true when it grew, so its
// window lays out again.
bool WidenToItems(wxControlWithItems& list);

}  // namespace orun
