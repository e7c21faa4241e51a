#pragma once
// The system settings window without its toolkit: the master login and the
// server's system options record in one of three layouts (RTS trunking,
// Delec trunking, none). Opening shows the store's copies; OK checks every
// field, asks before changes that restart the server, stores the record and
// the master login in the store, sends both (6034 with index 0xFFFF, then
// 2005) and, for a new primary address or data port, points the console's
// profile at them: the server restarts there and does not tell the session
// that made the change.
//
// Refused on OK with a message, nothing stored: an empty login name; an
// address that is not dotted IPv4 (empty is "not set"); a port that is not
// a whole 16-bit number in the C notations ("08080", "70000"); a primary
// data or audio port of 0; a failback time outside 00:00-23:59; a delay
// that is not a 16-bit number; a SIP domain over 50 characters.
//
//   Timer 10005 (100 ms): the window closes as if Cancel were pressed once
//          the session is no longer logged in.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "overseer/ISettingsDlgView.h"

namespace orun {

class CConsoleSettings;
class CConsoleStore;
class IConsoleRequests;
enum class TrunkingKind;

inline constexpr const char* kLoginNameRequiredText = "Login Name required. ";
inline constexpr const char* kSystemRestartCaption = "System Restart Confirmation";
inline constexpr const char* kSystemRestartText =
    "WARNING: These changes will result in a server restart and may render the system inoperable. Do you wish "
    "to proceed?";

// What the window shows, by control id.
struct SystemSettingsForm {
  std::map<int, std::string> texts;  // edits
  std::map<int, bool> checks;        // check boxes
  std::vector<std::string> mixRates;
  int mixRate = -1;  // item; -1 none
  int gainStep = 0;
  std::uint32_t textColour = 0, backgroundColour = 0;
  int failbackType = 0;
};

class CSystemSettingsDlgLogic {
 public:
  static constexpr int kTimer = 10005;
  static constexpr int kTimerMs = 100;
  // Edits.
  static constexpr int kLoginName = 1006, kLoginPassword = 1007, kPrimaryAddress = 1026, kPrimaryNat = 1034,
                       kDataPort = 1025, kAudioPort = 1045, kSipPort = 1047, kRtpPortBase = 1049,
                       kSipDomain = 1008, kSecondaryAddress = 1031, kSecondaryNat = 1035,
                       kSecondaryDataPort = 1027, kSecondaryAudioPort = 1046, kFailoverPort = 1048,
                       kTrunkInterface = 1036, kTrunkMain = 1032, kTrunkBackup = 1039, kTrunkMainPort = 1033,
                       kTrunkBackupPort = 1040, kPhoneInterface = 1041, kPhoneMain = 1042, kPhoneBackup = 1044,
                       kPhoneMainPort = 1043, kPhoneBackupPort = 1050, kGeoAddress = 1142, kGeoPort = 1143,
                       kFailoverDelay = 1038, kFailbackTime = 1037;
  static constexpr int kCardAddress = 1286;  // card n (0-5): address 1286 + 2n, port 1287 + 2n
  static constexpr int kCards = 6;
  // Check boxes.
  static constexpr int kDisableDomainAuthentication = 1241, kFourCharacterAlphas = 1242, kBattery5 = 1272,
                       kSelfAssignment = 1282;
  static constexpr int kLoginChars = 20, kAddressChars = 15, kSipDomainChars = 50;

  CSystemSettingsDlgLogic(CConsoleStore& store, IConsoleRequests& session, CConsoleSettings& settings,
                          TrunkingKind layout, bool debugMode);

  TrunkingKind Layout() const { return m_layout; }
  // The edits and check boxes of this layout.
  const std::vector<int>& EditIds() const { return m_edits; }
  const std::vector<int>& CheckIds() const { return m_checks; }

  void Open();
  SystemSettingsForm& Form() { return m_form; }
  // "0 dB", "+6 dB", ...
  static std::string GainText(int step);
  // The voice activity sample is hidden while both colours are 0.
  bool SampleShown() const { return m_form.textColour != 0 || m_form.backgroundColour != 0; }
  // Reads the form; true when the window closes with OK.
  bool OnOk(ISettingsDlgView& view);
  // True when the window closes as Cancel.
  bool OnTimer(int id) const;

 private:
  bool Has(int id) const;
  bool HasPhoneGroup() const;

  CConsoleStore& m_store;
  IConsoleRequests& m_session;
  CConsoleSettings& m_settings;
  const TrunkingKind m_layout;
  const bool m_debugMode;
  std::vector<int> m_edits, m_checks;
  SystemSettingsForm m_form;
};

}  // namespace orun
