#pragma once
// The road of a selector key's latch change to Crossbar (command 32779 in
// mode 0) and the microphone key (32880): talk and listen requests 5000-5003,
// the talk and dimming talk counts, the talk-on and listen-on selectors, the
// session's talk and listen label sets, capture streaming with the first and
// last talk and speaker dimming with the first and last dimming talk. A
// listen on a video source plays its video instead of asking for audio.
//
// With group push-to-talk ("/groupptt") selector keys only latch; the
// microphone key then sends every latched talk and listen at once and takes
// them back with its next press.
//
// One per panel window (the main window and its split-screen companion);
// the state starts at 0 with the window.
//
// Threads: the user-interface thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/base/CBitSet.h"
#include "deskset/SelectorRange.h"

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;
class IPanelAudioSwitch;
class ISelectorSession;
class IVideoService;

class CSelectorKeyRoad {
 public:
  static constexpr int kSelectors = 1100;

  // Everything outlives the road.
  CSelectorKeyRoad(CPanelKeyView& view, ISelectorSession& session, IPanelAudioSwitch& audio, IVideoService& video,
                   const CClientConfigurationData& tables, bool groupPushToTalk);

  // Command 32779 in mode 0: selector in bits 0-15, latch bits in 16-23.
  // False (nothing done) for a selector that is not a key in use.
  bool OnSelectorCommand(std::uint32_t parameter);
  // Command 32880 over the selectors the window shows.
  void OnMicrophoneKey(SelectorRange shown);

  // While new selector assignments are applied latch changes update the
  // counts and sets but send nothing.
  void SetSendSuppressed(bool suppressed) { m_sendSuppressed = suppressed; }
  bool IsSendSuppressed() const { return m_sendSuppressed; }

  int TalkCount() const { return m_talkCount; }
  int DimmingTalkCount() const { return m_dimmingTalkCount; }
  std::uint8_t StateByte(int selector) const { return m_state[static_cast<std::size_t>(selector)]; }
  bool IsTalkOn(int selector) const { return m_talkOn.TestBit(static_cast<std::uint16_t>(selector)); }
  bool IsListenOn(int selector) const { return m_listenOn.TestBit(static_cast<std::uint16_t>(selector)); }

 private:
  enum class Change : std::uint8_t { None, Off, On };
  struct Changes {
    Change talk = Change::None;
    Change listen = Change::None;
  };
  // What the dimming talk count crossed while sending.
  enum class DimEdge : std::uint8_t { None, First, Last };

  static Changes ChangesOf(std::uint8_t type, std::uint8_t changed, std::uint8_t bits);
  bool IsKeyInUse(int selector) const;
  // Sends one selector's changes; returns whether a talk went on.
  bool SendChanges(int selector, const Changes& changes, DimEdge& edge);
  void SendTalk(int selector, std::int16_t label, bool on, bool noDim, DimEdge& edge);
  void SendListen(int selector, std::int16_t label, bool on);
  void Request(std::uint16_t id, std::int16_t label);
  void FollowMicrophone(bool talkWentOn);

  CPanelKeyView& m_view;
  ISelectorSession& m_session;
  IPanelAudioSwitch& m_audio;
  IVideoService& m_video;
  const CClientConfigurationData& m_tables;
  const bool m_groupPushToTalk;

  std::array<std::uint8_t, kSelectors> m_state{};
  CBitSet m_talkOn{kSelectors};
  CBitSet m_listenOn{kSelectors};
  int m_talkCount = 0;
  int m_dimmingTalkCount = 0;
  bool m_sendSuppressed = false;
};

}  // namespace orun
