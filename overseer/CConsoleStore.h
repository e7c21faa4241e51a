#pragma once
// The console's copy of the server configuration: the label table with its
// indexes, credentials with the master record, client options and audio
// settings with their defaults, the client's and the default selector
// block, system options, user-interface settings and the system list. The
// server link fills it from what the server sends; windows read it and
// change records locally before sending them back. Nothing here is saved or
// tracked: every login starts from Initialize's values and is overwritten by
// what that server sends.
//
// The records, the label list, the index tables and the system list are the
// ones the server's store and the panel's tables use (common/records/); this
// class adds the console's key addressing, defaults and their comparisons.
//
// Every count, index and length from the wire is checked before use: a bad
// value is refused with a trace and nothing is written.
//
// Threads: the user-interface thread only. The server link hands every
// received message to that thread before it reaches the store, so there are
// no locks; debug builds stop at a call from another thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/CThreadAffinity.h"
#include "common/records/CCredentialsTable.h"
#include "common/records/CSystemList.h"
#include "common/records/SystemRecords.h"
#include "overseer/CConsoleClientSettings.h"
#include "overseer/CConsoleLabelTable.h"

namespace orun {

// The parameter 0xFFFF as a record key: the default record (or the master
// credentials, or the start of the label list).
constexpr int kWireDefaultKey = 0xFFFF;

class CConsoleStore : public CConsoleLabelTable, public CConsoleClientSettings, public CSystemList {
 public:
  CConsoleStore();

  // Every table as a new configuration has it: no labels, no credentials but
  // the master "admin" with an empty password, the default records, empty
  // client records and system list. Runs at program start and at each login.
  void Initialize();
  // Empties every table (credentials included) at the end of the run.
  void Destroy();
  void ResetUserInterfaceSettings();

  // --- Filling from the server (P is the message's parameter) ---
  // Each returns false, traced, with nothing written, for a value it refuses.
  bool SetSystemOptions(const void* data, std::size_t length);            // at most 400 bytes
  bool SetUserInterfaceSettings(const void* data, std::size_t length);    // at most 200 bytes
  // P 0xFFFF the panel default, 0xFFFE the SIP default, else client 0-999; at most 550 bytes.
  bool SetClientOptions(int parameter, const void* data, std::size_t length);
  // P 0xFFFF the default, else client 0-999; at most 50 bytes.
  bool SetAudioSettings(int parameter, const void* data, std::size_t length);
  // P 0xFFFF the default block, else client 0-999's block (the one client
  // block held); the bytes must hold the header, a count of 0-1,100 and
  // every entry it announces.
  bool SetSelectorBlock(int parameter, const void* data, std::size_t length);
  // min(P, length / 86, 1,000) records from index 0; that is the new count.
  bool SetCredentialsList(int parameter, const void* data, std::size_t length);
  // P 0xFFFF the master record, else client 0-999 (the count rises to P + 1
  // when lower); at most 86 bytes.
  bool SetClientCredentials(int parameter, const void* data, std::size_t length);
  // P 0xFFFF empties the label table. Without payload the label P is
  // deleted. Otherwise P must be a label id the record carries, with an
  // identity inside the tables: an unknown label is inserted, then the
  // record is copied over.
  bool SetLabelRecord(int parameter, const void* data, std::size_t length);
  // min(P, length / 100, 96) records; records naming no system get no slot.
  bool SetSystemList(int parameter, const void* data, std::size_t length);

  // --- Record access, for windows that edit a whole record and send it back ---
  // Each gives the record and its size, or nullptr and 0 for an unknown key.
  using CLabelRegistry::GetLabelRecord;
  const tagLabelInfo* GetLabelRecord(int key, std::size_t& size) const;
  // -1 panel default (250), -2 SIP default (550), a client: 550 for SIP clients, 250 otherwise.
  tagClientOptions* GetClientOptionsRecord(int key, std::size_t& size);
  tagAudioSettings* GetAudioSettingsRecord(int key, std::size_t& size);  // -1 default; 50
  // -1 the default block, a client index the client block; 28 + 10 x count.
  tagSelectorAssignments* GetSelectorBlock(int key, std::size_t& size);
  // Event and label of the default (-1) or the client block; true when the
  // event equals the default block's. False for any other key.
  bool GetSelectorActivation(int key, std::uint8_t& event, std::int16_t& label) const;
  // The master record for -1, a client's record, nullptr otherwise.
  tagClientCredentials* GetClientCredentials(int index);
  int GetCredentialsCount() const { return m_credentials.Count(); }
  tagSystemOptions& SystemOptions() { return m_systemOptions; }
  const tagSystemOptions& SystemOptions() const { return m_systemOptions; }
  const tagUserInterfaceSettings& UserInterfaceSettings() const { return m_userInterface; }

  // Colour 0-7 and file 0-2 (window background, selector background, logo)
  // of the user-interface settings; false for any other number.
  bool GetUserInterfaceColor(int colour, std::uint32_t& argb) const;
  bool SetUserInterfaceColor(int colour, std::uint32_t argb);
  bool GetUserInterfaceFile(int kind, std::string& name, std::uint16_t& checksum) const;
  bool SetUserInterfaceFile(int kind, std::string_view name, std::uint16_t checksum);

 protected:
  int ClientTypeOfClient(int client) const override { return ClientTypeOf(client); }

 private:
  // Debug builds stop here when a thread other than the first caller's comes in.
  void CheckThread() const { m_thread.Check(); }
  // A record key from the wire: 0xFFFF as -1, 0xFFFE as -2 where allowed, a
  // client index as it is; false (traced) for anything else.
  static bool ClientKeyFromWire(const char* what, int parameter, bool sipDefault, int& key);

  mutable CThreadAffinity m_thread;
  CCredentialsTable m_credentials;
  tagSelectorAssignments m_defaultSelectors;
  tagSelectorAssignments m_clientSelectors;
  tagSystemOptions m_systemOptions;
  tagUserInterfaceSettings m_userInterface;
};

}  // namespace orun
