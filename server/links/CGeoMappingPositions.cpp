/*
 * Keeps a record per client with separate marks for a changed presence and a changed position. The
 * setters that feed it store the value, raise its mark and end in MarkPending, which wakes the
 * consumer. The consumer calls TakeUpdatePending before it walks the clients, so a change made
 * during the walk raises the flag again for the next one. What it could not deliver it marks again
 * with RestoreChange.
 */
#include "server/links/CGeoMappingPositions.h"

namespace orun {

void CGeoMappingPositions::Reset() {
  const std::lock_guard lock(m_mutex);
  for (tagGeoMappingPosition& record : m_records) {
    // The address is carried over the wipe, while presence, position and both marks go back to
    // their defaults.
    const std::uint32_t address = record.address;
    record = tagGeoMappingPosition{};
    record.address = address;
  }
  m_updatePending = false;
}

void CGeoMappingPositions::MarkPending() {
  // The caller already holds m_mutex, which guards this flag. The mutex is not recursive, so it
  // must not be locked again here.
  m_updatePending = true;
  m_wake.Signal();
}

void CGeoMappingPositions::SetClientPresent(int client, std::uint32_t addressHost) {
  if (GetLinkState() == kIdle || !IsClient(client)) return;
  const std::lock_guard lock(m_mutex);
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  record.present = 1;
  record.address = addressHost;
  // Marked even when the client was already present, so a repeated call has the client reported
  // again with its new address.
  record.presenceChanged = 1;
  MarkPending();
}

void CGeoMappingPositions::SetClientAbsent(int client) {
  if (GetLinkState() == kIdle || !IsClient(client)) return;
  const std::lock_guard lock(m_mutex);
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  if (record.present == 0) return;
  record.present = 0;
  record.presenceChanged = 1;
  MarkPending();
}

void CGeoMappingPositions::SetClientPosition(double latitude, double longitude, int client, std::int16_t altitude,
                                             std::int16_t heading, std::int16_t speed) {
  if (GetLinkState() == kIdle || !IsClient(client)) return;
  if (latitude == 0.0 && longitude == 0.0) return;
  const std::lock_guard lock(m_mutex);
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  // Only latitude and longitude are compared: a report with the same two numbers is dropped along
  // with its altitude, heading and speed.
  if (record.present == 0 || (record.latitude == latitude && record.longitude == longitude)) return;
  record.latitude = latitude;
  record.longitude = longitude;
  record.altitude = altitude;
  record.heading = heading;
  record.speed = speed;
  record.positionChanged = 1;
  MarkPending();
}

bool CGeoMappingPositions::IsPresent(int client) const {
  const std::lock_guard lock(m_mutex);
  return IsClient(client) && m_records[static_cast<std::size_t>(client)].present != 0;
}

bool CGeoMappingPositions::TakeUpdatePending() {
  const std::lock_guard lock(m_mutex);
  const bool pending = m_updatePending;
  m_updatePending = false;
  return pending;
}

tagGeoMappingPosition CGeoMappingPositions::TakePresenceChange(int client) {
  const std::lock_guard lock(m_mutex);
  if (!IsClient(client)) return {};
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  // Copied before the mark is cleared, so the caller can still see in the copy whether presence
  // had changed. The position mark stays raised in the table.
  const tagGeoMappingPosition copy = record;
  record.presenceChanged = 0;
  return copy;
}

bool CGeoMappingPositions::TakePositionChange(int client, tagGeoMappingPosition& out) {
  const std::lock_guard lock(m_mutex);
  if (!IsClient(client)) return false;
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  if (record.positionChanged == 0) return false;
  // Cleared before the copy, so the mark in the caller's record reads 0; the return value tells of
  // the change.
  record.positionChanged = 0;
  out = record;
  return true;
}

void CGeoMappingPositions::ApplyConfiguredPosition(int client, double latitude, double longitude,
                                                   bool onlyWhenDifferent) {
  const std::lock_guard lock(m_mutex);
  if (!IsClient(client)) return;
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  if (onlyWhenDifferent && record.latitude == latitude && record.longitude == longitude) return;
  record.latitude = latitude;
  record.longitude = longitude;
  record.positionChanged = 1;
  // Sets the flag without a wake: the geo-mapping thread calls this itself and finds the flag on
  // its next pass.
  m_updatePending = true;
}

void CGeoMappingPositions::RestoreChange(int client, bool presence, bool position) {
  const std::lock_guard lock(m_mutex);
  if (!IsClient(client)) return;
  tagGeoMappingPosition& record = m_records[static_cast<std::size_t>(client)];
  if (presence) record.presenceChanged = 1;
  if (position) record.positionChanged = 1;
  m_updatePending = true;
}

CGeoMappingPositions& ProcessGeoMappingPositions() {
  static CGeoMappingPositions positions;
  return positions;
}

}  // namespace orun
