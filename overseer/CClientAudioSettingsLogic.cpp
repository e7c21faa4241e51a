/*
 * Runs the audio settings dialog on a private copy of the client's record. Prepare sets up the
 * view and asks for the default and the client's records; Load then takes the copy and fills the
 * controls from it. Edits stay in the view until Ok passes the controls through SaveControl, and
 * SetMarker runs the same method on a copy of the default to decide a marker. The selected codec,
 * m_codec, steers the frame duration, the sample rates and which sliders are shown, so it is set
 * before those are refreshed.
 */
#include "overseer/CClientAudioSettingsLogic.h"

#include <cstring>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ClientTypes.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ClientAudioChoices.h"
#include "overseer/ClientAudioSliders.h"

namespace orun {
namespace {

using namespace audio_slider;
using L = CClientAudioSettingsLogic;

constexpr int kEchoTailLabel = 1156;
constexpr int kMinimumEchoTailMs = 50;
// The capture buffer and time slice rows, shown only in debug mode.
constexpr int kDebugOnly[] = {kCaptureBuffer, 1135, 1084, 1026, kTimeSlice, 1137, 1066, 1021};
// OK's order.
constexpr int kSaveOrder[] = {L::kCodec,       L::kSampleRate, kQuality,     kComplexity,     kCaptureBuffer,
                              kTimeSlice,      kJitter,        kSilence,     L::kVariableBitRate, kResequencer,
                              L::kAgc,         kAgcLevel,      kInputGain,   kOutputGain,     kSpeakerDim,
                              L::kEcho,        kEchoTail,      L::kEncryption};

// The row holding a value, or -1, which the view takes as no selection.
template <typename T>
int IndexOf(const std::vector<T>& values, int value) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return static_cast<int>(i);
  return -1;
}

// The counterpart of IndexOf: a row of -1 or one past the end gives the caller's fallback instead
// of reading outside the table.
template <typename T>
int ValueAt(const std::vector<T>& values, int index, int otherwise) {
  return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[index] : otherwise;
}

// Splits the choices into the texts for a list and a parallel table, so that row i of the control
// stands for values[i].
std::vector<std::string> Texts(const std::vector<AudioChoice>& choices, std::vector<int>& values) {
  std::vector<std::string> texts;
  values.clear();
  for (const AudioChoice& choice : choices) {
    texts.push_back(choice.text);
    values.push_back(choice.value);
  }
  return texts;
}

}  // namespace

// The client type is read once here, so the codec list and the echo and encryption rules stay the
// same while the dialog is open.
CClientAudioSettingsLogic::CClientAudioSettingsLogic(IClientRecordView& view, CConsoleStore& store,
                                                     IConsoleRequestLink& link, int client, bool debugMode)
    : CClientRecordDialogLogic(view, store, link, client),
      m_debugMode(debugMode),
      m_clientType(store.ClientTypeOf(client)) {}

// Follows the codec selected in the dialog, not the one in the record, so slider texts and saved
// values match what the operator sees.
int CClientAudioSettingsLogic::FrameMs() const { return GetAudioCodecFrameDuration(m_codec); }

// For these types the echo controls are disabled, and SaveControl stores cancellation off with a
// tail of kMinimumEchoTailMs.
bool CClientAudioSettingsLogic::EchoFixed() const {
  return m_clientType == 16 || m_clientType == 17 || IsSipType(m_clientType);
}

// Requires the default record to be in the store already; Prepare asks for it together with the
// client's.
const tagAudioSettings& CClientAudioSettingsLogic::Default() {
  std::size_t size = 0;
  return *m_store.GetAudioSettingsRecord(kDefaultRecord, size);
}

void CClientAudioSettingsLogic::Prepare() {
  for (const AudioSliderRow& row : AudioSliderRows()) m_view.SetRange(row.id, row.maximum);
  if (!m_debugMode)
    for (const int id : kDebugOnly) m_view.Show(id, false);
  // The row number itself is stored as encryptionMethod, so the order of the texts is fixed: row 1
  // is saved as 1.
  m_view.SetItems(kEncryption, {"No Encryption", "AES Fixed 128-bit Encryption", "AES Fixed 256-bit Encryption"});
  AskRecords(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS,
             {kDefaultKey, static_cast<std::uint16_t>(m_client)});
}

void CClientAudioSettingsLogic::Load() {
  std::size_t size = 0;
  const tagAudioSettings* stored = m_store.GetAudioSettingsRecord(m_client, size);
  if (stored == nullptr) {
    Close(false);
    return;
  }
  // From here on the dialog works on the copy; the store is written again only in Ok.
  m_record = *stored;
  m_view.SetItems(kCodec, Texts(CodecChoices(m_clientType, m_debugMode, m_record.codec), m_codecs));
  m_view.Enable(kCodec, m_codecs.size() > 1);
  // A codec that is not offered gives row -1 and kNoCodec, and SaveControl then leaves the
  // record's codec as it is.
  const int index = IndexOf(m_codecs, m_record.codec);
  m_view.SetValue(kCodec, index);
  m_codec = ValueAt(m_codecs, index, kNoCodec);
  SetMarker(kCodec);
  // Both calls depend on m_codec, so they come after it is set.
  FillSampleRates();
  ShowCodecControls();
  for (const int id : {kJitter, kSilence, kResequencer, kCaptureBuffer, kTimeSlice, kAgc, kAgcLevel, kInputGain,
                       kOutputGain, kSpeakerDim, kEcho, kEchoTail, kEncryption})
    LoadControl(id);
}

void CClientAudioSettingsLogic::FillSampleRates() {
  const int mixHz = m_store.SystemOptions().audioMixSampleRateHz;
  m_view.SetItems(kSampleRate, Texts(SampleRateChoices(m_codec, mixHz), m_rates));
  const int stored = IndexOf(m_rates, m_record.encodeSampleRateHz);
  // A stored rate the codec does not offer falls back to the last row; with no rates at all this
  // gives -1, no selection.
  m_view.SetValue(kSampleRate, stored >= 0 ? stored : static_cast<int>(m_rates.size()) - 1);
  SetMarker(kSampleRate);
}

void CClientAudioSettingsLogic::ShowCodecControls() {
  // Codec 1 has both quality and complexity, codecs 10 and 11 complexity only; other codecs hide
  // both rows and the variable bit rate box.
  for (const int id : {kQuality, 1081, 1076, 1023}) m_view.Show(id, HasQuality());
  for (const int id : {kComplexity, 1082, 1078, 1024, kVariableBitRate, kVariableBitRateMarker})
    m_view.Show(id, HasComplexity());
  if (HasQuality()) LoadControl(kQuality);
  if (HasComplexity()) {
    LoadControl(kComplexity);
    LoadControl(kVariableBitRate);
  }
}

void CClientAudioSettingsLogic::LoadControl(int id) {
  switch (id) {
    case kVariableBitRate: m_view.SetValue(id, m_record.variableBitRate != 0); break;
    case kAgc:
      m_view.Enable(id, true);
      m_view.SetValue(id, m_record.agcEnable != 0);
      break;
    case kEcho:
      m_view.Enable(id, !EchoFixed());
      m_view.SetValue(id, !EchoFixed() && m_record.echoCancellation != 0);
      break;
    case kEncryption:
      m_view.Enable(id, !IsSipType(m_clientType));
      m_view.Enable(kEncryptionMarker, !IsSipType(m_clientType));
      // A method beyond the known ones shows no selection, and SaveControl skips a negative row,
      // so OK keeps the stored method.
      m_view.SetValue(id, m_record.encryptionMethod <= kAesFixed256BitKey ? m_record.encryptionMethod : -1);
      break;
    case kEchoTail:
      for (const int control : {kEchoTail, kEchoTailLabel, FindAudioSlider(kEchoTail)->valueText})
        m_view.Enable(control, !EchoFixed());
      // Returns early because the value text stays blank here: a tail length would mean nothing
      // while echo cancellation is fixed off.
      if (EchoFixed()) {
        m_view.SetValue(id, 0);
        m_view.SetText(FindAudioSlider(kEchoTail)->valueText, "");
        SetMarker(id);
        return;
      }
      m_view.SetValue(id, AudioSliderPosition(id, m_record, FrameMs()));
      break;
    default: m_view.SetValue(id, AudioSliderPosition(id, m_record, FrameMs())); break;
  }
  if (FindAudioSlider(id)) ShowSlider(id);
  else SetMarker(id);
}

void CClientAudioSettingsLogic::ShowSlider(int id) {
  const AudioSliderRow* row = FindAudioSlider(id);
  if (id == kEchoTail && EchoFixed()) return;
  m_view.SetText(row->valueText, AudioSliderText(id, m_view.GetValue(id), FrameMs()));
  SetMarker(id);
}

// Takes the record as a parameter because it has two uses: Ok writes into the dialog's copy,
// SetMarker into a scratch copy of the default. Controls the current codec does not have leave
// their fields untouched.
void CClientAudioSettingsLogic::SaveControl(int id, tagAudioSettings& record) const {
  const int value = m_view.GetValue(id);
  switch (id) {
    case kCodec:
      if (m_codec != kNoCodec) record.codec = static_cast<std::uint8_t>(m_codec);
      break;
    case kSampleRate:
      if (value >= 0) record.encodeSampleRateHz = static_cast<std::uint16_t>(ValueAt(m_rates, value, 0));
      break;
    case kVariableBitRate:
      if (HasComplexity()) record.variableBitRate = value != 0;
      break;
    case kAgc: record.agcEnable = value != 0; break;
    case kEcho: record.echoCancellation = !EchoFixed() && value != 0; break;
    case kEncryption:
      if (value >= 0) record.encryptionMethod = static_cast<std::uint8_t>(value);
      break;
    case kEchoTail:
      if (EchoFixed()) record.echoCancellationTailLength = kMinimumEchoTailMs;
      else StoreAudioSliderPosition(id, value, record, FrameMs());
      break;
    case kQuality:
      if (HasQuality()) StoreAudioSliderPosition(id, value, record, FrameMs());
      break;
    case kComplexity:
      if (HasComplexity()) StoreAudioSliderPosition(id, value, record, FrameMs());
      break;
    default: StoreAudioSliderPosition(id, value, record, FrameMs()); break;
  }
}

void CClientAudioSettingsLogic::SetMarker(int id) {
  int marker = 0;
  switch (id) {
    case kCodec: marker = kCodecMarker; break;
    case kSampleRate: marker = kSampleRateMarker; break;
    case kVariableBitRate: marker = kVariableBitRateMarker; break;
    case kAgc: marker = kAgcMarker; break;
    case kEcho: marker = kEchoMarker; break;
    case kEncryption: marker = kEncryptionMarker; break;
    default:
      if (const AudioSliderRow* row = FindAudioSlider(id)) marker = row->marker;
      break;
  }
  if (marker == 0) return;
  // SaveControl writes nothing for a control the codec lacks, so the comparison below would find
  // no difference and show a marker beside a hidden row.
  if ((id == kQuality && !HasQuality()) || ((id == kComplexity || id == kVariableBitRate) && !HasComplexity())) return;
  // These rows were hidden by Prepare; their markers must not come back.
  if (!m_debugMode && (id == kCaptureBuffer || id == kTimeSlice)) return;
  // The control equals the default when writing it into the default changes nothing.
  const tagAudioSettings& defaults = Default();
  tagAudioSettings written = defaults;
  SaveControl(id, written);
  ShowMarker(marker, std::memcmp(&written, &defaults, sizeof written) == 0);
}

void CClientAudioSettingsLogic::OnCodecChanged() {
  // Set first: the markers, visible rows, rates and frame duration below are all worked out from
  // it.
  m_codec = ValueAt(m_codecs, m_view.GetValue(kCodec), kNoCodec);
  SetMarker(kCodec);
  for (const int id : {kQuality, kComplexity, kVariableBitRate}) m_view.Show(id, false);
  ShowCodecControls();
  FillSampleRates();
  // A new codec starts from its own frame: one frame per packet and capture
  // buffer, the jitter buffer automatic. Only the copy changes until OK.
  const int frameMs = FrameMs();
  // A codec without a frame duration keeps the old buffer sizes; a 20 ms frame sets both to 20.
  if (frameMs > 0) {
    m_record.captureBufferSizeMs = static_cast<std::uint16_t>(frameMs);
    m_record.jitterBufferSizeMs = static_cast<std::uint16_t>(frameMs);
  }
  m_record.framesPerPacket = 1;
  SetFlag(m_record.flags, kJitterBufferSizeAutomatic, true);
  // Reloaded from the copy, which edits do not reach before OK, so an unsaved change to AGC, echo
  // or encryption is dropped here. The gains, silence and speaker dim controls are not reloaded
  // and stay as the operator left them.
  for (const int id : {kCaptureBuffer, kTimeSlice, kJitter, kAgc, kAgcLevel, kEcho, kEchoTail, kEncryption})
    LoadControl(id);
}

void CClientAudioSettingsLogic::OnControlChanged(int id) {
  // Until Load has run there is no codec or record to work out texts and markers from.
  if (IsClosed() || !IsLoaded()) return;
  if (id == kCodec) {
    OnCodecChanged();
    return;
  }
  if (FindAudioSlider(id)) ShowSlider(id);
  else SetMarker(id);
}

void CClientAudioSettingsLogic::Ok() {
  if (!IsLoaded()) return;
  for (const int id : kSaveOrder) SaveControl(id, m_record);
  std::size_t size = 0;
  // Looked up again rather than kept from Load; if the record is gone, nothing is sent and the
  // dialog stays open.
  tagAudioSettings* stored = m_store.GetAudioSettingsRecord(m_client, size);
  if (stored == nullptr) return;
  *stored = m_record;
  // The dialog's result is whatever Send returned.
  Close(m_link.Send(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, static_cast<std::uint16_t>(m_client), stored,
                    sizeof *stored));
}

void CClientAudioSettingsLogic::OnButton(int id) {
  if (IsClosed()) return;
  if (id == kOk) Ok();
  else if (id == kCancel) Close(false);
}

}  // namespace orun
