#pragma once
// The client audio settings dialog without its toolkit: once the default
// and the client's record have reached the store, the codecs and rates the
// client's type and the system's mix rate allow, the sliders with their
// value texts, the client-type rules (echo cancellation, encryption), and
// "(DEFAULT)" markers against the default record. A codec change resets the
// timing fields in the dialog's own copy of the record, so Cancel leaves
// the store as it was; OK saves every control into the copy, writes it into
// the store and sends it.
//
// Threads: the user-interface thread only.
#include <vector>

#include "common/records/ClientRecords.h"
#include "overseer/CClientRecordDialogLogic.h"

namespace orun {

class CClientAudioSettingsLogic final : public CClientRecordDialogLogic {
 public:
  static constexpr int kCodec = 1058, kCodecMarker = 1025, kSampleRate = 1057, kSampleRateMarker = 1022,
                       kVariableBitRate = 1033, kVariableBitRateMarker = 1034, kAgc = 1031, kAgcMarker = 1032,
                       kEcho = 1035, kEchoMarker = 1036, kEncryption = 1045, kEncryptionMarker = 1029;
  static constexpr int kOk = 1, kCancel = 2;
  static constexpr int kNoCodec = 255;

  // debugMode: the console runs with "/Debug".
  CClientAudioSettingsLogic(IClientRecordView& view, CConsoleStore& store, IConsoleRequestLink& link, int client,
                            bool debugMode);

  // A slider moved, a check box clicked or a list's new selection.
  void OnControlChanged(int id);
  // OK and Cancel.
  void OnButton(int id);
  // The dialog's copy of the record.
  const tagAudioSettings& Record() const { return m_record; }
  int CurrentCodec() const { return m_codec; }

 private:
  void Prepare() override;
  void Load() override;
  int FrameMs() const;
  bool EchoFixed() const;
  bool HasQuality() const { return m_codec == 1; }
  bool HasComplexity() const { return m_codec == 1 || m_codec == 10 || m_codec == 11; }
  void FillSampleRates();
  void ShowCodecControls();
  // Shows a control's value from the copy, with its value text and marker.
  void LoadControl(int id);
  void ShowSlider(int id);
  // Writes a control into a record as OK does.
  void SaveControl(int id, tagAudioSettings& record) const;
  void SetMarker(int id);
  const tagAudioSettings& Default();
  void OnCodecChanged();
  void Ok();

  const bool m_debugMode;
  const int m_clientType;
  tagAudioSettings m_record{};
  int m_codec = kNoCodec;
  std::vector<int> m_codecs;
  std::vector<int> m_rates;
};

}  // namespace orun
