#pragma once
// Portlink's network settings ("Portlink Configuration") without the
// toolkit: the local address every device uses, from the computer's cards,
// and Crossbar's name or address and data port, each written to the
// profile key as it changes ("Apply" only closes). The port takes the C
// notations ("0x3E8" and "01750" are 1000); text that is no port from 1 to
// 65535 is refused with a message and the stored port kept.
//
// Threads: the user-interface thread.
#include <string>

#include "portlink/CDeviceRegistry.h"
#include "portlink/ISystemConfigView.h"

namespace orun {

class CSystemConfigLogic {
 public:
  static constexpr const char* kCaption = "Portlink Configuration";
  static constexpr const char* kHostNotResolvedText = "Host Name could not be resolved!";
  static constexpr const char* kServerMissingText = "Crossbar IP address not assigned!";
  static constexpr const char* kClientInvalidText = "Portlink IP address invalid!";
  static constexpr const char* kErrorTitle = "Portlink ERROR";
  static constexpr std::size_t kMaxServerChars = 49;
  static constexpr std::size_t kMaxPortChars = 5;

  explicit CSystemConfigLogic(ISystemConfigView& view) : m_view(view), m_key(CDeviceRegistry::kProfileKey) {}

  // The computer's addresses (a stale choice replaced by the first), the server fields.
  void Open();
  void OnLocalAddressChosen(const std::string& address);
  // The edits lose the focus, or "Apply" is pressed while one has it. A
  // refused port returns false: the window stays.
  void OnServerEdited(const std::string& text);
  bool OnPortEdited(const std::string& text);
  // The window goes: what is still missing is said.
  void OnDestroy();

 private:
  ISystemConfigView& m_view;
  CDeviceRegistry m_key;
};

}  // namespace orun
