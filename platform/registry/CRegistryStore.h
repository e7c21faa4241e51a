#pragma once
// One registry root on disk: the folder of the machine-wide root
// ($ORUN_SYSTEM_DIR, default /var/lib/orun/registry) or of the per-user root
// ($ORUN_USER_DIR, default $XDG_CONFIG_HOME/orun). Each root holds one file,
// registry.txt (format in CRegistryDocument.h), and registry.lock, the
// advisory lock every writer holds around its read-modify-write, so that two
// processes changing the same root never lose each other's values. Readers
// take no lock: every write replaces the file atomically (WriteFileAtomic).
// Per-user files are mode 0600 in a 0700 folder; machine-wide ones 0644.
//
// Threads: any thread may use any store object; the parsed-file cache behind
// Read() is process-wide and guarded by its own mutex.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/registry/CRegistryDocument.h"

namespace orun {

enum class RegistryRoot { Machine, User };

class CRegistryStore {
 public:
  // A file larger than this is refused rather than cut (and never rewritten).
  static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

  // The root's folder is taken from the environment now.
  explicit CRegistryStore(RegistryRoot root);

  RegistryRoot Root() const { return m_root; }
  const std::string& Folder() const { return m_folder; }  // ends with '/'
  std::string FilePath() const { return m_folder + "registry.txt"; }
  // "machine-wide" or "per-user", for traces.
  const char* RootName() const;

  // The current content: an empty document when the file does not exist,
  // nullptr when it exists but cannot be read (traced). Malformed lines are
  // traced once per version of the file.
  std::shared_ptr<const CRegistryDocument> Read() const;

  // Whether this process may change the root; creates the folder when missing.
  bool CanWrite() const;

  // Under the root's lock: reads the file, lets edit change the document and,
  // only when edit returns true, replaces the file. False (traced, with the
  // reason in *error) when the file cannot be read or written; the file is
  // then left as it was.
  bool Modify(const std::function<bool(CRegistryDocument&)>& edit, std::string* error = nullptr) const;

 private:
  void TightenUserFolder() const;
  unsigned FileMode() const { return m_root == RegistryRoot::User ? 0600 : 0644; }

  RegistryRoot m_root;
  std::string m_folder;
};

}  // namespace orun
