/*
 * Lists sound devices, reports their changes, handles their volumes and opens streams, all over
 * one shared PulseAudio context. A request takes the mainloop's lock, lets ConnectLocked provide a
 * ready context, starts an asynchronous operation and waits until its callback signals the loop.
 * Results travel back through a small struct or pair on the waiting caller's stack. Methods ending
 * in Locked expect the lock to be held already. Device events and lost connections reach the
 * registered handler directly from the context's callbacks.
 */
#include "platform/audio/CPulseAudio.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <utility>

#include "platform/audio/CPulseMainloop.h"
#include "platform/audio/CPulseStream.h"

namespace orun {

// Carries the answer from OnVolume to the waiting caller; found stays false when the server sends
// no entry.
struct CPulseAudio::VolumeQuery {
  CPulseMainloop* loop = nullptr;
  bool found = false;
  pa_cvolume volume{};
};

namespace {

// Lives on ListDevices' stack while the info callbacks fill the caller's vector through it.
struct DeviceListQuery {
  CPulseMainloop* loop = nullptr;
  std::vector<AudioDeviceInfo>* devices = nullptr;
  bool failed = false;
};

// Fills one entry of a listing from a sink's or source's name and description.
void AddDevice(DeviceListQuery& query, const char* name, const char* description) {
  AudioDeviceInfo info;
  // An entry without a name stays in the list, marked unreadable, so the listing still shows that
  // the server reported it.
  info.readable = name != nullptr;
  if (name) info.name = name;
  if (description) info.description = description;
  query.devices->push_back(std::move(info));
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto& query = *static_cast<DeviceListQuery*>(data);
  // The callback runs once per entry with eol 0 and once more to finish: positive at the end of
  // the list, negative on an error. info may be read only when eol is 0.
  if (eol < 0) query.failed = true;
  if (eol) return query.loop->Signal();
  AddDevice(query, info->name, info->description);
}

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto& query = *static_cast<DeviceListQuery*>(data);
  if (eol < 0) query.failed = true;
  if (eol) return query.loop->Signal();
  // A monitor replays a sink; it is no microphone.
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;
  AddDevice(query, info->name, info->description);
}

void OnSuccess(pa_context*, int success, void* data) {
  // The pair holds the loop to wake and the outcome, which the caller presets to false so that
  // only the server's confirmation makes it true.
  auto& [loop, ok] = *static_cast<std::pair<CPulseMainloop*, bool>*>(data);
  ok = success != 0;
  loop->Signal();
}

}  // namespace

CPulseAudio::CPulseAudio(std::string applicationName)
    : m_applicationName(std::move(applicationName)), m_loop(std::make_shared<CPulseMainloop>()) {}

CPulseAudio::~CPulseAudio() {
  CPulseMainloop::CLock lock(*m_loop);
  // The handler goes first, under the lock, so that nothing can reach it while the context is
  // taken down.
  m_handler = nullptr;
  DropContextLocked();
}

void CPulseAudio::DropContextLocked() {
  if (!m_context) return;
  // Disconnecting changes the context's state, which would look like a lost server. Removing the
  // callbacks first and raising m_closing both keep a deliberate close from being reported as
  // ServiceLost.
  m_closing = true;
  pa_context_set_state_callback(m_context, nullptr, nullptr);
  pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
  pa_context_disconnect(m_context);
  pa_context_unref(m_context);
  m_context = nullptr;
  m_closing = false;
  m_ready = false;
}

// PulseAudio's error codes are positive and are returned negated, so 0 can mean success. Without a
// context the failure counts as a refused connection, and a context that has no error recorded
// gives PA_ERR_UNKNOWN, so a failure is never returned as 0.
int CPulseAudio::FailureLocked() const {
  const int error = m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
  return error ? -error : -PA_ERR_UNKNOWN;
}

// Accepts the negated codes returned here as well as PulseAudio's own positive ones.
std::string CPulseAudio::ErrorText(int error) const { return pa_strerror(error < 0 ? -error : error); }

int CPulseAudio::Connect() {
  CPulseMainloop::CLock lock(*m_loop);
  return ConnectLocked();
}

int CPulseAudio::ConnectLocked() {
  if (!m_loop->IsRunning()) return -PA_ERR_INTERNAL;
  // A ready context is reused, so each request can call this first; after a lost connection the
  // same call builds a new context.
  if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) return 0;
  DropContextLocked();  // a failed or terminated context cannot come back
  m_context = pa_context_new(m_loop->Api(), m_applicationName.c_str());
  if (!m_context) return -PA_ERR_INTERNAL;
  // Set before connecting, because this callback's signal is what ends the wait below.
  pa_context_set_state_callback(m_context, &OnContextState, this);
  // Never spawn a server of our own: the session's sound server is the one to use.
  if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    // The error is read before the drop, since FailureLocked asks the context for it and would
    // otherwise report a refused connection.
    const int error = FailureLocked();
    DropContextLocked();
    return error;
  }
  for (;;) {
    // The state is read before each wait and again after it, because a wake-up only says that
    // something signalled the loop, not that the context is ready.
    const pa_context_state_t state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      const int error = FailureLocked();
      DropContextLocked();
      return error;
    }
    m_loop->Wait();
  }
  pa_context_set_subscribe_callback(m_context, &OnSubscription, this);
  // The same two facilities that OnSubscription accepts; a new kind of event has to be added in
  // both places.
  const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);
  std::pair<CPulseMainloop*, bool> done{m_loop.get(), false};
  if (!m_loop->WaitOperation(pa_context_subscribe(m_context, mask, &OnSuccess, &done)) || !done.second) {
    return FailureLocked();
  }
  return 0;
}

// Follows the context through its states. m_ready remembers that the connection once came up, and
// the exchange clears it, so one lost connection raises m_losses once. The handler hears of a
// failure even when the connection was never ready.
void CPulseAudio::OnContextState(pa_context* context, void* self) {
  auto* audio = static_cast<CPulseAudio*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) audio->m_ready = true;
  if (!PA_CONTEXT_IS_GOOD(state) && !audio->m_closing) {
    // A connection that never came up lost nothing.
    if (std::exchange(audio->m_ready, false)) audio->m_losses.fetch_add(1, std::memory_order_acq_rel);
    if (audio->m_handler) {
      audio->m_handler(AudioDeviceEvent{AudioDeviceEvent::Kind::ServiceLost, AudioDirection::Render, 0});
    }
  }
  // Wakes ConnectLocked, which checks the new state itself.
  audio->m_loop->Signal();
}

void CPulseAudio::OnSubscription(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  auto* audio = static_cast<CPulseAudio*>(self);
  if (!audio->m_handler) return;
  // The event type packs the facility and the kind of change into one value, so each is masked out
  // separately.
  const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
  AudioDeviceEvent event;
  event.direction = facility == PA_SUBSCRIPTION_EVENT_SINK ? AudioDirection::Render : AudioDirection::Capture;
  event.index = index;
  switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW: event.kind = AudioDeviceEvent::Kind::Added; break;
    case PA_SUBSCRIPTION_EVENT_REMOVE: event.kind = AudioDeviceEvent::Kind::Removed; break;
    default: event.kind = AudioDeviceEvent::Kind::Changed; break;
  }
  audio->m_handler(event);
}

void CPulseAudio::SetEventHandler(EventHandler handler) {
  // The lock keeps a callback from running the handler while it is being replaced.
  CPulseMainloop::CLock lock(*m_loop);
  m_handler = std::move(handler);
}

int CPulseAudio::ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) {
  devices.clear();
  CPulseMainloop::CLock lock(*m_loop);
  if (const int error = ConnectLocked()) return error;
  DeviceListQuery query{m_loop.get(), &devices, false};
  pa_operation* operation = direction == AudioDirection::Render
                                ? pa_context_get_sink_info_list(m_context, &OnSinkInfo, &query)
                                : pa_context_get_source_info_list(m_context, &OnSourceInfo, &query);
  // A listing can break off after some entries have arrived, so a partial list is emptied and the
  // caller gets either the whole list or none.
  if (!m_loop->WaitOperation(operation) || query.failed) {
    devices.clear();
    return FailureLocked();
  }
  return 0;
}

namespace {

// Sink and source infos are separate types with the same volume member, so one template serves
// both. An error also ends the query here; found then stays false.
template <typename Info>
void OnVolume(pa_context*, const Info* info, int eol, void* data) {
  auto& query = *static_cast<CPulseAudio::VolumeQuery*>(data);
  if (eol) return query.loop->Signal();
  query.found = true;
  query.volume = info->volume;
}

}  // namespace

int CPulseAudio::QueryVolumeLocked(AudioDirection direction, const std::string& device, VolumeQuery& query) {
  if (const int error = ConnectLocked()) return error;
  // Starts from a clean result, so found can only come from this query's own answer.
  query = VolumeQuery{m_loop.get(), false, {}};
  pa_operation* operation =
      direction == AudioDirection::Render
          ? pa_context_get_sink_info_by_name(m_context, device.c_str(), &OnVolume<pa_sink_info>, &query)
          : pa_context_get_source_info_by_name(m_context, device.c_str(), &OnVolume<pa_source_info>, &query);
  if (!m_loop->WaitOperation(operation)) return FailureLocked();
  // An operation that finished without an entry means the server knows no such device, which is
  // kept apart from a failed operation.
  return query.found ? 0 : -PA_ERR_NOENTITY;
}

int CPulseAudio::GetVolumeDb(AudioDirection direction, const std::string& device, double& db) {
  CPulseMainloop::CLock lock(*m_loop);
  VolumeQuery query;
  if (const int error = QueryVolumeLocked(direction, device, query)) return error;
  // Channels may differ, so their average stands for the device: a stereo device with unequal
  // sides reports one level in between.
  db = pa_sw_volume_to_dB(pa_cvolume_avg(&query.volume));
  return 0;
}

int CPulseAudio::SetVolumeDb(AudioDirection direction, const std::string& device, double db) {
  CPulseMainloop::CLock lock(*m_loop);
  return SetVolumeLocked(direction, device, pa_sw_volume_from_dB(db));
}

int CPulseAudio::SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) {
  CPulseMainloop::CLock lock(*m_loop);
  // The fraction is a linear amplitude factor held within 0 to 1: 0.5 is about -6 dB, and 1.5 is
  // treated as 1, which is 0 dB, so this path never amplifies.
  return SetVolumeLocked(direction, device, pa_sw_volume_from_linear(fraction < 0 ? 0 : fraction > 1 ? 1 : fraction));
}

int CPulseAudio::SetVolumeLocked(AudioDirection direction, const std::string& device, std::uint32_t volume) {
  // The device's channel count decides the size of the volume to set.
  VolumeQuery query;
  if (const int error = QueryVolumeLocked(direction, device, query)) return error;
  // Every channel gets the same value, so a left-right difference set earlier is evened out. The
  // channel count comes from the query just made.
  pa_cvolume_set(&query.volume, query.volume.channels, volume);
  std::pair<CPulseMainloop*, bool> done{m_loop.get(), false};
  pa_operation* operation =
      direction == AudioDirection::Render
          ? pa_context_set_sink_volume_by_name(m_context, device.c_str(), &query.volume, &OnSuccess, &done)
          : pa_context_set_source_volume_by_name(m_context, device.c_str(), &query.volume, &OnSuccess, &done);
  // Two things can go wrong: the operation does not complete, or it completes and the server
  // reports that it refused the change.
  if (!m_loop->WaitOperation(operation) || !done.second) return FailureLocked();
  return 0;
}

int CPulseAudio::OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) {
  // The caller's old stream is released first, and stream stays empty unless the new one connects.
  stream.reset();
  CPulseMainloop::CLock lock(*m_loop);
  if (const int error = ConnectLocked()) return error;
  pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, spec.rateHz, spec.channels};
  // Checks the caller's rate and channel count before a stream is made from them.
  if (!pa_sample_spec_valid(&sampleSpec)) return -PA_ERR_INVALID;
  // The null channel map selects PulseAudio's default layout for the channel count.
  pa_stream* raw = pa_stream_new(m_context, spec.streamName.c_str(), &sampleSpec, nullptr);
  if (!raw) return FailureLocked();
  // The stream object must exist before the connection runs its callbacks.
  // The loop's lock is recursive, so a failed stream may be destroyed here.
  auto created = std::make_unique<CPulseStream>(m_loop, raw, spec.direction);
  const int error = created->ConnectLocked(spec);
  if (error == 0) stream = std::move(created);
  return error;
}

}  // namespace orun
