#pragma once
// The client edit dialog without its toolkit: Add (client -1), Edit (a
// client index) and Duplicate (client -1 with a source client). It fills
// the controls by trunking kind and telephone interface, runs the enable
// rules, checks the names on OK, writes the label and credential records
// into the store and sends them; a duplicate first asks the server for the
// source's selector assignments, options and audio settings and, after OK,
// sends them for the new client.
//
//   Timer 10005 (100 ms): the session left the logged-in state: Cancel.
//
// Passwords never show in clear: the masked field holds the stored value, so
// OK without typing keeps it. Below full privileges passwords arrive zeroed,
// and an empty field keeps the stored one; a client holding master
// privileges keeps its credentials (the fields are disabled and no
// credentials are sent, since the server would refuse them).
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "overseer/IClientConfigurationEditView.h"
#include "overseer/IClientConfigurationLink.h"

namespace orun {

class CConsoleStore;

class CClientConfigurationEditLogic {
 public:
  // Controls.
  static constexpr int kClientType = 1013, kDescription = 1015, kLoginName = 1006, kAnonymousLogin = 1012,
                       kPassword = 1007, kDomainAuthentication = 1166, kTalkName = 1008, kListenOnlyName = 1009,
                       kExternalLong = 1091, kExternalLongLabel = 1100, kExternalShort = 1092,
                       kExternalShortLabel = 1101, kFunctionType = 1024, kFunctionTypeLabel = 1102,
                       kFunctionNumber = 1094, kFunctionNumberLabel = 1103, kLoginDisabled = 1018,
                       kShowWhenOffline = 1014, kLatchDisable = 1011, kPartyLineOperation = 1010, kIfb = 1016,
                       kIso = 1017, kMultiplePartyLines = 1019, kStandardPrivilegesBox = 1167,
                       kMasterPrivilegesBox = 1168, kNoLocalByAdministrator = 1020, kNoLocalByUser = 1021,
                       kNoRemoteByAdministrator = 1022, kNoRemoteByUser = 1023;
  static constexpr int kConnectionTimer = 10005;
  static constexpr int kConnectionTimerMs = 100;

  static constexpr const char* kCaption = "Client Configuration Add/Edit";
  static constexpr const char* kLoginNameRequired = "Login Name required. ";
  static constexpr const char* kTalkNameRequired = "Selector Talk/Listen Name required. ";
  static constexpr const char* kSplitFunction =
      "Selector Listen Only Name must be different from the Talk Name for a split function port.";
  static constexpr const char* kLoginNameExists = "Client Login Name already exists";
  static constexpr const char* kTalkNameExists = "Selector Talk/Listen Name already exists";
  static constexpr const char* kListenOnlyNameExists = "Selector Listen Only Name already exists";
  static constexpr const char* kRemoteNameExists = "Selector Talk/Listen Name already exists in a remote system";
  static constexpr const char* kUnableToAdd = "ERROR: Unable to add client.";
  static constexpr const char* kAddCaption = "Client Configuration Add";
  static constexpr const char* kNoSourceReply =
      "The client to duplicate could not be read: Crossbar did not answer.";

  // client: the client index to edit, -1 for a new one; source: the client
  // a new one duplicates, -1 for none. view, link and store outlive this.
  CClientConfigurationEditLogic(IClientConfigurationEditView& view, IClientConfigurationLink& link,
                                CConsoleStore& store, int client, int source);
  ~CClientConfigurationEditLogic();
  CClientConfigurationEditLogic(const CClientConfigurationEditLogic&) = delete;
  CClientConfigurationEditLogic& operator=(const CClientConfigurationEditLogic&) = delete;

  // Fills the controls; a duplicate asks for the source's records first and
  // fills them once all three replies are in (no reply: a message, Cancel).
  void Open();
  void OnTimer(int id);
  // A click on a check box or a new entry of a drop-down list.
  void OnControlChanged(int id);
  void OnOk();
  void OnCancel();
  // The edited or created client index after OK; -1 before.
  int ClientIndex() const { return m_done ? m_client : -1; }
  bool IsWaitingForSource() const { return m_repliesMissing > 0; }

 private:
  void AskForSource();
  void OnSourceReply(bool arrived);
  void Fill();
  void FillClient(int key);
  void ApplyEnableRules();
  int SelectedType() const;
  bool CheckFields();
  bool Save();
  void WriteCredentials(int client);
  void WriteLabel(std::int16_t label);
  void SendDuplicateRecords(int client);
  bool MasterCredentialsLocked() const;

  IClientConfigurationEditView& m_view;
  IClientConfigurationLink& m_link;
  CConsoleStore& m_store;
  int m_client;
  const bool m_new;
  const int m_source;
  std::vector<int> m_typeCodes;      // the type list's entries
  std::vector<int> m_functionCodes;  // the RTS function list's entries, -1 first
  int m_repliesMissing = 0;
  bool m_filled = false;
  bool m_done = false;
  bool m_ended = false;
  // The privilege boxes as filled: a level neither box shows (diagnostic)
  // stays unless one of them changes.
  bool m_standardAtOpen = false, m_masterAtOpen = false;
  int m_privilegesAtOpen = 0;
};

}  // namespace orun
