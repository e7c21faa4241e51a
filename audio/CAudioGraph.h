#pragma once
// The audio engine of one client: Deskset has one for the operator's headset
// or speakerphone, Portlink one per device. It keeps the device names and
// formats the session sets, lists the sound server's devices once per start,
// makes one transmit and one receive filter and steers them afterwards.
//
//   SetNativeAudioFormat, SetInputDevice, Set*Format, Set*DeviceName
//     -> InitializeAudioGraphs (filters made) -> the session configures them
//     -> RunPlayback, StartCapture ... StopCapture, StopPlayback
//     -> DestroyAudioCaptureGraph (both filters gone), DestroyAudioPlaybackGraph
//
// Deskset's graph adds speaker dimming; Portlink's knows the device kinds of
// its input ("Media File", the telephone interface, an ASIO driver).
//
// Threads: every operation runs on the caller's thread (the session's); the
// filters run their own. Teardown stops both filter threads before either
// filter is deleted, so the receive thread never feeds an echo reference
// (the transmit filter's codec channel) that is already gone.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/CFilterList.h"

namespace orun {

class CAsioHost;
class CAudioRxFilter;
class CAudioTxFilter;
class IAudioDevices;

enum class AudioGraphProgram { Deskset, Portlink };

class CAudioGraph {
 public:
  // Output channel formats; an input channel format is 0 mono, 1 left, 2 right.
  static constexpr int kChannelsMono = 0;
  static constexpr int kChannelsBoth = 3;
  static constexpr int kHeadsetOutput = 0;
  static constexpr int kSpeakerOutput = 1;
  // Deskset's input device indexes.
  static constexpr int kHeadsetInput = 1;
  static constexpr int kSpeakerphoneInput = 2;
  static constexpr int kMediaFileRateHz = 32000;
  // The unspecified failure a switch answers when it has nothing to act on.
  static constexpr int kResultFail = static_cast<int>(0x80004005u);
  static constexpr std::uint16_t kDefaultAudioOption = 50;

  // devices outlives the graph; asio is Portlink's host (null in Deskset).
  CAudioGraph(IAudioDevices& devices, CAsioHost* asio, AudioGraphProgram program);
  ~CAudioGraph();
  CAudioGraph(const CAudioGraph&) = delete;
  CAudioGraph& operator=(const CAudioGraph&) = delete;

  // --- Set-up, in this order -------------------------------------------------------
  void SetNativeAudioFormat(int channels, int bytesPerSample, int sampleRateHz);
  // Portlink keeps its device's capture buffer size here (ms; 0 stands for 50).
  void StoreAudioOption(std::uint16_t value) { m_audioOption = value == 0 ? kDefaultAudioOption : value; }
  std::uint16_t GetAudioOption() const { return m_audioOption; }
  // Portlink marks the device kind from the name.
  void SetInputDevice(int index, const std::string& name);
  void SetInputChannelFormat(int format);
  void SetOutputDeviceName(const std::string& name);
  void SetSpeakerOutputDeviceName(const std::string& name);
  // output: kHeadsetOutput or kSpeakerOutput.
  void SetOutputChannelFormat(int output, int format);
  // Lists the devices, makes both filters; 0, or the listing's error, or the
  // playback graph's (both filters are then gone). A failed capture graph
  // leaves playback usable.
  [[nodiscard]] int InitializeAudioGraphs();

  // --- Run time ------------------------------------------------------------------
  int StartCapture();
  int StopCapture();
  int RunPlayback();
  int StopPlayback();
  void EnableAudioCaptureGraphStreaming();
  void DisableAudioCaptureGraphStreaming();
  bool IsCaptureStreamingEnabled() const { return m_streamingEnabled; }
  // 1 without a receive filter.
  int SetAudioOutputVolumeRange(int first, int second);
  // 0 without a receive filter.
  int SetAudioOutputVolume(int volume);
  int GetAudioOutputVolume(int& volume);
  int SetAudioInputLevel(int percent);
  int ConnectSpeaker() { return SetSpeakerConnectState(true); }
  int DisconnectSpeaker() { return SetSpeakerConnectState(false); }
  // kResultFail, nothing changed, when there is no speaker to switch: a
  // separate speaker device that was not found, or a shared device whose
  // output was not found.
  int SetSpeakerConnectState(bool connected);
  bool IsSpeakerConnected() const { return m_speakerConnected; }
  int SetSpeakerDimEnable(bool enable);
  bool GetSpeakerDimEnable() const { return m_dimEnabled; }
  bool IsSpeakerDimmed() const { return m_dimmed; }
  // Stops both filters and their threads, then deletes them.
  void DestroyAudioCaptureGraph();
  void DestroyAudioPlaybackGraph();

  // --- For the session's configuration and the tests ------------------------------
  CAudioTxFilter* TxFilter() { return m_tx.get(); }
  CAudioRxFilter* RxFilter() { return m_rx.get(); }
  bool IsCaptureGraphBuilt() const { return m_captureBuilt; }
  bool IsCaptureStarted() const { return m_captureStarted; }
  bool IsPlaybackRunning() const { return m_playbackRunning; }
  bool IsOutputDeviceFound() const { return m_outputFound; }
  bool IsSpeakerDeviceFound() const { return m_speakerFound; }
  bool IsOutputShared() const { return m_shared; }
  int GetTransmitChannels() const { return m_txChannels; }
  int GetReceiveChannels() const { return m_rxChannels; }
  int GetBytesPerSample() const { return m_bytesPerSample; }
  int GetSampleRate() const { return m_rateHz; }

 private:
  enum class InputKind { Endpoint, MediaFile, Telephone, Asio };

  int CreateAudioCaptureGraph();
  int CreateAudioPlaybackGraph();
  int ConfigureCaptureFormat();
  int SpeakerDimStep();
  // False for the devices whose audio runs through Portlink's own hosts.
  bool UsesSoundServer() const;
  void ReleaseDeviceLists();

  IAudioDevices& m_devices;
  CAsioHost* const m_asio;
  const AudioGraphProgram m_program;
  std::string m_inputName;
  std::string m_outputName;
  std::string m_speakerName;
  CFilterList m_captureList;  // filled and emptied within InitializeAudioGraphs
  CFilterList m_renderList;
  bool m_captureBuilt = false;
  bool m_speakerFound = false;
  bool m_outputFound = false;
  bool m_captureStarted = false;
  bool m_playbackRunning = false;
  bool m_streamingEnabled = false;
  int m_inputChannelFormat = 0;
  int m_headsetFormat = kChannelsMono;
  int m_speakerFormat = kChannelsMono;
  int m_txChannels = 1;
  int m_rxChannels = 1;
  int m_bytesPerSample = 2;
  int m_rateHz = 8000;
  bool m_shared = false;
  std::uint16_t m_audioOption = kDefaultAudioOption;
  InputKind m_inputKind = InputKind::Endpoint;
  int m_inputLevel = 20;
  bool m_speakerConnected = false;
  bool m_dimEnabled = false;
  bool m_dimmed = false;
  int m_inputIndex = kHeadsetInput;
  std::unique_ptr<CAudioTxFilter> m_tx;
  std::unique_ptr<CAudioRxFilter> m_rx;
};

}  // namespace orun
