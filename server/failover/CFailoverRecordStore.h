#pragma once
// Stores what the partner pushes: configuration records (2001-2020), a
// panel client's restore rows (3002/3003), blocked and forced listens
// (7006/7007) and the debug filter (6045). Payload sizes were checked
// against the message lists before; here every index a parameter names is
// checked and every record goes through the store's checked setters, which
// refuse ids, identities, counts and sizes that do not fit. A refusal is
// traced and stores nothing; the link stays up.
//
// Records that name files (a SIP client's sounds, the panel graphics) ask
// the partner for each file this side lacks or holds in another version.
//
// Threads: the link's connection thread; each store holds the store's edit
// lock.
#include <cstdint>
#include <string>

namespace orun {

class CConfigurationData;
class CSessionTables;
class CFailoverRecordQueue;
class CFailoverState;

class CFailoverRecordStore {
 public:
  CFailoverRecordStore(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& requests,
                       CFailoverState& state)
      : m_config(config), m_tables(tables), m_requests(requests), m_state(state) {}

  // One of the ids Handle stores.
  static bool IsStoreId(std::uint16_t id);
  // True when the message is one of this store's ids (handled, stored or refused).
  bool Handle(const std::string& peer, std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
              int length);
  // Stores into a configuration that only becomes a file (the partner's
  // kept in the archive): the records alone, without the restore rows, the
  // debug filter, the failover settings or any file request.
  void SetArchiveOnly() { m_archiveOnly = true; }
  // Something was stored since the last call.
  bool TakeStored() {
    const bool stored = m_stored;
    m_stored = false;
    return stored;
  }

 private:
  bool Store(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t length);
  bool StoreRestoreRow(bool talk, std::uint16_t parameter, const std::uint8_t* payload, std::size_t length);
  bool StoreDebugFilter(std::uint16_t count, const std::uint8_t* payload);
  // Requests the sounds a SIP client's options name that the sound folder lacks.
  void RequestMissingSounds(int client);
  // Requests the graphics files the user-interface settings name that are
  // missing or differ from their checksums.
  void RequestChangedGraphics();

  CConfigurationData& m_config;
  CSessionTables* m_tables;
  CFailoverRecordQueue& m_requests;
  CFailoverState& m_state;
  const std::string* m_peer = nullptr;
  bool m_stored = false;
  bool m_archiveOnly = false;
};

}  // namespace orun
