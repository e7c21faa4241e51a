#pragma once
// A session's handle of a window it made: destroys it (unless the toolkit
// did with its parent) when the session lets it go.
//
// User-interface thread only.
#include <wx/weakref.h>

namespace orun {

template <class TDialog>
class CWxWindowHandle {
 public:
  explicit CWxWindowHandle(TDialog* dialog) : m_dialog(dialog) {}
  ~CWxWindowHandle() {
    if (m_dialog) m_dialog->Destroy();
  }
  CWxWindowHandle(const CWxWindowHandle&) = delete;
  CWxWindowHandle& operator=(const CWxWindowHandle&) = delete;

 protected:
  wxWeakRef<TDialog> m_dialog;
};

}  // namespace orun
