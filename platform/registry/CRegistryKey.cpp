/*
 * Ties one key path to the store of one root and turns typed calls into document lookups and
 * edits. Open and Create fill in the store, path and flags only after they have succeeded, so a
 * failed call leaves the key closed. Queries fetch the document from the store again on every
 * call, and the typed ones build on QueryValue. Changes require a key opened by Create and pass
 * through the store's Modify.
 */
#include "platform/registry/CRegistryKey.h"

#include "platform/PlatformLog.h"
#include "platform/Text.h"

namespace orun {

bool CRegistryKey::Open(RegistryRoot root, std::string_view keyPath) {
  Close();
  if (!IsValidRegistryKeyPath(keyPath)) return false;
  CRegistryStore store(root);
  const auto document = store.Read();
  // A missing registry file reads as an empty document, so it fails here at HasKey; a null
  // document means that the file could not be read.
  if (!document || !document->HasKey(keyPath)) return false;
  m_store = store;
  m_path = std::string(keyPath);
  m_open = true;
  return true;
}

bool CRegistryKey::Create(RegistryRoot root, std::string_view keyPath) {
  Close();
  if (!IsValidRegistryKeyPath(keyPath)) return false;
  CRegistryStore store(root);
  // Asking first avoids the error that Modify would trace for a root that is merely read-only.
  // CanWrite also creates the folder in which Modify places its lock file.
  if (!store.CanWrite()) return false;
  const std::string path(keyPath);
  // AddKey returns false for a key that exists already, but Modify still reports success, so
  // Create opens existing keys as well.
  if (!store.Modify([&](CRegistryDocument& document) { return document.AddKey(path); })) return false;
  m_store = store;
  m_path = path;
  m_open = m_writable = true;
  return true;
}

bool CRegistryKey::CreateInFirstWritableRoot(std::string_view keyPath) {
  return Create(RegistryRoot::Machine, keyPath) || Create(RegistryRoot::User, keyPath);
}

void CRegistryKey::Close() {
  // m_store is kept, so Root and Describe go on naming the last root used.
  m_path.clear();
  m_open = m_writable = false;
}

std::string CRegistryKey::Describe() const {
  return std::string(m_store.RootName()) + " registry " + m_store.Folder() + ": " + m_path;
}

RegistryResult CRegistryKey::QueryValue(std::string_view name, RegistryValue& value) const {
  if (!m_open) return RegistryResult::Unreadable;
  const auto document = m_store.Read();
  if (!document) return RegistryResult::Unreadable;
  // The pointer leads into the document, which the shared pointer above keeps alive until the
  // value has been copied out. A key removed since it was opened ends up as NotFound.
  const RegistryValue* found = document->FindValue(m_path, name);
  if (!found) return RegistryResult::NotFound;
  value = *found;
  return RegistryResult::Ok;
}

RegistryResult CRegistryKey::QueryDword(std::string_view name, std::uint32_t& value) const {
  RegistryValue found;
  if (const RegistryResult result = QueryValue(name, found); result != RegistryResult::Ok) return result;
  if (found.type != RegistryType::Dword) return RegistryResult::WrongType;
  value = found.dword;
  return RegistryResult::Ok;
}

RegistryResult CRegistryKey::QueryString(std::string_view name, std::string& text, std::size_t maxChars) const {
  RegistryValue found;
  if (const RegistryResult result = QueryValue(name, found); result != RegistryResult::Ok) return result;
  if (!found.IsText()) return RegistryResult::WrongType;
  // A byte count within the limit settles the matter without a conversion, since UTF-16 needs no
  // more units than UTF-8 needs bytes.
  if (maxChars != SIZE_MAX && (found.data.size() > maxChars && Utf8ToUtf16(found.data).size() > maxChars)) {
    return RegistryResult::TooLong;
  }
  text = std::move(found.data);
  return RegistryResult::Ok;
}

RegistryResult CRegistryKey::QueryBinary(std::string_view name, std::string& bytes) const {
  RegistryValue found;
  if (const RegistryResult result = QueryValue(name, found); result != RegistryResult::Ok) return result;
  if (found.type != RegistryType::Binary) return RegistryResult::WrongType;
  bytes = std::move(found.data);
  return RegistryResult::Ok;
}

bool CRegistryKey::SetValue(std::string_view name, const RegistryValue& value) {
  if (!IsWritable()) return false;
  // Checked before the file is touched; the text check applies to string types only, so binary
  // data may hold arbitrary bytes.
  if (!IsValidRegistryName(name) || (value.IsText() && !IsValidRegistryText(value.data))) {
    PlatformLog("***ERROR*** Registry value name or text not storable in %s", Describe().c_str());
    return false;
  }
  const std::string path = m_path;
  return m_store.Modify(
      [&](CRegistryDocument& document) { return document.SetValue(path, name, value); });
}

bool CRegistryKey::SetDword(std::string_view name, std::uint32_t value) {
  return SetValue(name, RegistryValue::Dword(value));
}

bool CRegistryKey::SetString(std::string_view name, std::string_view text) {
  return SetValue(name, RegistryValue::String(std::string(text)));
}

bool CRegistryKey::SetBinary(std::string_view name, std::string_view bytes) {
  return SetValue(name, RegistryValue::Binary(std::string(bytes)));
}

bool CRegistryKey::DeleteValue(std::string_view name) {
  if (!IsWritable()) return false;
  const std::string path = m_path;
  bool removed = false;
  // Modify also returns true when the edit changed nothing, so the captured flag is what tells a
  // removed value from one that was not there.
  const bool written =
      m_store.Modify([&](CRegistryDocument& document) { return removed = document.DeleteValue(path, name); });
  return written && removed;
}

bool CRegistryKey::DeleteSubKey(std::string_view subKey) {
  if (!IsWritable()) return false;
  const std::string path = m_path + "\\" + std::string(subKey);
  // The joined path is checked as a whole, so subKey may itself have several components: X\Y under
  // key K removes K\X\Y.
  if (!IsValidRegistryKeyPath(path)) return false;
  bool removed = false;
  const bool written = m_store.Modify([&](CRegistryDocument& document) { return removed = document.DeleteKey(path); });
  return written && removed;
}

}  // namespace orun
