#pragma once
// The graphics and sound files the partners ask each other for. A request
// (7004 graphics, 7008 sound) names a file of that folder; the answer
// (7005 / 7009) carries the name, the size at offset 44 and the data from
// offset 48, or size 0 when the file cannot be given: a name that is not
// one plain path component ("../DebugFilter.bin"), a file that cannot be
// read, or one larger than the message's cap (80,000 / 480,000 bytes; a
// truncated copy would be a corrupt file at the partner). An answer's file
// is written atomically into its folder (made when missing); size 0 writes
// nothing, and a name that is not one plain component is refused.
//
// Threads: any; no state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/net/MessageSend.h"

namespace orun {

// The answer to a request of kFailoverFileRequestBytes, read from folder.
BuiltPayload BuildFailoverFileAnswer(bool sound, const std::string& folder, const std::uint8_t* request);
// Writes an answer (its size field already checked against the payload and
// the cap) into folder; false (traced) when it is refused or fails. Size 0
// writes nothing and succeeds.
bool StoreFailoverFileAnswer(bool sound, const std::string& folder, const std::uint8_t* answer, std::size_t length);

}  // namespace orun
