#pragma once
// The server's sound files as the options dialog uses them: the list the
// server answers with, and the upload block of a local .WAV file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

inline constexpr std::size_t kMaxSoundFileNameCharacters = 20;
inline constexpr const char* kSoundNameTooLongText = "Sound File Name cannot be greater than 20 characters!";
inline constexpr const char* kSoundFileUnreadableText = "Unable to open selected file!";
inline constexpr const char* kSoundFileTooLargeText = "Sound File cannot be larger than 480,000 bytes!";

// The names of an ADMIN_SOUND_FILE_LIST_RESPONSE payload (u16 count, names
// of 21 UTF-16 units); a count the bytes do not hold gives the names they do.
std::vector<std::string> ParseSoundFileList(const std::uint8_t* payload, std::size_t length);

// The file name without its folder, and its length in characters.
std::string SoundFileNameOf(std::string_view path);
std::size_t CharacterCount(std::string_view utf8);

enum class SoundUpload { Ready, Unreadable, TooLarge };
// The ADMIN_SOUND_FILE_UPLOAD block of the file at path, sent as `name`:
// the name, two zero bytes, the byte count, the bytes. A file larger than
// an upload holds is refused rather than cut.
SoundUpload BuildSoundFileUpload(const std::string& path, std::string_view name, std::vector<std::uint8_t>& block);

}  // namespace orun
