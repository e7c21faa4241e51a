#pragma once
// One trunk the Trunk Master defined on a trunk port (a local client that
// carries the trunk's audio): the local labels the port talks and listens
// to and the remote labels the trunk carries, as the last allocation set
// them, with the crosspoints' talk and listen flags per local slot.
//
// Threads: under the trunking lock (trunking thread, reliable-UDP task thread).
#include <cstdint>
#include <span>
#include <vector>

namespace orun {

class ITelexSessions;

class CTelexTrunkInfo {
 public:
  static constexpr int kSlots = 100;
  struct LocalSlot {
    std::int16_t label = -1;
    std::uint8_t talk = 0;
    std::uint8_t listen = 0;
  };

  CTelexTrunkInfo(int portIndex, int trunkNumber, ITelexSessions& sessions);

  // One pair of an allocation message: local slot i, remote slot j.
  void SetAssignment(int i, int localType, int localIndex, int j, int remoteLabel);
  // Ends an allocation: slots past the last pair set are removed.
  void FinishTrunkAllocation();
  // Four slots per byte, bit 0 first; true when any nibble is set (the port is in use).
  bool ApplyTrunkCrosspoints(std::span<const std::uint8_t> talk, std::span<const std::uint8_t> listen);
  void SetListen(int slot, bool on);
  // Every talk and listen off, every slot emptied.
  void Release();
  // When the port's session came back online, its talks and listens are made again.
  void CheckPortOnline();
  // A call from a remote matrix's port function to a local client through
  // this trunk, on or off: a panel is notified, an interface asked to activate.
  void SetIncomingCallTally(int matrix, int callerType, int callerIndex, int targetType, int targetIndex, bool on);
  // The port's voice activity, when it changed, becomes the activity of the
  // one remote label the trunk carries (none when it carries several).
  void UpdateVoiceActivity();
  // True when the first remote-count slots hold remoteLabel and the first local-count slots localLabel.
  bool Carries(int localLabel, int remoteLabel) const;

  int TrunkNumber() const { return m_trunkNumber; }
  int PortIndex() const { return m_portIndex; }
  int LocalCount() const { return m_localCount; }
  int RemoteCount() const { return m_remoteCount; }
  const LocalSlot& Local(int slot) const { return m_local[slot]; }
  int Remote(int slot) const { return m_remote[slot]; }

 private:
  struct CallItem {
    int remoteLabel, localLabel;
    bool operator==(const CallItem&) const = default;
  };
  void RemoveLocal(int slot);
  void SendCallNotification(const CallItem& call, bool on);
  void TalkThroughPort(int slot, bool on);

  const std::uint16_t m_trunkNumber;
  const std::uint16_t m_portIndex;
  ITelexSessions& m_sessions;
  bool m_portOnline = false;
  bool m_lastPortVoice = false;
  LocalSlot m_local[kSlots];
  int m_localCursor = 0;
  int m_localCount = 0;
  std::int16_t m_remote[kSlots];
  int m_remoteCursor = 0;
  int m_remoteCount = 0;
  std::vector<CallItem> m_callNotifications;
  std::vector<CallItem> m_interfaceActivations;
};

}  // namespace orun
