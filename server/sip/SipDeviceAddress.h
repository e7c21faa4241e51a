#pragma once
// Where a registered SIP device is: its address of record as a URI, the host
// part of it, and the IPv4 address of its contact, from what it registered.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

struct SipDeviceAddress {
  std::string uri;                      // "sip:" + the address of record
  std::string host;                     // after its "@"; empty without one
  std::uint32_t contactAddressHost = 0;  // host order; 0 when the contact names none
};

// addressOfRecord: "user@host" as registered. contact: the contact URI; its
// address counts only when a dotted IPv4 address (four numbers 0-255)
// follows its first "@", ended by the text's end or a character that is
// neither digit nor dot (":5060", ";transport=udp", ">").
SipDeviceAddress MakeSipDeviceAddress(std::string_view addressOfRecord, std::string_view contact);

}  // namespace orun
