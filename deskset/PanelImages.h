#pragma once
// The panel's three user-interface pictures and its look: each picture the
// configuration names is loaded from the data folder when its 16-bit byte
// sum matches the configured checksum, else asked of the server (5004) and
// loaded when its arrival is reported (33019); meanwhile, and for an empty
// or refused name, the key view's built-in picture is used. A name that is
// not one plain file name is refused (traced) and never asked for. Then the
// colours and spacing ("Classic": the spacing only).
//
// Threads: the user-interface thread only.
#include <string>

namespace orun {

class CPanelKeyView;
class IPanelWindowSession;

void LoadPanelImages(CPanelKeyView& keys, IPanelWindowSession& session, const std::string& dataFolder,
                     const std::string& selectorStyle);

}  // namespace orun
