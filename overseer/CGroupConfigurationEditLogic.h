#pragma once
// The group edit dialog without its toolkit: a new group (label id 0xFFFF,
// "Party Line" chosen) or an existing one (its kind fixed), captions,
// limits and hidden controls by trunking kind, the colour block of an
// existing party line, and OK: the selector name checked, a new group
// added to the store, the record written in order and sent (6012).
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>

namespace orun {

class CConsoleStore;
class IConsoleDialogSession;

inline constexpr const char* kSelectorNameRequiredText = "Selector Name required. ";
inline constexpr const char* kSelectorNameExistsText = "Selector Name already exists";
inline constexpr const char* kGroupLimitText =
    "ERROR: Unable to add group as the number of groups exceeds the system limit.";
inline constexpr const char* kErrorCaption = "Error";

// What the dialog's controls hold.
struct GroupEditFields {
  int kind = 1;  // 1 party line, 2 fixed group
  std::string description, selectorName, externalNameLong, externalNameShort;
  bool latchDisabled = false;
  bool restrictions[4] = {};  // no local/remote assignment by administrator/user
  std::uint32_t textColour = 0, backgroundColour = 0;  // Windows colour words, 0 not set
};

// How the dialog looks for the trunking kind and the group.
struct GroupEditLayout {
  std::string externalLongCaption = "External Name (Long):";
  std::string externalShortCaption = "External Name (Short):";
  int externalLongLimit = 20, externalShortLimit = 8;
  bool externalLongShown = false, externalShortShown = false, remoteRestrictionsShown = false;
  bool kindEnabled = true;
  bool colourBlockShown = false;
};

struct GroupEditOutcome {
  bool close = false;          // OK done: the dialog ends with OK
  std::string error, caption;  // else the message to show
  bool focusSelectorName = false;
};

class CGroupConfigurationEditLogic {
 public:
  static constexpr int kNewGroup = 0xFFFF;
  static constexpr int kDescriptionLimit = 50, kSelectorNameLimit = 20;

  CGroupConfigurationEditLogic(CConsoleStore& store, IConsoleDialogSession& session, int label);

  const GroupEditLayout& Layout() const { return m_layout; }
  const GroupEditFields& Initial() const { return m_initial; }
  // The label written by the last successful OK (a new group's new id).
  int Label() const { return m_label; }
  GroupEditOutcome Ok(const GroupEditFields& fields);

 private:
  void Store(const std::string& selectorName, const GroupEditFields& fields);

  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  int m_label;
  GroupEditLayout m_layout;
  GroupEditFields m_initial;
};

}  // namespace orun
