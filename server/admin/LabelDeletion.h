#pragma once
// Deleting a label with every selector entry that shows it, after ending
// the client it stands for: a SIP client through the SIP server, any other
// connected client by disabling its label, which ends its link. The
// client's logout is awaited at most 200 ms (checked every 10 ms); one that
// has not ended by then is written as an error and the label goes all the
// same. The client's audio buffers are freed once it has ended (a client
// still running keeps them). One routine for every
// interface that deletes labels.
//
// Threads: the caller's (a link's connection thread), holding no lock of
// the store: the routine takes the edit lock for its changes and releases
// it while it waits, because the client's logout needs the store.
#include <cstdint>

namespace orun {

class CConfigurationData;
class CClientSessionTable;
class ISipService;

inline constexpr int kClientEndWaitMs = 200;
inline constexpr int kClientEndCheckMs = 10;

struct LabelDeletionContext {
  CConfigurationData& config;
  CClientSessionTable* sessions;  // none: no client sessions to end
  ISipService& sip;
  std::uint32_t traceCode;  // of the error line
};

// False when the label does not exist (nothing changed).
bool DeleteLabelAndClient(const LabelDeletionContext& context, int labelId);

}  // namespace orun
