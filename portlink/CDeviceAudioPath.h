#pragma once
// A device's audio path on a sound card, a JACK server (" (ASIO)" devices,
// through the process's CAsioHost) or a telephone line: the device's
// key and the received tables give the graph its devices, formats and
// filter settings; a telephone device ("Dialogic Telephone Interface") opens
// its line by connector and joins the filters' rings to it. A start that
// fails undoes what it did: nothing is left running or open.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "portlink/IDeviceAudioPath.h"

namespace orun {

class CAsioHost;
class CAudioCodec;
class CClientConfigurationData;
class CSessionCore;
class CTelephoneChannel;
class IAudioDevices;

class CDeviceAudioPath final : public IDeviceAudioPath {
 public:
  static constexpr const char* kTelephoneInterface = "Dialogic Telephone Interface";
  // The output volume scale the receive filter is given.
  static constexpr int kVolumeScaleFirst = 5000;
  static constexpr int kVolumeScaleSecond = 0;
  static constexpr const char* kSoundServerStopped = "PulseAudio server has stopped";

  // Everything outlives the path; device is the device's slot (its key);
  // asio is the process's JACK host (null: no JACK device starts).
  CDeviceAudioPath(CClientConfigurationData& tables, IAudioDevices& devices, int device, CAsioHost* asio = nullptr);
  ~CDeviceAudioPath() override;

  int Start(CSessionCore& session) override;
  void Stop() override;
  bool IsStarted() const override { return m_started; }
  CAudioGraph* Graph() override { return m_graph.get(); }
  ITelephoneLine* Line() override;
  std::string AudioHostProblem() override;
  std::string StartFailure() const override { return m_failure; }
  // A JACK driver is set up again on its server; a sound server's streams die with it.
  bool ResumesWithHost() const override { return m_jackStarted; }

 private:
  int StartGraph(CSessionCore& session, const std::string& input, const std::string& inputConnector);
  int OpenLine(int clientIndex, const std::string& connector);
  int LoadJack(const char* name, const std::string& input, const std::string& inputConnector,
               const std::string& outputConnector);
  int AttachJackRings(const char* name, const std::string& inputConnector, const std::string& outputConnector,
                      std::uint32_t rateHz, bool capture);
  void Undo();
  // "microphone '<name>' is not connected" (or a speaker's) for a stored
  // sound card the server does not list now (microphone, speaker, second
  // speaker); empty when all are there.
  std::string MissingSoundCard();

  CSessionCore* m_session = nullptr;  // from Start
  CClientConfigurationData& m_tables;
  IAudioDevices& m_devices;
  const int m_device;
  std::unique_ptr<CAudioGraph> m_graph;
  CAudioCodec* m_echoReference = nullptr;
  CTelephoneChannel* m_channel = nullptr;  // open while started
  CAsioHost* const m_asio;
  bool m_jackLoaded = false;
  bool m_jackStarted = false;
  int m_jackInput = -1;  // ring table indexes of the attached rings
  int m_jackOutput = -1;
  bool m_started = false;
  std::string m_failure;  // why the last Start failed
  bool m_onSoundServer = false;  // started on the sound server's streams
  std::string m_input;  // the input device it started with
  std::uint64_t m_lossesAtStart = 0;  // the sound server's loss count when the streams opened
  bool m_soundServerStopped = false;  // it went under the started path, and has not answered since
};

}  // namespace orun
