#pragma once
// Gives every top-level window the client area its layout needs, with the
// window manager's frame outside it. The toolkit's sizes are outer sizes:
// a window fitted or sized before it is first shown counts the frame as
// nothing the first time (or a guess), and once the manager says how big
// its frame is the toolkit keeps the outer size and shrinks the client
// area (fixed windows through size hints min = max). Title bar high, that
// squashes a dialog's last row of controls. So once a window is shown and
// its frame known, its layout's minimum (its sizer's) becomes its minimum
// client size and the client area grows to it where it is smaller; a size
// asked for in client terms (a stored size, a layout's own width) is set
// again then.
//
// Threads: the user-interface thread only. One per program, made before
// its first window, alive until the last is gone.
#include <unordered_map>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace orun {

class CWxClientAreas final : private wxEventFilter {
 public:
  CWxClientAreas();
  ~CWxClientAreas() override;
  CWxClientAreas(const CWxClientAreas&) = delete;
  CWxClientAreas& operator=(const CWxClientAreas&) = delete;

  // Gives window's client area size now, and again when the window is next
  // shown (its frame known by then); never less than its layout needs. The
  // last size asked for before the show is the one kept.
  static void KeepClientSize(wxTopLevelWindow& window, wxSize size);
  // Raises window's minimum client size to its layout's and its client
  // area to at least that.
  static void FitLayout(wxTopLevelWindow& window);
  // The client area window's display can show.
  static wxSize Room(wxTopLevelWindow& window);

 private:
  int FilterEvent(wxEvent& event) override;

  // Sizes asked for, until their window's next show or its end.
  std::unordered_map<const wxWindow*, wxSize> m_asked;
};

}  // namespace orun
