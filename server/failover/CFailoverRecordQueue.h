#pragma once
// The records the failover link sends the partner, each copied out of the
// store when queued (a record changed or deleted meanwhile must not go out
// under its old id) and sent through the link's paced front, so a transfer
// larger than the link's queue arrives whole and in order. Parameters: a
// client index, 0xFFFF for a default (and the master credentials), 0xFFFE
// for the SIP client-options default, a label id, a group or a count.
//
// Credentials travel as the partner stores them, passwords included: this
// link is the only copy the partner gets. Nothing here traces a password.
//
// Threads: the link's connection thread, holding the store's read lock.
#include <cstdint>

#include "common/net/CPacedQueue.h"

namespace orun {

class CConfigurationData;
class CSessionTables;

class CFailoverRecordQueue {
 public:
  CFailoverRecordQueue(CConfigurationData& config, CPacedQueue& out) : m_config(config), m_out(out) {}

  void SystemOptions();            // 2005
  void UserInterfaceSettings();    // 2018
  void SystemList();               // 2011, the count as parameter
  void Credentials(int index);     // 2009; -1 the master credentials
  void CredentialsList();          // 2008, the count as parameter
  void LabelListStart();           // 2010 0xFFFF without payload
  void Label(int labelId);         // 2010; no payload when the label is gone
  void FixedGroup(int group);      // 2003
  void ClientOptions(int index);   // 2004; -1 panel default, -2 SIP default
  void AudioSettings(int index);   // 2006; -1 default
  void SelectorAssignments(int index);  // 2001; -1 default
  void SelectorVolumeGains(int client);  // 2020
  void ListenPairs(bool blocked);  // 7006 blocked, 7007 forced
  // 3002 (talk) / 3003 (listen): the client's restore row of 20,000 labels.
  void RestoreRow(CSessionTables& tables, int client, bool talk);
  void LastConnectTime(int client);  // 2019
  void LastConnectTimes();          // 2019 0xFFFF, every client
  void DebugFilter();               // 6045, the count as parameter
  // 7004 / 7008 for a file name of the graphics / sound folder.
  void FileRequest(bool sound, const char16_t* name, std::size_t units);

 private:
  void Copy(std::uint16_t id, int parameter, const void* payload, std::size_t length);

  CConfigurationData& m_config;
  CPacedQueue& m_out;
};

}  // namespace orun
