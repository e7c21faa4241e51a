/*
 * Gives typed access to named values in a profile key that may exist in two roots, machine-wide
 * and per-user. The public methods take m_mutex, and the Locked helpers expect it to be held;
 * std::mutex is not recursive, so a helper must not call a public method. Ordinary reads and
 * writes open the keys on demand through OpenLocked, so calling Open first is optional, but
 * SetPaths has to come before both. Secrets skip these helpers and use key objects of their own.
 */
#include "platform/registry/CProfileKeys.h"

#include "platform/PlatformLog.h"
#include "platform/Text.h"

namespace orun {
namespace {

// These two filters are passed to ReadLocked as accept, so a per-user value of the wrong type does
// not hide a usable machine-wide one.
bool IsDword(const RegistryValue& value) { return value.type == RegistryType::Dword; }
bool IsText(const RegistryValue& value) { return value.IsText(); }

}  // namespace

void CProfileKeys::SetPaths(std::string machinePath, std::string userPath) {
  std::lock_guard lock(m_mutex);
  // Unchanged paths keep the open keys; otherwise all three are closed, and the next access opens
  // them on the new paths.
  if (machinePath == m_machinePath && userPath == m_userPath) return;
  m_machine.Close();
  m_user.Close();
  m_secrets.Close();
  m_machinePath = std::move(machinePath);
  m_userPath = std::move(userPath);
}

bool CProfileKeys::Open() {
  std::lock_guard lock(m_mutex);
  return OpenLocked();
}

bool CProfileKeys::OpenLocked() {
  // One open key settles the choice until Close or SetPaths, so a read-only machine-wide key is
  // not retried for writing in between.
  if (m_machine.IsOpen() || m_user.IsOpen()) return true;
  if (m_machine.Create(RegistryRoot::Machine, m_machinePath)) return true;
  // Create has failed and left the key closed, so this tries to get at least read access before
  // the per-user key is added.
  if (!m_machine.Open(RegistryRoot::Machine, m_machinePath)) {
    PlatformLog("ERROR: Failed to create registry key %s", m_machinePath.c_str());
  }
  if (!m_user.Create(RegistryRoot::User, m_userPath)) {
    PlatformLog("ERROR: Failed to opened registry key %s", m_userPath.c_str());
  }
  return m_machine.IsOpen() || m_user.IsOpen();
}

void CProfileKeys::Close() {
  std::lock_guard lock(m_mutex);
  m_machine.Close();
  m_user.Close();
  m_secrets.Close();
}

bool CProfileKeys::ReadLocked(std::string_view name, RegistryValue& value, bool (*accept)(const RegistryValue&)) {
  OpenLocked();
  for (const CRegistryKey* key : {&m_user, &m_machine}) {
    if (key->IsOpen() && key->QueryValue(name, value) == RegistryResult::Ok && accept(value)) return true;
  }
  return false;
}

bool CProfileKeys::WriteLocked(std::string_view name, const RegistryValue& value,
                               bool (*accept)(const RegistryValue&)) {
  RegistryValue current;
  // ReadLocked also opens the keys that the two writes below test, so it has to run first.
  if (ReadLocked(name, current, accept) && current.data == value.data && current.dword == value.dword) return true;
  // A machine-wide key opened for reading only refuses SetValue, which sends the value on to the
  // per-user key.
  if (m_machine.IsOpen() && m_machine.SetValue(name, value)) return true;
  return m_user.IsOpen() && m_user.SetValue(name, value);
}

bool CProfileKeys::ReadDword(std::string_view name, std::uint32_t& value) {
  std::lock_guard lock(m_mutex);
  RegistryValue found;
  if (!ReadLocked(name, found, IsDword)) return false;
  value = found.dword;
  return true;
}

bool CProfileKeys::ReadString(std::string_view name, std::string& text, std::size_t maxChars) {
  std::lock_guard lock(m_mutex);
  RegistryValue found;
  if (!ReadLocked(name, found, IsText)) return false;
  // Valid UTF-8 has at least as many bytes as UTF-16 units, so the conversion is needed only when
  // the byte count exceeds the limit. With maxChars 4, four two-byte letters make 8 bytes but 4
  // units and are accepted.
  if (maxChars != SIZE_MAX && found.data.size() > maxChars && Utf8ToUtf16(found.data).size() > maxChars) return false;
  text = std::move(found.data);
  return true;
}

bool CProfileKeys::WriteDword(std::string_view name, std::uint32_t value) {
  std::lock_guard lock(m_mutex);
  return WriteLocked(name, RegistryValue::Dword(value), IsDword);
}

bool CProfileKeys::WriteString(std::string_view name, std::string_view text) {
  std::lock_guard lock(m_mutex);
  return WriteLocked(name, RegistryValue::String(std::string(text)), IsText);
}

bool CProfileKeys::ReadSecret(std::string_view name, std::string& text) {
  std::lock_guard lock(m_mutex);
  CRegistryKey key;
  // A local key opened for reading means that looking up a secret does not create the per-user
  // key.
  if (!key.Open(RegistryRoot::User, m_userPath)) return false;
  return key.QueryString(name, text) == RegistryResult::Ok;
}

std::optional<RegistryValue> CProfileKeys::ReadSecretValue(std::string_view name) {
  std::lock_guard lock(m_mutex);
  CRegistryKey key;
  RegistryValue value;
  if (!key.Open(RegistryRoot::User, m_userPath) || key.QueryValue(name, value) != RegistryResult::Ok)
    return std::nullopt;
  return value;
}

bool CProfileKeys::WriteSecret(std::string_view name, std::string_view text) {
  std::lock_guard lock(m_mutex);
  // m_secrets stays open for later writes and is separate from m_user, which remains closed while
  // the machine-wide key is writable.
  if (!m_secrets.IsOpen() && !m_secrets.Create(RegistryRoot::User, m_userPath)) {
    PlatformLog("ERROR: Failed to opened registry key %s", m_userPath.c_str());
    return false;
  }
  std::string current;
  if (m_secrets.QueryString(name, current) == RegistryResult::Ok && current == text) return true;
  return m_secrets.SetString(name, text);
}

bool CProfileKeys::IsMachineOpen() const {
  std::lock_guard lock(m_mutex);
  return m_machine.IsOpen();
}

bool CProfileKeys::IsMachineWritable() const {
  std::lock_guard lock(m_mutex);
  return m_machine.IsWritable();
}

bool CProfileKeys::IsUserOpen() const {
  std::lock_guard lock(m_mutex);
  return m_user.IsOpen();
}

}  // namespace orun
