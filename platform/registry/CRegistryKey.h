#pragma once
// An open registry key: one key path in one root, opened for reading only or
// for reading and writing. Reads always see the root's current file, so a
// value written by another process is visible at once.
//
// Threads: one object belongs to one thread at a time (like any handle);
// different objects may be used concurrently, even on the same key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/CRegistryStore.h"
#include "platform/registry/RegistryValue.h"

namespace orun {

enum class [[nodiscard]] RegistryResult {
  Ok,
  NotFound,    // no such value (or the key is gone)
  WrongType,   // present with another type: counts as missing for typed reads
  TooLong,     // text longer than the caller's limit
  Unreadable,  // key not open, or its file cannot be read (traced)
};

class CRegistryKey {
 public:
  CRegistryKey() = default;

  // Opens an existing key for reading only. False when the key is missing,
  // the path is invalid or the root cannot be read.
  [[nodiscard]] bool Open(RegistryRoot root, std::string_view keyPath);
  // Opens the key for reading and writing, creating it when missing. False
  // when the root cannot be written: such a root can still be opened with Open.
  [[nodiscard]] bool Create(RegistryRoot root, std::string_view keyPath);
  // Create in the machine-wide root, else in the per-user root; the key
  // remembers which (Root()).
  [[nodiscard]] bool CreateInFirstWritableRoot(std::string_view keyPath);
  void Close();

  bool IsOpen() const { return m_open; }
  bool IsWritable() const { return m_open && m_writable; }
  RegistryRoot Root() const { return m_store.Root(); }
  const std::string& Path() const { return m_path; }
  // "<root> registry <folder>: <key path>", for traces.
  std::string Describe() const;

  RegistryResult QueryValue(std::string_view name, RegistryValue& value) const;
  RegistryResult QueryDword(std::string_view name, std::uint32_t& value) const;
  // A string or expandable string; maxChars counts UTF-16 code units without
  // the terminator, as the platform's text buffers do.
  RegistryResult QueryString(std::string_view name, std::string& text, std::size_t maxChars = SIZE_MAX) const;
  RegistryResult QueryBinary(std::string_view name, std::string& bytes) const;

  // False when the key is read-only, the name or text is not storable, or the
  // file cannot be written (traced). An unchanged value leaves the file alone.
  [[nodiscard]] bool SetValue(std::string_view name, const RegistryValue& value);
  [[nodiscard]] bool SetDword(std::string_view name, std::uint32_t value);
  [[nodiscard]] bool SetString(std::string_view name, std::string_view text);
  [[nodiscard]] bool SetBinary(std::string_view name, std::string_view bytes);
  // False when the value did not exist or cannot be removed.
  [[nodiscard]] bool DeleteValue(std::string_view name);
  // Removes the sub-key with all its values and sub-keys; false when it did
  // not exist or cannot be removed.
  [[nodiscard]] bool DeleteSubKey(std::string_view subKey);

 private:
  CRegistryStore m_store{RegistryRoot::User};
  std::string m_path;
  bool m_open = false;
  bool m_writable = false;
};

}  // namespace orun
