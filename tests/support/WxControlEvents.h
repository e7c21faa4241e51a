#pragma once
// A gui test's input to a control: the value set as the user would, then
// the event the toolkit sends for that change, processed by the control.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>

namespace orun::test {

inline void SendCommand(wxWindow& control, wxEventType type, int value) {
  wxCommandEvent event(type, control.GetId());
  event.SetEventObject(&control);
  event.SetInt(value);
  control.ProcessWindowEvent(event);
}

inline void Press(wxWindow& button) { SendCommand(button, wxEVT_BUTTON, 0); }

inline void Click(wxCheckBox& check, bool checked) {
  check.SetValue(checked);
  SendCommand(check, wxEVT_CHECKBOX, checked ? 1 : 0);
}

inline void Select(wxChoice& list, int index) {
  list.SetSelection(index);
  SendCommand(list, wxEVT_CHOICE, index);
}

inline void Slide(wxSlider& slider, int position) {
  slider.SetValue(position);
  SendCommand(slider, wxEVT_SLIDER, position);
}

}  // namespace orun::test
