#pragma once
// The ports this server listens on, as its system settings give them, and
// the settings that would share one: two listeners of one transport on one
// port cannot both start (the data port over TCP and the audio port over
// UDP may share a number). The RTSP ports read as 8554 and 8080 when 0, as
// the RTSP server reads them; other ports at 0 listen on nothing. The RTP
// audio ports are a range from their base.
//
// Every door that stores the system settings refuses a record whose ports
// collide (REST, the administration link); the file read at start moves the
// later setting of a colliding pair to the next port no other setting holds,
// and logs it, so every listener still starts.
//
// Threads: no state.
#include <string>
#include <vector>

#include "common/records/SystemRecords.h"

namespace orun {

// "IP_PORT_FOR_PRIMARY_SERVER_SIP 8080 is the port of IP_PORT_FOR_WEB_SERVER_HTTP";
// empty when no two settings share a port.
std::string PortCollisionRefusal(const tagSystemOptions& options);
// Moves each setting that shares a port with one before it (in the order of
// the listeners' table) to the next port no other setting holds; one line
// per move: "IP_PORT_FOR_PRIMARY_SERVER_SIP 8080 is the port of
// IP_PORT_FOR_WEB_SERVER_HTTP; 8081 is used instead".
std::vector<std::string> SeparateCollidingPorts(tagSystemOptions& options);

}  // namespace orun
