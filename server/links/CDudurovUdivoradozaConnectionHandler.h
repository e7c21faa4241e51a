#pragma once
// The tally display's link: it pushes the phone lines' state to an outside
// tally and level-meter display. On its idle passes it queues, one at a
// time: the full description list once after connecting (displays later
// than 4.0.0 only), the phone lines' levels every 100 ms, the connection
// states of clients 0-99 every second; and, on a renamed phone line, its
// one-entry description. The display sends nothing the server acts on.
//
// Threads: the connection thread (a link loop) calls every operation. The
// store is read under its read lock; sessions and level meters are read
// through their atomics. Renames reach each display through the process's
// CTallyDescriptionFanOut. The family counts handlers from creation to
// destruction; its shutdown signals the link's wake, and the handler then
// closes its link.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/CSoftwareVersion.h"
#include "common/base/CTimeout.h"
#include "common/link/CConnectionHandler.h"
#include "common/net/TallyMessages.h"
#include "server/link/CHandlerFamily.h"
#include "server/links/CTallyDescriptionFanOut.h"

namespace orun {

class CConfigurationData;
class CClientSessionTable;
class CClientLevelMeters;

class CDudurovUdivoradozaConnectionHandler final : public CConnectionHandler {
 public:
  static constexpr std::uint32_t kLevelPeriodMs = 100;
  static constexpr std::uint32_t kStatePeriodMs = 1000;
  static constexpr std::uint32_t kLevelWindowMs = 100;  // level history averaged per reading

  // The caller has entered the family; the destructor leaves it.
  CDudurovUdivoradozaConnectionHandler(CHandlerFamily& family, CConfigurationData& config,
                                       CClientSessionTable& sessions, CClientLevelMeters& meters);
  ~CDudurovUdivoradozaConnectionHandler() override;

  void OnConnected() override;
  void OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  void OnIdle() override;
  int TimedWorkDueWithinMs() const override;
  void OnDisconnected() override;

  // Queues PI_PHONE_LINE_DESCRIPTIONS: every phone line (label -1, the
  // first 100) or the one line of a label; nothing when there is none.
  void SendPhoneLineDescriptions(int label);

  const std::string& SessionName() const { return m_sessionName; }

 private:
  void LevelPass();
  void SendConnectionStates();
  void SendChangedDescriptions();
  void StopTakingDescriptions();
  bool ReadLevels(int client, float& averageDb, float& peakDb);

  CHandlerFamily& m_family;
  CConfigurationData& m_config;
  CClientSessionTable& m_sessions;
  CClientLevelMeters& m_meters;
  CTimeout m_levelTimer;
  CTimeout m_stateTimer;
  std::string m_sessionName;
  CSoftwareVersion m_version;
  bool m_takesDescriptions = false;  // joined the fan-out
  bool m_descriptionsPending = false;
  bool m_wakeRegistered = false;
  CTallyDescriptionFanOut::LabelIds m_pendingLabels;  // the fan-out's, under its lock
  CTallyDescriptionFanOut::LabelIds m_changedLabels;  // this pass's
  std::array<std::uint8_t, sizeof(TallyLevelHeader) + kTallyMaxEntries * sizeof(TallyLevelEntry)> m_levels{};
  std::vector<std::uint8_t> m_descriptions;
};

// A new handler counted in the tally family, or null while the family is
// shutting down or no configuration is loaded (the link is then dropped).
CConnectionHandler* CreateDudurovUdivoradozaConnectionHandler();

}  // namespace orun
