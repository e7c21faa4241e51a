/*
 * Runs one PulseAudio stream, record or playback, for a single owner. The constructor and
 * ConnectLocked expect the loop's lock to be held already, while the public calls that touch the
 * stream take it themselves. The callbacks move no samples: they run the notify function and
 * signal the loop, which also ends the wait in ConnectLocked. Errors are PulseAudio codes made
 * negative, and a stream that stops for good leaves its code in m_failure.
 */
#include "platform/audio/CPulseStream.h"

#include <pulse/context.h>
#include <pulse/error.h>

#include <algorithm>
#include <cstring>

namespace orun {

CPulseStream::CPulseStream(std::shared_ptr<CPulseMainloop> loop, pa_stream* stream, AudioDirection direction)
    : m_loop(std::move(loop)), m_stream(stream), m_direction(direction) {
  // Set before ConnectLocked starts the connection, as its wait depends on OnState to signal each
  // change.
  pa_stream_set_state_callback(m_stream, &OnState, this);
  if (m_direction == AudioDirection::Capture) {
    pa_stream_set_read_callback(m_stream, &OnData, this);
  } else {
    pa_stream_set_write_callback(m_stream, &OnData, this);
  }
}

CPulseStream::~CPulseStream() {
  // The lock keeps callbacks out while they are cleared. It is released before m_loop goes, whose
  // last reference may free the loop.
  CPulseMainloop::CLock lock(*m_loop);
  // The client library can hold its own reference past our unref, so a callback left in place
  // could run on a destroyed object.
  pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  pa_stream_set_read_callback(m_stream, nullptr, nullptr);
  pa_stream_set_write_callback(m_stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
  pa_stream_unref(m_stream);
}

int CPulseStream::FailureLocked() const {
  // The context keeps the last error for all its streams. It can be 0 here, and BADSTATE then
  // keeps a failure from reading as success.
  const int error = pa_context_errno(pa_stream_get_context(m_stream));
  return error ? -error : -PA_ERR_BADSTATE;
}

int CPulseStream::ConnectLocked(const AudioStreamSpec& spec) {
  // (uint32_t)-1 leaves a field to the server.
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // tlength sizes playback and fragsize recording. 640 bytes of mono 16-bit audio are 320 samples.
  attr.tlength = m_direction == AudioDirection::Render ? spec.bufferBytes : static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = m_direction == AudioDirection::Capture ? spec.bufferBytes : static_cast<std::uint32_t>(-1);
  const char* device = spec.device.empty() ? nullptr : spec.device.c_str();
  // A stream on a named device ends with it: the server would move it to
  // its default device, another card's microphone or speaker.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (device ? PA_STREAM_DONT_MOVE : 0));
  const int result = m_direction == AudioDirection::Capture
                         ? pa_stream_connect_record(m_stream, device, &attr, flags)
                         : pa_stream_connect_playback(m_stream, device, &attr, flags, nullptr, nullptr);
  if (result < 0) return FailureLocked();
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_READY) return 0;
    if (!PA_STREAM_IS_GOOD(state)) return FailureLocked();
    // Wait gives up the lock while it sleeps. Other streams signal the same loop, so the state is
    // read afresh after each wake.
    m_loop->Wait();
  }
}

std::size_t CPulseStream::ReadableBytes() {
  CPulseMainloop::CLock lock(*m_loop);
  const std::size_t size = pa_stream_readable_size(m_stream);
  // The head fragment counts in full until it is dropped: with 640 bytes queued and 200 of them
  // handed out, 440 remain. The min keeps the unsigned difference from wrapping.
  return size == static_cast<std::size_t>(-1) ? 0 : size - std::min(size, m_peekOffset);
}

std::size_t CPulseStream::WritableBytes() {
  CPulseMainloop::CLock lock(*m_loop);
  const std::size_t size = pa_stream_writable_size(m_stream);
  return size == static_cast<std::size_t>(-1) ? 0 : size;
}

int CPulseStream::Read(void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  CPulseMainloop::CLock lock(*m_loop);
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) return FailureLocked();
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (got < capacity) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Peek returns the same fragment until it is dropped. With fragments of 300 bytes and a
    // capacity of 400, the first is dropped and the second stays with m_peekOffset at 100, where
    // the next Read goes on.
    if (pa_stream_peek(m_stream, &data, &bytes) < 0) return FailureLocked();
    if (bytes == 0) break;  // nothing queued
    const std::size_t take = std::min(capacity - got, bytes - m_peekOffset);
    // A hole (data == null) in the record queue reads as silence.
    if (data) {
      std::memcpy(out + got, static_cast<const std::uint8_t*>(data) + m_peekOffset, take);
    } else {
      std::memset(out + got, 0, take);
    }
    got += take;
    m_peekOffset += take;
    if (m_peekOffset == bytes) {
      pa_stream_drop(m_stream);
      m_peekOffset = 0;
    }
  }
  return 0;
}

int CPulseStream::Write(const void* bytes, std::size_t length) {
  CPulseMainloop::CLock lock(*m_loop);
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) return FailureLocked();
  // Without a free callback the library copies the bytes, so the caller may reuse its buffer at
  // once. Offset 0, relative, appends to what was written before.
  if (pa_stream_write(m_stream, bytes, length, nullptr, 0, PA_SEEK_RELATIVE) < 0) return FailureLocked();
  return 0;
}

int CPulseStream::Failure() { return m_failure.load(std::memory_order_acquire); }

void CPulseStream::SetNotify(std::function<void()> notify) {
  // Callbacks hold this lock, so once SetNotify returns the old function is neither running nor
  // called again.
  CPulseMainloop::CLock lock(*m_loop);
  m_notify = std::move(notify);
}

void CPulseStream::Wake() {
  if (m_notify) m_notify();
  m_loop->Signal();
}

void CPulseStream::OnState(pa_stream* stream, void* self) {
  auto* owner = static_cast<CPulseStream*>(self);
  // Kept for Failure, which the owner asks on every wake without the lock.
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) owner->m_failure.store(owner->FailureLocked(), std::memory_order_release);
  owner->Wake();
}

void CPulseStream::OnData(pa_stream*, std::size_t, void* self) { static_cast<CPulseStream*>(self)->Wake(); }

}  // namespace orun
