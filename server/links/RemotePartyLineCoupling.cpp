/*
 * Turns a change of one client's talk or listen on a remote party line into local on and off
 * couplings with its partners in the request list. CheckRemotePartyLine finds the changed request,
 * walks the list for partners and sets one direction at a time through Hear. A coupling belongs to
 * a pair of clients and not to a label, so before taking one back OtherCommonLabel looks for a
 * second label that still needs it.
 */
#include "server/links/RemotePartyLineCoupling.h"

#include <string>

#include "common/log/Trace.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/ITelexSessions.h"

namespace orun {
namespace {

using Item = tagTrunkAllocationRequestListItem;
const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

bool Partners(const Item& x, const Item& y) {
  return x.localIndex != y.localIndex && x.remoteLabel == y.remoteLabel && x.trunkNumber == y.trunkNumber;
}

std::string ClientName(ITelexSessions& sessions, int client) { return sessions.LabelName(sessions.LocalLabel(0, client)); }

// Whether x and y share another remote label than x's through which x
// listens (listen) or talks (!listen) and y does the other.
bool OtherCommonLabel(const CTrunkAllocationRequestList& list, const Item& x, const Item& y, bool listen) {
  Item u, v;
  // The walk starts at -1 and GetNext moves the position on. The request x itself is left out by
  // its label, since that is the one being released.
  for (int at = -1; list.GetNext(at, u);) {
    if (u.localIndex != x.localIndex || u.remoteLabel == x.remoteLabel || !(listen ? u.listen : u.talk)) continue;
    if (list.Find(y.localIndex, u.remoteLabel, v) && (listen ? v.talk : v.listen)) return true;
  }
  return false;
}

// Sets one direction only: the listener hears the talker. Hearing both ways takes a second call
// with the two swapped.
void Hear(ITelexSessions& sessions, const char* text, const Item& listener, const Item& talker, bool on) {
  TraceInfo(kTraceCodeTrunking, text, ClientName(sessions, listener.localIndex).c_str(),
            ClientName(sessions, talker.localIndex).c_str());
  sessions.SetRemotePartyLineListen(listener.localIndex, talker.localIndex, on);
}

// Both loops run over the whole list, so a pair is met as (x, y) and as (y, x), and the same
// coupling is switched off twice.
void Reset(const CTrunkAllocationRequestList& list, ITelexSessions& sessions) {
  Item x, y;
  for (int i = -1; list.GetNext(i, x);) {
    for (int j = -1; list.GetNext(j, y);) {
      if (!Partners(x, y)) continue;
      if (x.listen && y.talk)
        Hear(sessions, "CTrunkAllocationRequestList::Check_Rem_PL: Listen: stop %s listening to %s", x, y, false);
      if (x.talk && y.listen)
        Hear(sessions, "CTrunkAllocationRequestList::Check_Rem_PL: Talk: stop %s listening to %s", y, x, false);
    }
  }
}

}  // namespace

void CheckRemotePartyLine(const CTrunkAllocationRequestList& list, int local, int remoteLabel, int mode, bool on,
                          ITelexSessions& sessions) {
  if (local == -1) {
    if (!on) Reset(list, sessions);
    return;
  }
  if (!sessions.IsRemotePartyLine(remoteLabel)) return;
  Item x, y;
  if (!list.Find(local, remoteLabel, x)) return;
  // Mode 3 sets both flags, so one call can change both directions with the same partner.
  const bool listenChanged = mode == 2 || mode == 3, talkChanged = mode == 1 || mode == 3;
  for (int at = -1; list.GetNext(at, y);) {
    if (!Partners(x, y)) continue;
    if (listenChanged && y.talk) {
      // Switching on does not test x.listen, because the list still holds the state before the
      // change. Switching off does: if x was not listening there is nothing to take back. Example:
      // client 5 stops listening on label 12 but still listens on 13, where client 7 talks, so 5
      // keeps hearing 7.
      if (on)
        Hear(sessions, "CTelexTrunkingThread::Check_Rem_PL: listening: start %s listening to %s", x, y, true);
      else if (x.listen && !OtherCommonLabel(list, x, y, true))
        Hear(sessions, "CTelexTrunkingThread::Check_Rem_PL: listen: stop %s listening to %s", x, y, false);
    }
    // The mirror case: the partner is the listener and the changed client the talker, so the
    // arguments of Hear are swapped.
    if (talkChanged && y.listen) {
      if (on)
        Hear(sessions, "CTrunkAllocationRequestList::Check_Rem_PL: talking: start %s listening to %s", y, x, true);
      else if (x.talk && !OtherCommonLabel(list, x, y, false))
        Hear(sessions, "CTrunkAllocationRequestList::Check_Rem_PL: talk: stop %s listening to %s", y, x, false);
    }
  }
}

}  // namespace orun
