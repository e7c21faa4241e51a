#pragma once
// The registry values of the server's profile that the application and
// failover threads read and write: the registry store in production, memory
// in tests. Any thread may call any of them.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryValue.h"

namespace orun {

class IServerRegistry {
 public:
  virtual ~IServerRegistry() = default;
  // FailoverLocalServerState as a byte; nullopt when missing.
  virtual std::optional<std::uint8_t> FailoverLocalServerState() const = 0;
  virtual void SetFailoverLocalServerState(std::uint8_t state) = 0;
  // IpAddressForLocalServer; empty when missing.
  virtual std::string IpAddressForLocalServer() const = 0;
  virtual void SetIpAddressForLocalServer(const std::string& address) = 0;
  // A key setting (common/records/KeySettings.h) from the private per-user
  // copy; nullopt when missing.
  virtual std::optional<RegistryValue> KeySetting(std::string_view name) const = 0;
  // A failover value kept as text (CFailoverState); empty when missing.
  virtual std::string FailoverText(std::string_view name) const = 0;
  virtual void SetFailoverText(std::string_view name, const std::string& text) = 0;
};

// The values of the selected registry profile.
class CStoredServerRegistry final : public IServerRegistry {
 public:
  std::optional<std::uint8_t> FailoverLocalServerState() const override;
  void SetFailoverLocalServerState(std::uint8_t state) override;
  std::string IpAddressForLocalServer() const override;
  void SetIpAddressForLocalServer(const std::string& address) override;
  std::optional<RegistryValue> KeySetting(std::string_view name) const override;
  std::string FailoverText(std::string_view name) const override;
  void SetFailoverText(std::string_view name, const std::string& text) override;
};

class CMemoryRegistry final : public IServerRegistry {
 public:
  std::optional<std::uint8_t> FailoverLocalServerState() const override {
    const std::lock_guard lock(m_mutex);
    return m_failoverState;
  }
  void SetFailoverLocalServerState(std::uint8_t state) override {
    const std::lock_guard lock(m_mutex);
    m_failoverState = state;
  }
  std::string IpAddressForLocalServer() const override {
    const std::lock_guard lock(m_mutex);
    return m_localAddress;
  }
  void SetIpAddressForLocalServer(const std::string& address) override {
    const std::lock_guard lock(m_mutex);
    m_localAddress = address;
  }
  std::optional<RegistryValue> KeySetting(std::string_view name) const override {
    const std::lock_guard lock(m_mutex);
    const auto it = m_keySettings.find(std::string(name));
    if (it == m_keySettings.end()) return std::nullopt;
    return it->second;
  }
  std::string FailoverText(std::string_view name) const override {
    const std::lock_guard lock(m_mutex);
    const auto it = m_failoverTexts.find(std::string(name));
    return it != m_failoverTexts.end() ? it->second : std::string();
  }
  void SetFailoverText(std::string_view name, const std::string& text) override {
    const std::lock_guard lock(m_mutex);
    m_failoverTexts[std::string(name)] = text;
  }
  void SetKeySetting(const std::string& name, RegistryValue value) {
    const std::lock_guard lock(m_mutex);
    m_keySettings[name] = std::move(value);
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<std::uint8_t> m_failoverState;          // guarded by m_mutex
  std::string m_localAddress;                           // guarded by m_mutex
  std::map<std::string, RegistryValue> m_keySettings;  // guarded by m_mutex
  std::map<std::string, std::string> m_failoverTexts;  // guarded by m_mutex
};

}  // namespace orun
