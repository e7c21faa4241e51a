#pragma once
// Where a message from the server goes in the console store: the
// configuration-data messages fill it, and the acceptance of a login starts
// it again from Initialize's values, so nothing of a server logged in before
// (its credentials above this server's count, its labels, its defaults)
// survives into this login.
//
// The server link calls this on the user-interface thread for every message
// it receives, then does its own part of the message (status, replies).
#include <cstddef>
#include <cstdint>

namespace orun {

class CConsoleStore;

enum class StoreMessageResult {
  NotForStore,  // the store takes nothing from this message
  Stored,
  Refused,      // a store message whose values the store refused (traced)
};

StoreMessageResult ApplyStoreMessage(CConsoleStore& store, std::uint16_t id, std::uint16_t parameter,
                                     const std::uint8_t* payload, std::size_t length);

}  // namespace orun
