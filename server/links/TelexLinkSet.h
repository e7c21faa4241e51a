#pragma once
// The set of Trunk Master links: the main link and, when a backup address is
// set, the backup link, on the reliable-UDP task.
//
// Threads: the trunking thread alone starts, stops and arbitrates the set
// and asks whether a link is up; it owns the set's lifetime. Other threads
// (client and SIP threads) reach the active link only through
// WithActiveTelexHandler, which runs under the set's lock and does nothing
// when the set does not exist; inside, they may only call the senders.
// The set's lock is innermost: nothing under it takes the task lock (the
// senders only queue), so handlers on the task thread may take it.
// StopTelexConnections unpublishes the set under it and destroys the links after.
#include <cstdint>
#include <functional>
#include <string>

#include "server/links/CDualLinkSet.h"
#include "server/links/CTelexConnectionHandler.h"

namespace orun {

struct TelexLinkSettings : DualLinkSettings {
  CWakeSignal* wake = nullptr;  // signalled on link events and received messages
};

// The registry secret holding the challenge text.
inline constexpr char kTelexChallengeTextValue[] = "TelexTrunkMasterChallengeText";

// The challenge text of the registry profile: exactly 256 printable ASCII
// characters; empty (with one error line) when missing or malformed.
std::string ReadTelexChallengeText();

// 0 on success, 1 on failure (the task could not start or a link could not
// be made). services.challengeText is read from the registry here.
int StartTelexConnections(const TelexLinkSettings& settings, ITelexTrunking* trunking,
                          const SessionEnvironment* sessions);
// Safe when nothing was started.
void StopTelexConnections();
// The primary link, the main one first, else the main link; null when no set.
CTelexConnectionHandler* GetActiveTelexConnectionHandler();
bool IsTelexLinkUp();
void ArbitrateTelexLinks();

// Runs fn(handler) on the active link under the set's lock; false (fn not
// called) when the set does not exist.
bool WithActiveTelexHandler(const std::function<void(CTelexConnectionHandler&)>& fn);

}  // namespace orun
