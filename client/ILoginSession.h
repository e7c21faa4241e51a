#pragma once
// What the login part of a panel's connection handler writes into and asks of
// the session it serves (CPanelSession; a recorder in tests), beyond what
// every client's login part does (ILinkSession).
//
// Threads: the connection thread calls every operation; an implementation
// keeps what the user-interface thread reads behind its own lock or atomics,
// and NotifyMainWindow only posts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ILinkSession.h"
#include "common/net/ClientServerMessages.h"

namespace orun {

// The window commands the reader posts (value in the notification's lParam).
enum class PanelNotification : int {
  CallNotificationOn = 33000,     // label id
  CallNotificationOff = 33001,    // label id
  ConfigurationChanged = 33002,   // 0
  SelectorStatus = 33003,         // label id (low 16 bits, sign-extended) + status << 16 + state << 24
  ReleaseRemoteTalk = 33004,      // label id
  LabelVoiceActivity = 33005,     // label id + state << 16
  SelectorAssignments = 33006,    // 0
  AudioSettings = 33007,          // the reset word
  SystemOptions = 33012,          // 0
  PartyLineMembership = 33014,    // 0
  UserInterfaceSettings = 33019,  // 0
};

// The session's bit sets the reader fills whole.
enum class SessionBitSet : int {
  ClientConnectionState,  // 1,000 bits
  SystemConnectionState,  // 1,000 bits
  TalkRestore,            // 20,000 bits, label id - 10000
  ListenRestore,
};

class ILoginSession : public virtual ILinkSession {
 public:
  // Replaces the set with bytes (shorter: the rest cleared).
  virtual void SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) = 0;
  virtual void ClearBitSet(SessionBitSet set) = 0;
  virtual void SetBit(SessionBitSet set, int bit) = 0;
  // The last party-line membership payload (at most 10,000 bytes).
  virtual void SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) = 0;
  // Posts a window command; nothing when there is no main window.
  virtual void NotifyMainWindow(PanelNotification id, std::int32_t value) = 0;
  // The label list was reloaded: the selector-assignment dialog reloads its
  // labels on the user-interface thread (posted, never waited for).
  virtual void OnLabelListComplete() = 0;
  // The word the login window gave with Reset, passed back with 33007.
  virtual std::uint32_t GetResetWord() const = 0;

  void NotifyAudioSettingsReceived() override {
    NotifyMainWindow(PanelNotification::AudioSettings, static_cast<std::int32_t>(GetResetWord()));
  }
};

}  // namespace orun
