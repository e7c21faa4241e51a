/*
 * Compares a selector's new latch bits with the stored ones and turns the difference into talk and
 * listen requests, counts, bit sets and audio switching. OnSelectorCommand runs SendChanges before
 * it looks at the microphone and the speaker dimming, because both depend on counts that SendTalk
 * updates. With group push-to-talk a selector command changes nothing but m_state, and
 * OnMicrophoneKey later replays those stored bits.
 */
#include "deskset/CSelectorKeyRoad.h"

#include <algorithm>

#include "client/CClientConfigurationData.h"
#include "client/CPanelBitSets.h"
#include "common/net/ClientServerMessages.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelAudioSwitch.h"
#include "deskset/ISelectorSession.h"
#include "deskset/IVideoService.h"
#include "deskset/SelectorInfoWord.h"
#include "deskset/SelectorLabel.h"

namespace orun {

namespace {

// Selector keys follow the function keys in the view's numbering, so selector 0 is key
// kFunctionKeys.
int KeyOf(int selector) { return CPanelKeyView::kFunctionKeys + selector; }

}  // namespace

CSelectorKeyRoad::CSelectorKeyRoad(CPanelKeyView& view, ISelectorSession& session, IPanelAudioSwitch& audio,
                                   IVideoService& video, const CClientConfigurationData& tables, bool groupPushToTalk)
    : m_view(view),
      m_session(session),
      m_audio(audio),
      m_video(video),
      m_tables(tables),
      m_groupPushToTalk(groupPushToTalk) {}

// The limits are tested before the key is looked up: kSelectors guards m_state and the bit sets,
// SelectorCount() the view's own keys.
bool CSelectorKeyRoad::IsKeyInUse(int selector) const {
  return selector >= 0 && selector < kSelectors && selector < m_view.SelectorCount() &&
         m_view.Key(KeyOf(selector)).IsCreated();
}

// A bit set in changed yields a change, and the same bit in bits gives its direction. If part 0
// was stored and both parts now arrive, only part 1 has changed, so type 3 yields talk On and
// listen None. Types 1 and 2 ignore part 1, and other types yield nothing.
CSelectorKeyRoad::Changes CSelectorKeyRoad::ChangesOf(std::uint8_t type, std::uint8_t changed, std::uint8_t bits) {
  const auto to = [&](std::uint8_t bit) { return (bits & bit) ? Change::On : Change::Off; };
  Changes changes;
  switch (type) {
    case 1:
      if (changed & kLatchPart0) changes.talk = to(kLatchPart0);
      break;
    case 2:
      if (changed & kLatchPart0) changes.listen = to(kLatchPart0);
      break;
    case 3:
      if (changed & kLatchPart0) changes.listen = to(kLatchPart0);
      if (changed & kLatchPart1) changes.talk = to(kLatchPart1);
      break;
    default:
      break;
  }
  return changes;
}

bool CSelectorKeyRoad::OnSelectorCommand(std::uint32_t parameter) {
  const int selector = static_cast<int>(parameter & 0xFFFFu);
  if (!IsKeyInUse(selector)) return false;
  const auto bits = static_cast<std::uint8_t>(parameter >> 16 & 0xFFu);
  const SelectorInfoWord info = SelectorInfoWord::Unpack(m_view.GetUserValue(KeyOf(selector)));
  std::uint8_t& stored = m_state[static_cast<std::size_t>(selector)];
  const Changes changes = ChangesOf(info.type, static_cast<std::uint8_t>(bits ^ stored), bits);
  // Stored before the group push-to-talk return, since OnMicrophoneKey relies on finding the
  // current latches here. A command that repeats the stored bits gives an XOR of 0 and so no
  // change.
  stored = bits;
  if (m_groupPushToTalk) return true;

  DimEdge edge = DimEdge::None;
  const bool talkWentOn = SendChanges(selector, changes, edge);
  FollowMicrophone(talkWentOn);
  // The dimming is switched only when its count has just left 0 or come back to it, not with each
  // further talk.
  if (edge != DimEdge::None && m_audio.HasAudioGraph()) m_audio.SetSpeakerDimEnable(m_dimmingTalkCount > 0);
  return true;
}

bool CSelectorKeyRoad::SendChanges(int selector, const Changes& changes, DimEdge& edge) {
  const SelectorInfoWord info = SelectorInfoWord::Unpack(m_view.GetUserValue(KeyOf(selector)));
  if (changes.talk != Change::None) {
    SendTalk(selector, info.labelId, changes.talk == Change::On, info.noSpeakerDim, edge);
  }
  if (changes.listen != Change::None) SendListen(selector, info.labelId, changes.listen == Change::On);
  return changes.talk == Change::On;
}

void CSelectorKeyRoad::SendTalk(int selector, std::int16_t label, bool on, bool noDim, DimEdge& edge) {
  const auto bit = static_cast<std::uint16_t>(selector);
  if (on) {
    if (!m_sendSuppressed) Request(5000, label);
    ++m_talkCount;
    m_talkOn.SetBit(bit);
    m_view.StartBlink(KeyOf(selector), 0, 0);
    if (!noDim) {
      // The edge is taken before the count moves: 0 to 1 gives First, 1 to 0 below gives Last, and
      // 1 to 2 leaves edge as it was.
      if (m_dimmingTalkCount == 0) edge = DimEdge::First;
      ++m_dimmingTalkCount;
    }
  } else {
    if (!m_sendSuppressed) Request(5001, label);
    // A key whose type changed under its latches (relocation) can release a
    // talk it never counted: the counts stop at 0.
    if (m_talkCount > 0) --m_talkCount;
    m_talkOn.ClearBit(bit);
    if (!noDim && m_dimmingTalkCount > 0) {
      if (m_dimmingTalkCount == 1) edge = DimEdge::Last;
      --m_dimmingTalkCount;
    }
  }
  m_session.BitSets().SetBit(PanelBitSet::Talk, LabelSetIndex(label), on);
}

void CSelectorKeyRoad::SendListen(int selector, std::int16_t label, bool on) {
  const auto bit = static_cast<std::uint16_t>(selector);
  m_listenOn.SetBitValue(bit, on);
  if (!m_sendSuppressed) {
    const SelectorLabel target = ReadSelectorLabel(m_tables, label, 0);
    // A video source still falls back to the audio requests 5002 and 5003 while no video is
    // loaded.
    if (target.IsVideoSource() && m_video.IsVideoLoaded()) {
      if (on) {
        m_video.StartVideo(target.identity.number);
      } else {
        m_video.StopVideo(target.identity.number);
      }
    } else {
      Request(on ? 5002 : 5003, label);
    }
  }
  m_session.BitSets().SetBit(PanelBitSet::Listen, LabelSetIndex(label), on);
}

// The result of queueing is dropped, so counts and sets follow the latch whether or not the
// request was taken.
void CSelectorKeyRoad::Request(std::uint16_t id, std::int16_t label) {
  const TalkListenPayload payload{label};  // sign-extended to 4 bytes
  (void)m_session.QueueRequest(static_cast<MessageId>(id), 0, &payload, sizeof payload);
}

// SendTalk has already counted the talk when this runs. With two talks on, releasing one leaves
// the count at 1 and capture goes on; releasing the second brings it to 0 and ends capture.
void CSelectorKeyRoad::FollowMicrophone(bool talkWentOn) {
  if (!m_audio.HasCapturePath()) return;
  if (talkWentOn && !m_audio.IsCaptureStreaming()) {
    m_view.SetFunctionKeyState(panel::kFaceMicrophoneOn, true, true, 0);
    m_audio.EnableCaptureStreaming();
  } else if (m_audio.IsCaptureStreaming() && m_talkCount == 0) {
    m_view.SetFunctionKeyState(panel::kFaceMicrophoneOff, true, true, 0);
    m_audio.DisableCaptureStreaming();
  }
}

void CSelectorKeyRoad::OnMicrophoneKey(SelectorRange shown) {
  if (!m_audio.HasAudioGraph()) return;
  // The shown range is cut to 0 up to kSelectors, because s indexes m_state without a further
  // check.
  const int end = std::min(shown.end, kSelectors);
  DimEdge edge = DimEdge::None;
  if (!m_audio.IsCaptureStreaming()) {
    if (m_groupPushToTalk) {
      for (int s = std::max(shown.first, 0); s < end; ++s) {
        const std::uint8_t stored = m_state[static_cast<std::size_t>(s)];
        if (stored == 0) continue;
        // Passing stored as both changed and bits turns each latched part into an On change.
        const SelectorInfoWord info = SelectorInfoWord::Unpack(m_view.GetUserValue(KeyOf(s)));
        (void)SendChanges(s, ChangesOf(info.type, stored, stored), edge);
      }
    }
    m_audio.EnableCaptureStreaming();
    return;
  }
  m_audio.DisableCaptureStreaming();
  if (!m_groupPushToTalk) return;
  for (int s = std::max(shown.first, 0); s < end; ++s) {
    const std::uint8_t stored = m_state[static_cast<std::size_t>(s)];
    if (stored == 0) continue;
    // With stored as changed and 0 as bits, each latched part becomes an Off change.
    const SelectorInfoWord info = SelectorInfoWord::Unpack(m_view.GetUserValue(KeyOf(s)));
    (void)SendChanges(s, ChangesOf(info.type, stored, 0), edge);
    // Clears the key's parts; the command this posts only records the bits.
    m_view.DeactivateKey(KeyOf(s), true);
    // Activated again at once, so that the key can be pressed anew with its parts off.
    m_view.ActivateKey(KeyOf(s));
  }
}

}  // namespace orun
