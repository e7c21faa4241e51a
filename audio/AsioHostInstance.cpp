#include "audio/AsioHostInstance.h"

#include "platform/audio/CJackClient.h"

namespace orun {

CAsioHost& TheAsioHost() {
  // The client is made first, so it outlives the host at exit.
  static CJackClient client;
  static CAsioHost host(client);
  return host;
}

}  // namespace orun
