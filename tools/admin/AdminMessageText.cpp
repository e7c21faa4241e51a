/*
 * Turns one received message into a single printable line for the administration client.
 * DescribeAdminMessage writes the id, name, parameter and size, then has the catalogue check the
 * payload against the message's layout. A payload that fails ends the line with the reason; one
 * that passes goes to Contents, which picks the fields worth showing by message id. That order
 * matters, because Contents mostly reads records straight from the bytes without testing their
 * length itself.
 */
#include "tools/admin/AdminMessageText.h"

#include <cstdio>
#include <cstring>

#include "common/net/MessageCatalogue.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "common/records/SystemRecords.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/ClientServerMessages.h"

namespace orun {
namespace {

// As the parameter of an empty label update this marks the start of a list; with another parameter
// the empty update means a deletion.
constexpr std::uint16_t kListStart = 0xFFFF;

// A text field as printable UTF-8 between quotes: control characters dropped.
template <std::size_t N>
std::string Quoted(const char16_t (&field)[N]) {
  // The cast to unsigned char keeps the bytes of multi-byte UTF-8 characters, which would compare
  // as negative where char is signed. Quotes inside the field are dropped so that the two added
  // here remain the only ones.
  std::string text = "\"";
  for (char c : WideFieldToUtf8(field))
    if (static_cast<unsigned char>(c) >= 0x20 && c != '"') text += c;
  return text + "\"";
}

// Copies the bytes out instead of casting the pointer, since a record inside a payload need not be
// aligned for T. T must be trivially copyable, and the caller must know that sizeof(T) bytes are
// there.
template <class T>
T Read(const std::uint8_t* payload) {
  T value;
  std::memcpy(&value, payload, sizeof value);
  return value;
}

// Expects a payload that CheckMessagePayload has accepted for this id and parameter. An empty
// result means there is nothing to add to the line, as for ids without a case here.
std::string Contents(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes) {
  // The longest text built here is the label's: 31 fixed characters, three unsigned numbers of up
  // to 10 digits and a signed one of up to 11, 72 in all.
  char text[96];
  switch (static_cast<MessageId>(id)) {
    case MessageId::ADMIN_LOGIN_ACCEPTED: {
      const auto accepted = Read<AdminLoginAcceptedPayload>(payload);
      bool reservedZero = true;
      for (std::uint8_t b : accepted.reserved) reservedZero = reservedZero && b == 0;
      std::snprintf(text, sizeof text, "index %d level %u reserved %s", accepted.administratorIndex,
                    static_cast<unsigned>(accepted.privilegeLevel), reservedZero ? "zero" : "set");
      return text;
    }
    case MessageId::CLIENT_LOGIN_RESPONSE:
      std::snprintf(text, sizeof text, "reason %u", static_cast<unsigned>(payload[0]));
      return text;
    case MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE:
      if (bytes == 0) return parameter == kListStart ? "list start" : "deleted";
    {
      const auto label = Read<tagLabelInfo>(payload);
      std::snprintf(text, sizeof text, " category %u index %u kind %u number %d", static_cast<unsigned>(label.systemType),
                    static_cast<unsigned>(label.systemIndex), static_cast<unsigned>(label.labelCategory),
                    static_cast<int>(label.labelIndex));
      return "label " + Quoted(label.selectorName) + text;
    }
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS: {
      const auto record = Read<tagClientCredentials>(payload);
      return "name " + Quoted(record.loginName) + (record.loginPassword[0] != 0 ? " password set" : " password empty");
    }
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST: {
      int withPassword = 0;
      // The parameter is the number of records, which lie back to back, so record i starts at i *
      // sizeof(tagClientCredentials). Only the count of non-empty passwords is printed, not their
      // text.
      for (std::size_t i = 0; i < parameter; ++i)
        if (Read<tagClientCredentials>(payload + i * sizeof(tagClientCredentials)).loginPassword[0] != 0) ++withPassword;
      std::snprintf(text, sizeof text, "entries %u passwords %d", static_cast<unsigned>(parameter), withPassword);
      return text;
    }
    case MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE: {
      const auto head = Read<PartyLineMembershipHead>(payload);
      std::string members = "party line " + std::to_string(head.partyLineLabelId) + " members";
      // The head gives the count and the entries follow it directly. Each prints as client index
      // and selector type, so client 3 with type 1 adds " 3:1".
      for (std::size_t i = 0; i < head.count; ++i) {
        const auto entry = Read<PartyLineMemberEntry>(payload + sizeof head + i * sizeof(PartyLineMemberEntry));
        members += " " + std::to_string(entry.clientIndex) + ":" + std::to_string(entry.selectorType);
      }
      return members;
    }
    case MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE: {
      std::string members = "members";
      // The payload is a bit map with the lowest bit of each byte first. The bytes 05 01 have bits
      // 0, 2 and 8 set and give "members 0 2 8".
      for (std::size_t bit = 0; bit < bytes * 8; ++bit)
        if (payload[bit / 8] & (1u << (bit % 8))) members += " " + std::to_string(bit);
      return members;
    }
    case MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS: {
      if (bytes < sizeof(tagSystemOptions)) return "";
      const auto options = Read<tagSystemOptions>(payload);
      std::snprintf(text, sizeof text, "data port %u failover delay %u", static_cast<unsigned>(options.primaryServerDataPort),
                    static_cast<unsigned>(options.failoverActivationDelay));
      return text;
    }
    case MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS: {
      const auto settings = Read<tagAudioSettings>(payload);
      std::snprintf(text, sizeof text, "codec %u rate %u", static_cast<unsigned>(settings.codec),
                    static_cast<unsigned>(settings.encodeSampleRateHz));
      return text;
    }
    case MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS: {
      const auto settings = Read<tagUserInterfaceSettings>(payload);
      std::string files = "files";
      for (const tagUserInterfaceFile& file : settings.files) files += " " + Quoted(file.fileName);
      return files;
    }
    default: return "";
  }
}

}  // namespace

std::string DescribeAdminMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                 std::size_t bytes) {
  char head[128];
  std::snprintf(head, sizeof head, "%u %s param %u bytes %zu", static_cast<unsigned>(id), MessageName(id),
                static_cast<unsigned>(parameter), bytes);
  std::string line = head;
  const PayloadCheck check = CheckMessagePayload(id, parameter, payload, bytes);
  // Must stay ahead of Contents, whose reads rely on the size and counts having been checked.
  if (check != PayloadCheck::Ok) return line + " malformed: " + PayloadCheckText(check);
  const std::string contents = Contents(id, parameter, payload, bytes);
  return contents.empty() ? line : line + " " + contents;
}

}  // namespace orun
