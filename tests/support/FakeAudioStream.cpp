/*
 * Keeps a device's samples in memory and lets streams read and write them. The state lives in the
 * endpoint, not the stream, so the test can still see what was played after a stream is gone.
 * Calls take the endpoint's lock, and the wake-up callback runs outside it.
 */
#include "tests/support/FakeAudioStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orun::test {

void CFakeEndpoint::SetWritableBytes(std::size_t bytes) {
  std::lock_guard lock(m_lock);
  m_writable = bytes;
}

void CFakeEndpoint::AddCaptured(const std::vector<std::int16_t>& samples) {
  {
    std::lock_guard lock(m_lock);
    m_captured.insert(m_captured.end(), samples.begin(), samples.end());
  }
  // Called after the inner block has released the lock, because Notify takes the same
  // non-recursive mutex.
  Notify();
}

std::vector<std::int16_t> CFakeEndpoint::Played() const {
  std::lock_guard lock(m_lock);
  return m_played;
}

AudioStreamSpec CFakeEndpoint::Spec() const {
  std::lock_guard lock(m_lock);
  return m_spec;
}

int CFakeEndpoint::Opened() const {
  std::lock_guard lock(m_lock);
  return m_opened;
}

void CFakeEndpoint::SetUnplugged(bool unplugged) {
  {
    std::lock_guard lock(m_lock);
    m_unplugged = unplugged;
  }
  Notify();
}

// Calls a copy of the callback with the lock released, so the callback may itself read or write
// the stream without deadlock.
void CFakeEndpoint::Notify() {
  std::function<void()> notify;
  {
    std::lock_guard lock(m_lock);
    notify = m_notify;
  }
  if (notify) notify();
}

CFakeAudioStream::CFakeAudioStream(std::shared_ptr<CFakeEndpoint> endpoint, const AudioStreamSpec& spec)
    : m_endpoint(std::move(endpoint)) {
  std::lock_guard lock(m_endpoint->m_lock);
  m_endpoint->m_spec = spec;
  ++m_endpoint->m_opened;
}

// Takes the callback off the endpoint, which can outlive the stream.
CFakeAudioStream::~CFakeAudioStream() { SetNotify(nullptr); }

std::size_t CFakeAudioStream::ReadableBytes() {
  std::lock_guard lock(m_endpoint->m_lock);
  return 2 * (m_endpoint->m_captured.size() - m_endpoint->m_readOffset);
}

std::size_t CFakeAudioStream::WritableBytes() {
  std::lock_guard lock(m_endpoint->m_lock);
  return m_endpoint->m_writable;
}

int CFakeAudioStream::Read(void* buffer, std::size_t capacity, std::size_t& got) {
  std::lock_guard lock(m_endpoint->m_lock);
  got = 0;
  if (m_endpoint->m_unplugged) return -ENODEV;
  // Whole 16-bit samples only: a capacity of 5 bytes yields at most 2 samples, so got is 4. With
  // nothing captured the call succeeds with got at 0.
  const std::size_t samples = std::min(capacity / 2, m_endpoint->m_captured.size() - m_endpoint->m_readOffset);
  if (samples > 0) std::memcpy(buffer, m_endpoint->m_captured.data() + m_endpoint->m_readOffset, samples * 2);
  m_endpoint->m_readOffset += samples;
  got = samples * 2;
  return 0;
}

int CFakeAudioStream::Write(const void* bytes, std::size_t length) {
  std::lock_guard lock(m_endpoint->m_lock);
  if (m_endpoint->m_unplugged) return -ENODEV;
  // The limit holds for each call; writing does not use it up, so the room stays as the test set
  // it.
  if (length > m_endpoint->m_writable) return -22;  // more than was offered: the caller is wrong
  const auto* samples = static_cast<const std::int16_t*>(bytes);
  m_endpoint->m_played.insert(m_endpoint->m_played.end(), samples, samples + length / 2);
  return 0;
}

int CFakeAudioStream::Failure() {
  std::lock_guard lock(m_endpoint->m_lock);
  return m_endpoint->m_unplugged ? -ENODEV : 0;
}

void CFakeAudioStream::SetNotify(std::function<void()> notify) {
  std::lock_guard lock(m_endpoint->m_lock);
  m_endpoint->m_notify = std::move(notify);
}

}  // namespace orun::test
