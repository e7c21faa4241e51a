#pragma once
// The two built-in keys that every program keeps as settings, read where the
// program keeps its settings (Crossbar's registry profile, the clients'
// profile), always from the private per-user copy (mode 0600): the audio
// payload key (common/codec/PayloadKeySetting.h) and the domain-login key
// table (common/records/DomainLoginKey.h). A setting that is missing keeps
// the built-in value, so programs that were never given one still
// understand each other.
//
// Threads: the program's start-up thread, before any link or stream uses a key.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryValue.h"

namespace orun {

// Text values of 64 and 32 hexadecimal digits (common/base/KeyText.h).
inline constexpr std::string_view kAudioPayloadKeySetting = "AudioPayloadKey";
inline constexpr std::string_view kDomainLoginKeyTableSetting = "DomainLoginKeyTable";

// The stored value of a setting; nullopt when it is missing.
using KeySettingReader = std::function<std::optional<RegistryValue>(std::string_view name)>;

// Reads both settings and puts them in force: a missing one as its built-in
// value. False with a one-line reason naming the setting (never its text)
// when one cannot be used (not text, or not a key's digits); then neither
// key is changed, and the caller must not go on with keys it was not given.
[[nodiscard]] bool LoadKeySettings(const KeySettingReader& read, std::string& error);

}  // namespace orun
