#pragma once
// Portlink's settings accessor: one object for the profile key (device -1:
// servers, local address, window positions) or for one device's key
// "%03d" below it (login, audio devices, connectors, channels, levels,
// automatic login). The key is opened on first use in the root chosen by
// SetupRegistryProfile and stays open until Close or destruction.
//
// Reads give the value's default when the key or value is missing or of
// another type (a string must be text within the reader's size). Writes go
// through Create (the key comes into being), except those of UserName,
// Password, the secondary server and the window position, which only write
// into a key that exists already and are otherwise lost.
//
// The password is a secret: it is kept only in the per-user root (mode 0600)
// at the same key path, whichever root holds the other values, and is never
// traced.
//
// Threads: an object is used by one thread at a time; objects on different
// threads may change the same key at once, as every write is one locked
// read-modify-write of the root's file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/CProfileSettings.h"
#include "client/ILinkSettings.h"
#include "platform/registry/CRegistryKey.h"

namespace orun {

class CDeviceRegistry final : public ILinkSettings {
 public:
  static constexpr int kProfileKey = -1;
  static constexpr int kMaxDevices = 100;  // device numbers 0..99
  // User names and passwords hold 20 characters, the login's full field.
  static constexpr std::size_t kMaxLoginChars = 20;
  // The device's status while its stored UserName is longer than that.
  static constexpr const char* kLongUserNameText = "ERROR: Login name longer than 20 characters: edit the device";
  static constexpr std::uint32_t kDefaultDataIpPort = 1000;
  static constexpr std::uint32_t kDefaultAudioInputLevel = 15;
  // Device-number argument of the audio getters: the device's own values.
  static constexpr int kPrimaryAudio = 1;
  static constexpr const char* kMainWindow = "Main";

  // Nothing is opened yet; a device number outside 0..99 (other than -1)
  // never opens.
  explicit CDeviceRegistry(int device);
  ~CDeviceRegistry() override = default;
  CDeviceRegistry(const CDeviceRegistry&) = delete;
  CDeviceRegistry& operator=(const CDeviceRegistry&) = delete;

  int Device() const { return m_device; }
  // Opens the existing key (writable when its root is); true when open.
  bool Open();
  // Opens the key, creating it when missing; true when open and writable.
  bool Create();
  void Close();
  // True when the key exists with a non-empty UserName (of any length; a
  // too long one is the row's to show). A key without one, or with an empty
  // one, is deleted (start-up alone calls this); a UserName that is there
  // but cannot be read keeps the key.
  bool Exists();
  // Deletes the device's key in the chosen root and its secrets in the
  // per-user root; false for the profile key or when nothing was deleted.
  bool Delete();

  bool ReadDword(std::string_view name, std::uint32_t& value);
  bool WriteDword(std::string_view name, std::uint32_t value);
  // maxChars: the caller's room in UTF-16 units, without the terminator. A
  // missing, longer or non-text value reads as empty and gives false.
  bool ReadString(std::string_view name, std::string& text, std::size_t maxChars);
  bool WriteString(std::string_view name, std::string_view text);

  // --- Profile key ---
  std::string GetServerIPAddress() override;
  bool SetServerIPAddress(std::string_view address);
  // Network byte order; "" reads 0 and 0 is written as "".
  std::uint32_t GetServerIPAddressValue() override;
  bool SetServerIPAddressValue(std::uint32_t address) override;
  std::string GetClientIPAddress() override;
  bool SetClientIPAddress(std::string_view address) override;
  // 1000 when missing, and then written.
  std::uint32_t GetDataIpPort() override;
  bool SetDataIpPort(std::uint32_t port) override;
  std::string GetSecondaryServerIpAddress() override;
  bool SetSecondaryServerIpAddress(std::string_view address);
  std::uint32_t GetSecondaryServerIpAddressValue();
  bool SetSecondaryServerIpAddressValue(std::uint32_t address) override;
  // 1000 when missing, not written.
  std::uint32_t GetSecondaryServerIpPort() override;
  bool SetSecondaryServerIpPort(std::uint32_t port) override;
  // <window>WindowPositionLeft/Top, and Right/Bottom when withSize; 0 when missing.
  void GetWindowPosition(std::string_view window, WindowRect& rect, bool withSize);
  bool SetWindowPosition(std::string_view window, const WindowRect& rect, bool withSize);

  // --- Device key ---
  // At most kMaxLoginChars: a longer name reads as empty.
  std::string GetUserName();
  // The name as stored, up to 255 characters (the device list shows it).
  std::string GetStoredUserName();
  bool SetUserName(std::string_view name);
  std::string GetPassword();
  bool SetPassword(std::string_view password);
  bool GetAutomaticLogin();
  bool SetAutomaticLogin(bool on);
  // The audio getters read the device's values for number 1 only; other
  // numbers give the defaults, except the output device, which is then the
  // profile key's AudioOutputDevice2. Device names lose trailing white space.
  std::string GetAudioInputDevice(int number);
  bool SetAudioInputDevice(std::string_view name);
  // Takes over a former AudioInputPin when AudioInputConnector is missing.
  std::string GetAudioInputConnector(int number);
  bool SetAudioInputConnector(std::string_view name);
  std::uint32_t GetAudioInputChannel();
  bool SetAudioInputChannel(std::uint32_t channel);
  // 15 when missing or 0.
  std::uint32_t GetAudioInputLevel(int number);
  bool SetAudioInputLevel(std::uint32_t level);
  std::string GetAudioOutputDevice(int number);
  bool SetAudioOutputDevice(std::string_view name);
  std::string GetAudioOutputConnector();
  bool SetAudioOutputConnector(std::string_view name);
  std::uint32_t GetAudioOutputChannel();
  bool SetAudioOutputChannel(std::uint32_t channel);
  // Stored negated.
  std::int32_t GetAudioOutputVolume();
  bool SetAudioOutputVolume(std::int32_t volume);

 private:
  bool IsValidDevice() const { return m_device == kProfileKey || (m_device >= 0 && m_device < kMaxDevices); }
  // The key path in the chosen root; nullopt when nothing may be opened.
  std::optional<std::string> KeyPath() const;
  std::string ReadText(std::string_view name, std::size_t maxChars);
  std::string ReadDeviceName(std::string_view name);
  // Only into a key that exists already.
  bool WriteExistingDword(std::string_view name, std::uint32_t value);
  bool WriteExistingString(std::string_view name, std::string_view text);

  int m_device;
  CRegistryKey m_key;
};

}  // namespace orun
