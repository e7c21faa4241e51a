#pragma once
// File helpers of the platform layer: the program's data folder, whole-file
// reads and crash-safe writes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orun {

// Crossbar's folder of configuration, logs, archive, sounds and graphics:
// $ORUN_DATA_DIR, else $XDG_DATA_HOME/orun/crossbar, else ~/.local/share/orun/crossbar.
// Always ends with '/', like the program folder it stands in for.
std::string CrossbarDataFolder();
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share (no trailing '/').
std::string DataHomeFolder();
// A client program's application-data folder: $XDG_DATA_HOME/orun/<program>/.
std::string ClientDataFolder(std::string_view program);
// The running program's own file (/proc/self/exe resolved); "crossbar" when
// it cannot be read.
std::string CurrentProgramPath();

// Creates the folder and its parents with mode (before the umask); an
// existing folder counts as success and keeps the mode its owner gave it.
bool CreateFolders(const std::string& path, std::string* error = nullptr, unsigned mode = 0755);

// Mode of files holding secrets (passwords) and of the folders we create for them.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Reads the whole file; nullopt with an error text when it cannot be read
// completely (a short read is never taken for a small file).
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr,
                                         std::uint64_t maxBytes = UINT64_MAX);

// Reads the file's first maxBytes bytes (all of a smaller file); nullopt
// with an error text when it cannot be opened or read.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes, std::string* error = nullptr);

// Writes a temporary file in the same folder, flushes it to disk and renames
// it over path, so readers see the old or the new content, never a mix or a
// truncated file. mode is applied to the new file (0600 for secrets).
// On failure errno holds the cause.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     unsigned mode = 0644);

// Test hook: called with the temporary file's path after it was written and
// flushed and before the rename, so a test can stop the process exactly
// there. nullptr (the default) removes it. Never set outside tests.
using AtomicWriteHook = void (*)(const std::string& tempPath);
void SetAtomicWriteHook(AtomicWriteHook hook);

// Makes `to` a flushed byte copy of `from`; never replaces an existing `to`.
// A copy rather than a hard link: a link would share its bytes with a file
// that someone may later edit in place.
enum class KeepCopyResult { Kept, NameTaken, SourceMissing, Failed };
KeepCopyResult KeepCopyOfFile(const std::string& from, const std::string& to, unsigned mode = 0644);

// Removes the temporary files WriteFileAtomic leaves for path when the
// process dies between creating and renaming one ("<path>.XXXXXX"), only
// regular files of this user; returns how many went.
int RemoveAtomicWriteLeftovers(const std::string& path);

bool FileExists(const std::string& path);
// Last-modification time in nanoseconds since the epoch; nullopt when missing.
std::optional<std::int64_t> FileModifiedNs(const std::string& path);
// What identifies one version of a file: a rewrite through WriteFileAtomic
// changes the inode even when the clock tick did not move.
struct FileStamp {
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> GetFileStamp(const std::string& path);
// Free bytes available to this process on the file system holding path.
std::optional<std::uint64_t> FreeDiskBytes(const std::string& path);

// Reduces a name from a peer to its last path component; empty when nothing
// usable remains ("", ".", ".."), so it can never leave its folder.
std::string SafeFileName(std::string_view peerName);

}  // namespace orun
