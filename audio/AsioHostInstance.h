#pragma once
// The one JACK host of a program (Portlink shares it between its devices).
#include "audio/CAsioHost.h"

namespace orun {

// Made on first use, over a real JACK client on the default server.
CAsioHost& TheAsioHost();

}  // namespace orun
