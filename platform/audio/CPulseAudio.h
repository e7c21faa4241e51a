#pragma once
// IAudioDevices over the PulseAudio client library (also served by
// PipeWire): sinks are render devices, sources capture devices.
//
// Threads: every public method may be called from any thread but the event
// thread; each takes the main loop's lock, under which m_context and
// m_handler live. The context's callbacks run on the event thread with that
// lock held. A context that fails or is closed by the server is reported as
// ServiceLost and replaced on the next call; one that was ready is counted.
#include <atomic>
#include <memory>
#include <string>

#include "platform/audio/IAudioDevices.h"

#include <pulse/def.h>

struct pa_context;

namespace orun {

class CPulseMainloop;

class CPulseAudio final : public IAudioDevices {
 public:
  // applicationName: how the server lists this client.
  explicit CPulseAudio(std::string applicationName);
  ~CPulseAudio() override;
  CPulseAudio(const CPulseAudio&) = delete;
  CPulseAudio& operator=(const CPulseAudio&) = delete;

  int Connect() override;
  int ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) override;
  int GetVolumeDb(AudioDirection direction, const std::string& device, double& db) override;
  int SetVolumeDb(AudioDirection direction, const std::string& device, double db) override;
  int SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) override;
  void SetEventHandler(EventHandler handler) override;
  int OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) override;
  std::uint64_t ServiceLossCount() const override { return m_losses.load(std::memory_order_acquire); }
  std::string ErrorText(int error) const override;

 public:
  struct VolumeQuery;  // an answer of the event thread

 private:
  int ConnectLocked();
  int FailureLocked() const;
  int SetVolumeLocked(AudioDirection direction, const std::string& device, std::uint32_t volume);
  int QueryVolumeLocked(AudioDirection direction, const std::string& device, VolumeQuery& query);
  void DropContextLocked();
  static void OnContextState(pa_context* context, void* self);
  static void OnSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);

  std::string m_applicationName;
  std::shared_ptr<CPulseMainloop> m_loop;
  pa_context* m_context = nullptr;
  EventHandler m_handler;
  bool m_closing = false;  // our own disconnect, not a lost service
  bool m_ready = false;    // the context reached the ready state
  std::atomic<std::uint64_t> m_losses{0};
};

}  // namespace orun
