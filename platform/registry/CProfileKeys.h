#pragma once
// The two copies of a program's profile key and the order in which programs
// with two copies (Crossbar, Deskset) use them:
//   open:  the machine-wide key for reading and writing when possible, and
//          then not the per-user key; otherwise the machine-wide key for
//          reading only and the per-user key for reading and writing;
//   read:  the per-user key first when it is open, then the machine-wide key;
//   write: nothing when a read finds the same value; else the machine-wide
//          key when it is open and the write succeeds, else the per-user key.
// Secrets (a login password) bypass that order: they are read from and
// written to the per-user key only, never the machine-wide one.
//
// Threads: every method may be called from any thread; m_mutex guards the
// keys and flags.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/CRegistryKey.h"

namespace orun {

class CProfileKeys {
 public:
  CProfileKeys() = default;
  CProfileKeys(const CProfileKeys&) = delete;
  CProfileKeys& operator=(const CProfileKeys&) = delete;

  // The profile key's path in the machine-wide and in the per-user root;
  // closes keys opened on other paths.
  void SetPaths(std::string machinePath, std::string userPath);

  // Nothing when a key is open already; else opens as above. Traces
  // "ERROR: Failed to create registry key %s" when the machine-wide key
  // cannot be opened at all, "ERROR: Failed to opened registry key %s" when
  // the per-user key cannot be created. True when at least one key is open.
  bool Open();
  void Close();

  bool ReadDword(std::string_view name, std::uint32_t& value);
  // Strings and expandable strings; longer than maxChars UTF-16 units counts as missing.
  bool ReadString(std::string_view name, std::string& text, std::size_t maxChars = SIZE_MAX);
  bool WriteDword(std::string_view name, std::uint32_t value);
  bool WriteString(std::string_view name, std::string_view text);

  // Per-user key only (created when needed); never traces the text.
  bool ReadSecret(std::string_view name, std::string& text);
  // Per-user key only, whatever the value's type (a caller that expects text
  // can tell a value stored otherwise from a missing one); nullopt when missing.
  std::optional<RegistryValue> ReadSecretValue(std::string_view name);
  bool WriteSecret(std::string_view name, std::string_view text);

  bool IsMachineOpen() const;
  bool IsMachineWritable() const;
  bool IsUserOpen() const;

 private:
  bool OpenLocked();
  bool ReadLocked(std::string_view name, RegistryValue& value, bool (*accept)(const RegistryValue&));
  bool WriteLocked(std::string_view name, const RegistryValue& value, bool (*accept)(const RegistryValue&));

  mutable std::mutex m_mutex;
  std::string m_machinePath;  // guarded by m_mutex, like every member below
  std::string m_userPath;
  CRegistryKey m_machine;
  CRegistryKey m_user;
  CRegistryKey m_secrets;  // the per-user key, opened for secrets alone
};

}  // namespace orun
