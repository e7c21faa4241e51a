#pragma once
// The real IPanelLink: a CServerLink over THandler (a CServerConnectionHandler
// over the panels' login part, or a program's own derivation of it).
#include "client/CServerLink.h"
#include "client/ILoginSession.h"
#include "client/IPanelLink.h"

namespace orun {

template <class THandler>
using CPanelLink = CServerLink<THandler, IPanelLink, ILoginSession>;

}  // namespace orun
