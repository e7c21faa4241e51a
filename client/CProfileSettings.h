#pragma once
// The client's settings store: server addresses and ports, login, audio
// devices and levels, window and panel preferences, kept in the registry
// profile key Software\Pelliton\Deskset\<profile> of both roots and used in
// the order of CProfileKeys (the machine-wide copy is the main store; the
// per-user copy serves where the first cannot be written). The password and
// the key settings are the exception: they live only in the private
// per-user copy.
//
// One global object serves the program; short-lived local objects see the
// same values. Threads: the user-interface and connection threads may call
// any method on any object; the keys are guarded inside, and the selected
// profile is process-wide behind its own mutex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ILinkSettings.h"
#include "client/ServerConnectStep.h"
#include "platform/registry/CProfileKeys.h"

namespace orun {

struct WindowRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WindowRect&) const = default;
};

class CProfileSettings final : public ILinkSettings {
 public:
  static constexpr std::uint32_t kDefaultDataIpPort = 1000;
  // "Profile" and the profile name hold at most 50 characters.
  static constexpr std::size_t kMaxProfileChars = 50;

  // Once at start-up: reads "Profile" and, when commandLineProfile is
  // non-empty and differs, stores it; every object then uses that profile.
  static void SelectProfile(std::string_view commandLineProfile);
  // Empty for "Default".
  static std::string GetProfileName();

  CProfileSettings() = default;
  ~CProfileSettings() override { Close(); }
  CProfileSettings(const CProfileSettings&) = delete;
  CProfileSettings& operator=(const CProfileSettings&) = delete;

  bool Open();
  void Close();

  bool ReadDword(std::string_view name, std::uint32_t& value);
  bool ReadString(std::string_view name, std::string& text, std::size_t maxChars = SIZE_MAX);
  // Unchanged values are not written.
  bool WriteDword(std::string_view name, std::uint32_t value);
  bool WriteString(std::string_view name, std::string_view text);

  // Server name or dotted address; the "Value" forms are the address in
  // network byte order (0 for none; text that is no address reads as all ones).
  std::string GetServerIPAddress() override;
  bool SetServerIPAddress(std::string_view address);
  std::uint32_t GetServerIPAddressValue() override;
  bool SetServerIPAddressValue(std::uint32_t address) override;
  // 1000 when missing, and then stored.
  std::uint32_t GetDataIpPort() override;
  bool SetDataIpPort(std::uint32_t port) override;
  std::string GetSecondaryServerIpAddress() override;
  bool SetSecondaryServerIpAddress(std::string_view address);
  std::uint32_t GetSecondaryServerIpAddressValue();
  bool SetSecondaryServerIpAddressValue(std::uint32_t address) override;
  // 1000 when missing, not stored.
  std::uint32_t GetSecondaryServerIpPort() override;
  bool SetSecondaryServerIpPort(std::uint32_t port) override;
  std::string GetClientIPAddress() override;
  bool SetClientIPAddress(std::string_view address) override;

  // The password comes from and goes to the per-user copy only.
  void GetLoginCredentials(std::string& userName, std::string& password);
  bool SetLoginCredentials(std::string_view userName, std::string_view password);
  // The profile's key settings (AudioPayloadKey, DomainLoginKeyTable; per-user
  // copy only) put in force for the whole program, missing ones as the
  // built-in keys (common/records/KeySettings.h). Once at start-up, before
  // the first link or stream; false with the reason when one cannot be used.
  [[nodiscard]] bool ApplyKeySettings(std::string& error);

  bool GetAutomaticLogin();
  bool SetAutomaticLogin(bool on);
  bool GetUseDomainAuthentication();
  bool SetUseDomainAuthentication(bool on);

  // selection 1: headset (and its microphone), 2: speakerphone.
  std::string GetAudioInputDevice(int selection);  // trailing blanks removed
  bool SetAudioInputDevice(int selection, std::string_view device);
  std::string GetAudioInputPin(int selection);  // "Microphone" when missing
  bool SetAudioInputPin(int selection, std::string_view pin);
  std::uint32_t GetAudioInputChannel(int selection);
  bool SetAudioInputChannel(int selection, std::uint32_t channel);
  std::uint32_t GetAudioInputLevel(int selection);  // 15 when missing or 0
  bool SetAudioInputLevel(int selection, std::uint32_t level);
  std::string GetAudioOutputDevice(int selection);  // trailing blanks removed
  bool SetAudioOutputDevice(int selection, std::string_view device);
  std::uint32_t GetAudioOutputChannel(int selection);
  bool SetAudioOutputChannel(int selection, std::uint32_t channel);
  // An attenuation in hundredths of a decibel: stored as a positive number,
  // read back negated; none when missing, so a headset plays a talker at the
  // level a Portlink card does until its operator turns it down.
  std::int32_t GetAudioOutputVolume();
  bool SetAudioOutputVolume(std::int32_t volume);

  std::uint32_t GetAudioHardware();  // 0 when missing, and then stored
  bool SetAudioHardware(std::uint32_t kind);
  bool GetDisplayStatusWindow();
  bool SetDisplayStatusWindow(bool on);
  bool GetAlwaysOnTop();  // on when missing
  bool SetAlwaysOnTop(bool on);
  bool GetMaximizeWindow();
  bool SetMaximizeWindow(bool on);
  bool GetTouchScreen();
  bool SetTouchScreen(bool on);
  std::string GetGraphicScheme();
  bool SetGraphicScheme(std::string_view scheme);
  std::string GetSelectorStyle();
  bool SetSelectorStyle(std::string_view style);
  std::uint32_t GetSelectorScaling();  // percent; 100 when missing, and then stored
  bool SetSelectorScaling(std::uint32_t percent);

  // Values "<windowKey>WindowPositionLeft" and so on; Right and Bottom are
  // written only when not zero.
  WindowRect GetWindowPosition(std::string_view windowKey);
  bool SetWindowPosition(std::string_view windowKey, const WindowRect& rect);

 private:
  std::uint32_t DwordOr(std::string_view name, std::uint32_t fallback, bool storeFallback = false);
  std::string TextOr(std::string_view name, std::string_view fallback = {});
  bool Flag(std::string_view name, bool fallback) { return DwordOr(name, fallback ? 1 : 0) != 0; }
  bool SetFlag(std::string_view name, bool on) { return WriteDword(name, on ? 1 : 0); }

  CProfileKeys m_keys;
};

}  // namespace orun
