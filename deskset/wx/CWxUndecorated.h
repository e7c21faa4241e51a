#pragma once

#include <wx/toplevel.h>

#include <utility>

namespace orun {

// True when the toolkit's window shows no frame of the window manager's.
bool IsUndecorated(wxTopLevelWindow& window);

// A top-level window shown without a frame. The toolkit asks the window
// manager which frame a window will get before it is shown, and xfwm4
// answers as for a decorated window (5 + 5 by 29 + 5): the toolkit then
// takes that frame off the client area and adds it to the place, so the
// contents shrink and every start moves the window up and left. Once shown
// the window tells the toolkit it has no frame, and FrameForgotten lays the
// contents out again.
template <class Base>
class CWxUndecorated : public Base {
 public:
  template <class... Args>
  explicit CWxUndecorated(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (event.IsShown()) this->CallAfter([this] { ForgetGuessedFrame(); });
    });
  }

 protected:
  // The client area is the whole window again.
  virtual void FrameForgotten() = 0;

 private:
  void ForgetGuessedFrame() {
    const auto& guessed = this->m_decorSize;
    if (!IsUndecorated(*this) || (guessed.left == 0 && guessed.right == 0 && guessed.top == 0 && guessed.bottom == 0))
      return;
    this->GTKUpdateDecorSize(typename Base::DecorSize());
    FrameForgotten();
  }
};

}  // namespace orun
