#pragma once
// Whole-file helpers for the data files moved between servers and clients
// (panel graphics, sound files). File names may come from a peer: a name that
// is not one plain path component ("../x", "a/b", "..", "") is refused with a
// trace, so no request can reach outside its folder.
// The helpers keep no state; any thread may call them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

// The server's folders of panel graphics and sound files inside its data
// folder (given with or without a trailing '/').
std::string GraphicsFolderIn(std::string_view dataFolder);
std::string SoundFolderIn(std::string_view dataFolder);

// "<folder>/<fileName>", or empty when fileName is refused (traced).
std::string DataFilePath(const std::string& folder, std::string_view fileName);

// Reads at most maxBytes; true when the file could be opened and read.
[[nodiscard]] bool ReadDataFile(std::string_view fileName, const std::string& folder, void* buffer,
                                std::size_t maxBytes, std::size_t& bytesRead);
// Creates the folder when missing and replaces the file atomically; true only
// when every byte reached the disk.
[[nodiscard]] bool WriteDataFile(std::string_view fileName, const std::string& folder, std::size_t byteCount,
                                 const void* data);
// 16-bit wrapping sum of every byte of the file.
[[nodiscard]] bool ComputeFileChecksum(std::string_view fileName, const std::string& folder,
                                       std::uint16_t& checksum);
// "<data home>/<makerFolder>[/<subFolder>]/", created when missing; empty on failure (traced).
std::string GetApplicationDataFolder(const std::string& makerFolder, const std::string& subFolder = {});
bool RemoveFile(const std::string& path);

}  // namespace orun
