#pragma once
// The remote label edit dialog without its toolkit: the captions by
// trunking kind, the fields of the record, and OK: the selector name (which
// may be empty) checked against the local clients only, the description,
// selector name, latch and show-when-off-line bits stored, and the whole
// record sent (6012). The external names and restriction bits 0-1 are shown
// read-only and everything else of the record goes back as received.
//
// Threads: the user-interface thread only.
#include <string>

namespace orun {

class CConsoleStore;
class IConsoleDialogSession;

inline constexpr const char* kRemoteNameExistsText = "Selector Talk/Listen Name already exists";

struct RemoteEditFields {
  std::string typeText, description, selectorName, externalNameLong, externalNameShort;
  bool showWhenOffline = false, latchDisabled = false;
  bool noLocalAssignmentByAdministrator = false, noLocalAssignmentByUser = false;  // read-only
};

struct RemoteEditLayout {
  std::string externalLongCaption = "External Name (Long):";
  std::string externalShortCaption = "External Name (Short):";
  bool externalLongShown = false, externalShortShown = false;
};

class CRemoteConfigurationEditLogic {
 public:
  static constexpr int kDescriptionLimit = 50, kSelectorNameLimit = 20;

  CRemoteConfigurationEditLogic(CConsoleStore& store, IConsoleDialogSession& session, int label);

  const RemoteEditLayout& Layout() const { return m_layout; }
  const RemoteEditFields& Initial() const { return m_initial; }
  // Empty when stored and sent (the dialog ends with OK), else the refusal
  // (title "Error", focus to the selector name).
  std::string Ok(const RemoteEditFields& fields);

 private:
  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  int m_label;
  RemoteEditLayout m_layout;
  RemoteEditFields m_initial;
};

}  // namespace orun
