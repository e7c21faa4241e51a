// The client audio settings dialog's logic against the console's store and
// reply routing: the codec and rate lists, the sliders' values and texts,
// the client-type rules, a codec change kept in the dialog's copy until OK,
// markers, and closing when the link goes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/records/RecordDefaults.h"
#include "overseer/CClientAudioSettingsLogic.h"
#include "overseer/ClientAudioChoices.h"
#include "overseer/ClientAudioSliders.h"
#include "overseer/tests/ClientRecordDialogSupport.h"
#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun {
namespace {

using namespace audio_slider;
using AudioLogic = CClientAudioSettingsLogic;
constexpr MessageId kAudio = MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS;
// Client indexes, not types: the fixture gives them label types 10, 16 and 100 in this order.
constexpr int kAudioDesk = 0, kAudioDesk16 = 1, kAudioSip = 2;

// Reduces choices to their codes, in list order, so that comparing vectors checks the order of the
// list as well as its contents.
std::vector<int> Codes(const std::vector<AudioChoice>& choices) {
  std::vector<int> codes;
  for (const AudioChoice& c : choices) codes.push_back(c.value);
  return codes;
}

TEST(ClientAudioChoices, CodecsByTypeDebugModeAndStoredCodec) {
  struct Case {
    int type;
    bool debug;
    int stored;
    std::vector<int> codes;
  };
  // The stored codec can lengthen the list. For type 16, a stored 4 lands between 1 and 9, while a
  // stored 10 goes to the end. For type 100, a stored 3 falls between 2 and 4. A stored 200 adds
  // nothing.
  const Case cases[] = {
      {16, false, 1, {1, 9}},
      {16, false, 4, {1, 4, 9}},
      {17, true, 1, {0, 1, 9}},
      {16, false, 10, {1, 9, 10}},  // stored but not offered: listed as current
      {100, false, 1, {1, 2, 4, 5, 6}},
      {100, false, 7, {1, 2, 4, 5, 6, 7}},
      {100, false, 3, {1, 2, 3, 4, 5, 6}},
      {10, false, 1, {1, 2, 9}},
      {10, false, 8, {1, 2, 8, 9}},
      {10, true, 1, {0, 1, 10, 11, 2, 4, 5, 6, 7, 9}},
      {10, false, 200, {1, 2, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(CodecChoices(c.type, c.debug, c.stored)), c.codes)
        << "type " << c.type << " debug " << c.debug << " stored " << c.stored;
  }
  const auto plain = CodecChoices(16, false, 1);
  EXPECT_EQ(plain[0].text, "High Compression Codec / Low Bitrate (Default)");
  EXPECT_EQ(plain[1].text, "No Compression / Very High Bitrate");
  // The wording depends on the client type: codec 1 is named Speex for type 100 but described by
  // its compression for type 16. Codec 3 is listed here because it is stored, and its text says it
  // is unavailable.
  const auto sip = CodecChoices(100, false, 3);
  EXPECT_EQ(sip[0].text, "Speex (Code Excited Linear Prediction)");
  EXPECT_EQ(sip[1].text, "G.722 (Adaptive Differential PCM)");
  EXPECT_EQ(sip[2].text, "iLBC (Internet Low Bit Rate) (Unavailable)");
  EXPECT_EQ(CodecChoices(10, false, 1)[1].text, "Low Compression Codec / High Bitrate");
}

TEST(ClientAudioChoices, SampleRatesByCodecAndMixRate) {
  struct Case {
    int codec, mixHz;
    std::vector<int> rates;
  };
  // The mix rate shortens some lists: codec 0 has two rates at 16000 and four at 48000. It is not
  // a cap for all codecs, since 11 still lists 24000 at a 16000 mix. Codec 4 stays at 8000 even at
  // 48000, and the unknown codec 255 gives an empty list.
  const Case cases[] = {
      {2, 16000, {16000}},       {0, 16000, {8000, 16000}},          {0, 48000, {8000, 16000, 32000, 48000}},
      {1, 8000, {8000}},         {10, 48000, {8000, 16000, 24000, 48000}}, {11, 16000, {8000, 16000, 24000}},
      {4, 48000, {8000}},        {8, 32000, {16000, 32000}},         {255, 48000, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Codes(SampleRateChoices(c.codec, c.mixHz)), c.rates) << "codec " << c.codec << " mix " << c.mixHz;
}

TEST(ClientAudioSliders, PositionsValuesAndTextsRoundTrip) {
  struct Case {
    int id, position, frameMs;
    const char* text;
  };
  // Scales differ by slider. Gains have 0 dB at position 3 and move 6 dB a step, so 6 is +18 dB.
  // Jitter counts frames, with 3 of 5 ms making 15 ms and 0 meaning automatic. Time slice, capture
  // buffer and echo tail start at one unit: position 4 is 5 x 20 = 100 ms, 9 is 10 x 5 = 50 ms,
  // and 5 is 6 x 50 = 300 ms.
  const Case cases[] = {
      {kInputGain, 6, 20, "+18 dB"},  {kOutputGain, 0, 20, "-18 dB"}, {kInputGain, 3, 20, "0 dB"},
      {kSpeakerDim, 1, 20, "-6 dB"},  {kSpeakerDim, 0, 20, "None"},   {kSpeakerDim, 7, 20, "Mute"},
      {kQuality, 8, 20, "Standard"},  {kQuality, 10, 20, "+2"},       {kComplexity, 0, 20, "-1"},
      {kAgcLevel, 31, 20, "+23"},     {kJitter, 0, 20, "Automatic"},  {kJitter, 3, 5, "15 ms"},
      {kSilence, 0, 20, "Off"},       {kSilence, 10, 20, "1000 ms"},  {kResequencer, 0, 20, "1 packets"},
      {kCaptureBuffer, 9, 20, "50 ms"}, {kTimeSlice, 4, 20, "100 ms"}, {kEchoTail, 5, 20, "300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.position));
    EXPECT_EQ(AudioSliderText(c.id, c.position, c.frameMs), c.text);
    // A zeroed record for each case, so a position left by an earlier case cannot satisfy the
    // read-back.
    tagAudioSettings record{};
    StoreAudioSliderPosition(c.id, c.position, record, c.frameMs);
    EXPECT_EQ(AudioSliderPosition(c.id, record, c.frameMs), c.position);
  }
  tagAudioSettings record{};
  // The shown text is not the stored byte: complexity -1 is kept as 0xFF, and the standard quality
  // at position 8 is kept as 0.
  StoreAudioSliderPosition(kComplexity, 0, record, 20);
  EXPECT_EQ(record.encodingComplexity, 0xFF);
  StoreAudioSliderPosition(kQuality, 8, record, 20);
  EXPECT_EQ(record.encodingQuality, 0);
  // No frame length divides nothing; a capture buffer below 5 ms shows at 0.
  record.jitterBufferSizeMs = 60;
  record.captureBufferSizeMs = 0;
  EXPECT_EQ(AudioSliderPosition(kJitter, record, 0), 0);
  EXPECT_EQ(AudioSliderPosition(kCaptureBuffer, record, 20), 0);
  // With a frame length of zero, position 2 has no meaning in milliseconds, so storing must leave
  // the earlier 60 alone.
  StoreAudioSliderPosition(kJitter, 2, record, 0);
  EXPECT_EQ(record.jitterBufferSizeMs, 60);
}

class ClientAudioSettingsDialog : public ::testing::Test {
 protected:
  ClientAudioSettingsDialog() {
    const int types[] = {10, 16, 100};
    for (int client = 0; client < 3; ++client) {
      const tagLabelInfo label = test::LabelRecord(10001 + client, 0, 0, 0, client, types[client]);
      EXPECT_TRUE(m_store->SetLabelRecord(label.labelId, &label, sizeof label));
    }
    SetDefaultAudioSettings(m_default);
    // Input and output defaults differ on purpose of the checks: step 0 sits at slider position 3
    // and step 1 at position 4, so mixing up the two gains would show in the marker test.
    m_default.outputLevelGainStep = 0;
    m_default.inputLevelGainStep = 1;
    // The defaults are served under 0xFFFF, the number the dialog requests before the client's
    // own.
    m_server.Set(kAudio, 0xFFFF, m_default);
    // A high mix rate keeps 32000 among the offered rates, which the loading test relies on.
    m_store->SystemOptions().audioMixSampleRateHz = 48000;
  }
  // The record must be with the server before the logic opens, because Answer() delivers what was
  // set. The view is replaced so that nothing from an earlier dialog remains. The returned
  // reference lasts until the next Open().
  AudioLogic& Open(int client, const tagAudioSettings& record, bool debug = false) {
    m_server.Set(kAudio, static_cast<std::uint16_t>(client), record);
    m_view = test::CFakeRecordView{};
    m_logic = std::make_unique<AudioLogic>(m_view, *m_store, m_server, client, debug);
    m_logic->Open();
    m_server.Answer();
    return *m_logic;
  }
  void Move(int id, int value) {
    // The view takes the value first, since the logic is told just the control's id and has to
    // read the value back.
    m_view.SetValue(id, value);
    m_logic->OnControlChanged(id);
  }
  tagAudioSettings Ok() {
    // Earlier messages are dropped so that the count of one concerns this press alone. If the
    // count or the payload size is wrong, a zeroed record comes back after the failed expectation.
    m_server.sent.clear();
    m_logic->OnButton(AudioLogic::kOk);
    tagAudioSettings sent{};
    const auto messages = m_server.SentOf(kAudio);
    EXPECT_EQ(messages.size(), 1u);
    if (messages.size() == 1 && messages[0].payload.size() == sizeof sent)
      std::memcpy(&sent, messages[0].payload.data(), sizeof sent);
    return sent;
  }
  // Dereferences the store's record directly, so call it after Open() has loaded that client.
  const tagAudioSettings& Stored(int client) {
    std::size_t size = 0;
    return *m_store->GetAudioSettingsRecord(client, size);
  }
  std::string ValueText(int id) { return m_view.GetText(FindAudioSlider(id)->valueText); }

  // Declaration order matters: the server is built on the store, and the logic, which is given the
  // view, store and server, is destroyed before them.
  std::unique_ptr<CConsoleStore> m_store = test::NewStore();
  test::CServerStandIn m_server{*m_store};
  test::CFakeRecordView m_view;
  std::unique_ptr<AudioLogic> m_logic;
  tagAudioSettings m_default{};
};

TEST_F(ClientAudioSettingsDialog, LoadsTheClientsValuesAndOkStoresTheMovedSliders) {
  tagAudioSettings record = m_default;
  record.jitterBufferSizeMs = 50;  // not a multiple of the 20 ms frame
  record.encodeSampleRateHz = 24000;  // not offered for Speex
  Open(kAudioDesk, record);
  EXPECT_EQ(m_server.requests, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                                   {Id(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST), 0xFFFF},
                                   {Id(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST), kAudioDesk}}));
  // The unoffered 24000 is replaced by 32 KHz in the list. The 50 ms jitter buffer holds two whole
  // 20 ms frames, so it shows as 40 ms.
  EXPECT_EQ(m_view.Selected(AudioLogic::kCodec), "High Compression Codec / Low Bitrate (Default)");
  EXPECT_EQ(m_view.Selected(AudioLogic::kSampleRate), "Ultra Wideband (32 KHz)");
  EXPECT_EQ(ValueText(kJitter), "40 ms");
  EXPECT_FALSE(m_view.IsShown(kCaptureBuffer));
  EXPECT_FALSE(m_view.IsShown(kTimeSlice));
  EXPECT_TRUE(m_view.IsShown(kQuality));

  Move(kInputGain, 6);
  Move(kOutputGain, 0);
  Move(kSpeakerDim, 1);
  Move(kQuality, 8);
  Move(kComplexity, 0);
  EXPECT_EQ(ValueText(kInputGain), "+18 dB");
  EXPECT_EQ(ValueText(kOutputGain), "-18 dB");
  EXPECT_EQ(ValueText(kSpeakerDim), "-6 dB");
  EXPECT_EQ(ValueText(kQuality), "Standard");
  EXPECT_EQ(ValueText(kComplexity), "-1");
  const tagAudioSettings sent = Ok();
  // Gain steps are the position minus 3: position 6 gives 3, and position 0 gives -3, which is
  // 0xFD in a byte. Jitter and sample rate were not touched, yet the values shown at loading are
  // what gets sent.
  EXPECT_EQ(sent.inputLevelGainStep, 3);
  EXPECT_EQ(sent.outputLevelGainStep, 0xFD);
  EXPECT_EQ(sent.speakerDimReductionStep, 1);
  EXPECT_EQ(sent.encodingQuality, 0);
  EXPECT_EQ(sent.encodingComplexity, 0xFF);
  EXPECT_EQ(sent.jitterBufferSizeMs, 40);
  EXPECT_EQ(sent.encodeSampleRateHz, 32000);
  // OK also updates the console's own store, byte for byte with the message.
  EXPECT_EQ(std::memcmp(&sent, &Stored(kAudioDesk), sizeof sent), 0);
  EXPECT_EQ(m_view.ended, 1);
}

TEST_F(ClientAudioSettingsDialog, ACodecChangeStaysInTheDialogUntilOk) {
  tagAudioSettings record = m_default;
  record.framesPerPacket = 3;
  record.captureBufferSizeMs = 40;
  Open(kAudioDesk, record, true);
  EXPECT_TRUE(m_view.IsShown(kCaptureBuffer));
  // The item is looked up by its text because the list's order differs from the codec numbers.
  Move(AudioLogic::kCodec, m_view.IndexOf(AudioLogic::kCodec, "PCM (Pulse Code Modulation) @ 5ms"));
  // The new codec resets the timing at once: the stored 40 ms capture buffer and three frames per
  // packet become 5 ms and one.
  EXPECT_EQ(m_logic->CurrentCodec(), 9);
  EXPECT_EQ(ValueText(kJitter), "Automatic");
  EXPECT_EQ(ValueText(kCaptureBuffer), "5 ms");
  EXPECT_EQ(ValueText(kTimeSlice), "5 ms");
  EXPECT_FALSE(m_view.IsShown(kQuality));
  m_logic->OnButton(AudioLogic::kCancel);
  EXPECT_EQ(m_view.ended, 0);
  EXPECT_TRUE(m_server.sent.empty());
  // Cancel sends nothing and leaves the loaded record untouched in the store, which shows the
  // changes lived in the dialog's copy.
  EXPECT_EQ(std::memcmp(&record, &Stored(kAudioDesk), sizeof record), 0);

  Open(kAudioDesk, record, true);
  Move(AudioLogic::kCodec, m_view.IndexOf(AudioLogic::kCodec, "PCM (Pulse Code Modulation) @ 5ms"));
  const tagAudioSettings sent = Ok();
  EXPECT_EQ(sent.codec, 9);
  EXPECT_EQ(sent.captureBufferSizeMs, 5);
  EXPECT_EQ(sent.framesPerPacket, 1);
  // Automatic jitter is a flag beside the size: the record still carries one 5 ms frame.
  EXPECT_EQ(sent.jitterBufferSizeMs, 5);
  EXPECT_TRUE(sent.flags & kJitterBufferSizeAutomatic);
  EXPECT_EQ(sent.encodingQuality, record.encodingQuality);  // not shown for this codec: kept
}

TEST_F(ClientAudioSettingsDialog, TypeRulesForSipAndPanelClients) {
  tagAudioSettings record = m_default;
  record.echoCancellation = 1;
  record.echoCancellationTailLength = 200;
  record.encryptionMethod = 2;
  Open(kAudioSip, record);
  EXPECT_FALSE(m_view.IsEnabled(AudioLogic::kEncryption));
  EXPECT_FALSE(m_view.IsEnabled(AudioLogic::kEcho));
  EXPECT_EQ(m_view.GetValue(AudioLogic::kEcho), 0);
  EXPECT_FALSE(m_view.IsEnabled(kEchoTail));
  EXPECT_EQ(m_view.GetValue(kEchoTail), 0);
  EXPECT_EQ(ValueText(kEchoTail), "");
  EXPECT_EQ(m_view.Selected(AudioLogic::kEncryption), "AES Fixed 256-bit Encryption");
  EXPECT_EQ(m_view.items[AudioLogic::kCodec][0], "Speex (Code Excited Linear Prediction)");
  // Disabled controls are not treated alike: echo cancellation is sent as off with the shortest
  // tail, 50 ms, while the encryption method keeps its stored 2.
  tagAudioSettings sent = Ok();
  EXPECT_EQ(sent.echoCancellation, 0);
  EXPECT_EQ(sent.echoCancellationTailLength, 50);
  EXPECT_EQ(sent.encryptionMethod, 2);

  record.codec = 4;
  Open(kAudioDesk16, record);
  EXPECT_EQ(m_view.items[AudioLogic::kCodec],
            (std::vector<std::string>{"High Compression Codec / Low Bitrate (Default)", "G.711 u-Law (Logarithmic PCM)",
                                      "No Compression / Very High Bitrate"}));
  EXPECT_EQ(m_view.Selected(AudioLogic::kSampleRate), "Narrowband (8 KHz)");
  Open(kAudioDesk, record);
  EXPECT_TRUE(m_view.IsEnabled(AudioLogic::kEcho));
  EXPECT_EQ(m_view.GetValue(AudioLogic::kEcho), 1);
  EXPECT_EQ(ValueText(kEchoTail), "200 ms");
  EXPECT_TRUE(m_view.IsEnabled(AudioLogic::kEncryption));

  // A stored codec outside 0-11: nothing selected, no rates, the timing kept.
  record.codec = 200;
  record.jitterBufferSizeMs = 60;
  Open(kAudioDesk, record);
  // With no codec selected, OK has to fall back on the stored number instead of writing the empty
  // selection.
  EXPECT_EQ(m_view.GetValue(AudioLogic::kCodec), -1);
  EXPECT_TRUE(m_view.items[AudioLogic::kSampleRate].empty());
  sent = Ok();
  EXPECT_EQ(sent.codec, 200);
  EXPECT_EQ(sent.jitterBufferSizeMs, 60);
}

TEST_F(ClientAudioSettingsDialog, MarkersCompareEachControlWithTheDefault) {
  tagAudioSettings record = m_default;
  record.inputLevelGainStep = 2;
  Open(kAudioDesk, record);
  EXPECT_TRUE(m_view.IsShown(1043));   // output gain equals the default's
  EXPECT_FALSE(m_view.IsShown(1042));  // input gain does not
  EXPECT_TRUE(m_view.IsShown(AudioLogic::kCodecMarker));
  // Position 4 is step 1, away from the output default of 0; position 3 returns to it and the
  // marker comes back. For input, position 4 is the default itself.
  Move(kOutputGain, 4);
  EXPECT_FALSE(m_view.IsShown(1043));
  Move(kOutputGain, 3);
  EXPECT_TRUE(m_view.IsShown(1043));
  Move(kInputGain, 4);
  EXPECT_TRUE(m_view.IsShown(1042));
  Move(AudioLogic::kAgc, 0);
  EXPECT_FALSE(m_view.IsShown(AudioLogic::kAgcMarker));
}

TEST_F(ClientAudioSettingsDialog, ClosesAsCancelWhenTheLinkGoes) {
  // Open() is bypassed because it would answer the requests; here the link drops while the load is
  // still waiting.
  m_server.Set(kAudio, kAudioDesk, m_default);
  m_logic = std::make_unique<AudioLogic>(m_view, *m_store, m_server, kAudioDesk, false);
  m_logic->Open();
  m_server.Drop();
  EXPECT_EQ(m_view.ended, 0);
  m_server.loggedIn = true;
  // The fresh view clears the first result, so the next 0 comes from the timer noticing the lost
  // login.
  Open(kAudioDesk, m_default);
  m_server.loggedIn = false;
  m_logic->OnLinkTimer();
  EXPECT_EQ(m_view.ended, 0);
}

}  // namespace
}  // namespace orun
