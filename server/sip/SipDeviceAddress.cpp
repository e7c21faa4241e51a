/*
 * Builds a device's address from its registration texts. Only the contact's IPv4 address is
 * checked in detail; the address of record is taken as it stands.
 */
#include "server/sip/SipDeviceAddress.h"

namespace orun {
namespace {

// Four decimal numbers 0-255 joined by dots, then the end or a character
// that is neither digit nor dot; 0 otherwise.
std::uint32_t ContactAddress(std::string_view contact) {
  const auto at = contact.find('@');
  if (at == std::string_view::npos) return 0;
  std::size_t i = at + 1;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= contact.size() || contact[i] != '.') return 0;
      ++i;
    }
    std::uint32_t value = 0;
    int digits = 0;
    // Up to four digits are read so that a part such as 1270 is seen as too long and refused
    // below, while the value stays at 9999 or less and cannot overflow.
    while (i < contact.size() && contact[i] >= '0' && contact[i] <= '9' && digits < 4) {
      value = value * 10 + static_cast<std::uint32_t>(contact[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return 0;
    address = address << 8 | value;
  }
  // Refuses a fifth part, as in 1.2.3.4.5.
  if (i < contact.size() && ((contact[i] >= '0' && contact[i] <= '9') || contact[i] == '.')) return 0;
  return address;
}

}  // namespace

SipDeviceAddress MakeSipDeviceAddress(std::string_view addressOfRecord, std::string_view contact) {
  SipDeviceAddress device;
  // The scheme is added even to an empty address of record, so a device made here always passes
  // SipClientState::IsDevice.
  device.uri = "sip:";
  device.uri += addressOfRecord;
  const auto at = addressOfRecord.find('@');
  if (at != std::string_view::npos) device.host = addressOfRecord.substr(at + 1);
  device.contactAddressHost = ContactAddress(contact);
  return device;
}

}  // namespace orun
