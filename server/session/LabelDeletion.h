#pragma once
// Deleting a label with every selector entry that shows it, after ending
// the client it stands for: a SIP client through the SIP server, any other
// connected client by disabling its label, which ends its link. The store
// deletes a connected client's label only once the client's logout is over
// (its logout reads the label): the deletion is left to that logout
// (FinishLabelDeletionAtLogout), which also frees the client's audio
// buffers. Nothing waits for it there: a console's link may share its loop
// with the client's link, which could not end while the loop waited. A
// caller outside the link loops (REST) may wait for the end (awaitEnd), at
// most 200 ms (checked every 10 ms); a client not ended by then is written
// as an error and its label goes at its logout all the same. One routine for
// every interface that deletes labels.
//
// Threads: the caller's (a link's connection thread or a REST thread),
// holding no lock of the store: the routine takes the edit lock for its
// changes and holds none while it waits (nor while the SIP server removes
// a SIP client, which waits for the client to end).
#include <cstdint>

namespace orun {

class CConfigurationData;
class CClientSession;
class CClientSessionTable;
class ISipService;

inline constexpr int kClientEndWaitMs = 200;
inline constexpr int kClientEndCheckMs = 10;

struct LabelDeletionContext {
  CConfigurationData& config;
  CClientSessionTable* sessions;  // none: no client sessions to end
  ISipService& sip;
  std::uint32_t traceCode;  // of the error line
  bool awaitEnd = false;    // wait for a connected client's end (never on a link loop)
};

// False when the label does not exist (nothing changed). True: the label
// is gone, or goes at its connected client's logout.
bool DeleteLabelAndClient(const LabelDeletionContext& context, int labelId);

// The client's logout, after its login count has dropped, holding no lock
// of the store: deletes the label a deletion left to it and frees the
// client's audio buffers.
void FinishLabelDeletionAtLogout(CConfigurationData& config, CClientSession& session);

}  // namespace orun
