#pragma once
// Texts of a client or label that the console's views and reports share:
// the family of a client type, the talk/listen name, the type text of a
// label, and text fitted to a column by characters.
//
// Threads: the user-interface thread (the store is read).
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

class CConsoleStore;

// 0 panels, 1 Portlink devices, 2 SIP devices, 3 video sources and others.
int ClientFamilyOf(int clientType);
// The client type's long name up to its colon (unchanged without one).
std::string ClientFamilyName(int clientType);
// "%s / %s " with the talk/listen name and the listen-only name, or the
// talk/listen name alone when the listen-only name is empty.
std::string ClientTalkListenText(const CConsoleStore& store, int label);
// The label's type text ("INVALID LABEL TYPE" for an unknown label).
std::string LabelTypeText(const CConsoleStore& store, int label);
// At most `precision` characters (all with precision -1), padded with
// spaces to `width` characters, on the left when leftAlign, else on the
// right: printf's "%-W.Ps" and "%W.Ps" counted in characters, not bytes.
std::string FitText(std::string_view text, int width, int precision, bool leftAlign);

}  // namespace orun
