/*
 * Checks three audio keys on the panel: 3 for the microphone, 12 for the choice of microphone and
 * 4 for the speaker. CPanelAudioKeys reads an audio graph and a session, both fakes here, and
 * turns their state into hidden, disabled or a picture row on the key view. The toggle methods
 * work the other way: they change the session and then bring the keys' faces up to date
 * themselves, with no further refresh from the caller.
 */
#include "deskset/CPanelAudioKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deskset/CPanelKeyView.h"
#include "deskset/IAudioKeySession.h"
#include "deskset/tests/FakePanelHost.h"
#include "deskset/tests/SelectorFixture.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;

// Keeps the state that the selecting and connecting calls change, so the queries that follow
// answer accordingly, and logs each change so that its order can be checked.
class CRecordingAudioKeySession final : public IAudioKeySession {
 public:
  bool BothCaptureDevicesFound() const override { return bothFound; }
  bool IsSpeakerphoneSelected() const override { return speakerphone; }
  void SelectSpeakerphone(bool on) override {
    speakerphone = on;
    calls.push_back(on ? "speakerphone" : "headset");
  }
  bool IsOutputUsable() const override { return outputUsable; }
  bool IsSpeakerConnected() const override { return speakerConnected; }
  void ConnectSpeaker() override {
    speakerConnected = true;
    calls.push_back("connect speaker");
  }
  void DisconnectSpeaker() override {
    speakerConnected = false;
    calls.push_back("disconnect speaker");
  }
  void RestartAudio() override { calls.push_back("restart audio"); }

  bool bothFound = true, speakerphone = false, outputUsable = true, speakerConnected = false;
  Strings calls;
};

class PanelAudioKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view.SetupTheme(false, 100, "Modern", 100);
    m_view.CreateKeys();
    // Starts with all three keys hidden, so a refresh has to show them itself.
    for (int k : {3, 4, 12}) m_view.HideKey(k);
  }

  // Keys 3, 12 and 4: '-' hidden, 'x' disabled, else the picture row shown.
  std::string Keys() const {
    std::string keys;
    for (int k : {3, 12, 4}) {
      const CSkinButton& key = m_view.Key(k);
      // Hidden is tested first, so a key that is both hidden and disabled reads as '-'. The digit
      // is right for rows 0 to 9 only.
      keys += key.IsHidden() ? '-' : key.IsInactive() ? 'x' : static_cast<char>('0' + key.PairIndex());
    }
    return keys;
  }

  test::CFakePanelHost m_host;
  CPanelKeyView m_view{m_host};
  test::CFakeAudioSwitch m_graph;
  CRecordingAudioKeySession m_session;
  // Declared last, since it is built from the view, the graph and the session above.
  CPanelAudioKeys m_keys{m_view, m_graph, m_session};
};

TEST_F(PanelAudioKeysTest, FacesAndVisibilityFollowTheAudio) {
  struct Case {
    const char* what;
    bool graph, capture, bothFound, speakerphone, outputUsable, connected;
    // Read by position. "101" means microphone on row 1, headset on row 0 and speaker off on row
    // 1, as the speaker's row 0 stands for on. The rows run on one view, so they also check that a
    // key comes back: 12 is hidden in the third row and shown in the fourth. In the last row the
    // microphone is disabled although a capture path is set, because the graph is missing.
    std::string keys;  // 3, 12, 4
  } const cases[] = {
      // The microphone key starts on its second row (off) and keeps it: its face is the key road's.
      {"headset, speaker off", true, true, true, false, true, false, "101"},
      {"speakerphone, speaker on", true, true, true, true, true, true, "110"},
      {"one capture device: no select key", true, true, false, false, true, true, "1-0"},
      {"no capture path: microphone disabled", true, false, true, false, true, true, "x00"},
      {"no usable output: no speaker key", true, true, true, false, false, true, "10-"},
      {"no graph at all", false, true, false, false, true, true, "x--"},
  };
  for (const Case& c : cases) {
    m_graph.graph = c.graph;
    m_graph.capturePath = c.capture;
    m_session.bothFound = c.bothFound;
    m_session.speakerphone = c.speakerphone;
    m_session.outputUsable = c.outputUsable;
    m_session.speakerConnected = c.connected;
    m_keys.RefreshAudioKeys();
    EXPECT_EQ(Keys(), c.keys) << c.what;
  }
}

TEST_F(PanelAudioKeysTest, TheSpeakerKeyTogglesTheSpeaker) {
  // Shows the keys first, so that the toggles below act on a panel in its normal state.
  m_keys.RefreshAudioKeys();
  m_keys.ToggleSpeaker();
  EXPECT_EQ(m_session.calls, (Strings{"connect speaker"}));
  EXPECT_EQ(m_view.Key(4).PairIndex(), 0) << "face 1006";
  m_keys.ToggleSpeaker();
  EXPECT_EQ(m_session.calls, (Strings{"connect speaker", "disconnect speaker"}));
  EXPECT_EQ(m_view.Key(4).PairIndex(), 1) << "face 1007";
}

TEST_F(PanelAudioKeysTest, MicrophoneSelectSwitchesDeviceAndSpeakerThenRestarts) {
  m_keys.RefreshAudioKeys();
  m_keys.ToggleMicrophoneSelect();
  // The restart comes last, after both the device and the speaker have been switched, and there is
  // one for the two changes.
  EXPECT_EQ(m_session.calls, (Strings{"speakerphone", "connect speaker", "restart audio"}));
  EXPECT_EQ(Keys(), "110");
  m_session.calls.clear();
  m_keys.ToggleMicrophoneSelect();
  EXPECT_EQ(m_session.calls, (Strings{"headset", "disconnect speaker", "restart audio"}));
  EXPECT_EQ(Keys(), "101");
  // Without both devices the key is not offered and a stray command switches nothing.
  m_session.bothFound = false;
  m_session.calls.clear();
  m_keys.ToggleMicrophoneSelect();
  EXPECT_TRUE(m_session.calls.empty());
}

}  // namespace
}  // namespace orun
