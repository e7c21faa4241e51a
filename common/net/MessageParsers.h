#pragma once
// Checked readers of received control-message payloads. Each first runs the
// catalogue's shape check (MessageCatalogue.h), then the checks the shape
// cannot express, and fills its output only on success (PayloadCheck::Ok);
// a rejected payload leaves the output untouched. Nothing here trusts a
// count, size or length field before comparing it with the bytes received
// and the destination's room.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/net/ClientServerMessages.h"
#include "common/records/LabelRecord.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/SystemRecords.h"

namespace orun {

// A payload of exactly sizeof(T) bytes for message id, copied into out.
template <class T>
[[nodiscard]] PayloadCheck ReadFixedPayload(MessageId id, std::uint16_t parameter, const std::uint8_t* payload,
                                            std::size_t bytes, T& out) {
  const PayloadCheck check = CheckMessagePayload(Id(id), parameter, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  if (bytes != sizeof(T)) return PayloadCheck::WrongSize;
  std::memcpy(&out, payload, sizeof(T));
  return PayloadCheck::Ok;
}

// 2: either form; the short form has no identity (applicationId and version 0).
struct CompatibilityAnswer {
  bool hasIdentity = false;
  std::uint32_t applicationId = 0;
  std::uint32_t packedVersion = 0;
  bool compatible = false;
  bool updateAvailable = false;
};
[[nodiscard]] PayloadCheck ParseCompatibilityResponse(const std::uint8_t* payload, std::size_t bytes,
                                                      CompatibilityAnswer& out);

// 5000-5003: the 4-byte or 2-byte form; the label id is the low 16 bits.
[[nodiscard]] PayloadCheck ParseTalkListenRequest(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                                  std::uint16_t& labelId);

// 1004: any accepted size; fields the report does not reach are 0, and a
// 40 or 48-byte report yields its first 24 bytes.
[[nodiscard]] PayloadCheck ParseStatusReport(const std::uint8_t* payload, std::size_t bytes, StatusReportPayload& out);

// 1003: parameter words of 4 bytes, at most kMaxDebugFilterWords.
[[nodiscard]] PayloadCheck ParseDebugFilter(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                                            std::uint32_t (&words)[kMaxDebugFilterWords], std::uint16_t& count);

// 5005 and 5008: the file's name and a view of its bytes inside payload.
struct FileTransferView {
  char16_t fileName[51] = {};  // 21 characters used by 5005
  const std::uint8_t* data = nullptr;
  std::uint32_t bytes = 0;
};
[[nodiscard]] PayloadCheck ParseUserInterfaceFileResponse(const std::uint8_t* payload, std::size_t bytes,
                                                          FileTransferView& out);
[[nodiscard]] PayloadCheck ParseSoundResourceResponse(const std::uint8_t* payload, std::size_t bytes,
                                                      FileTransferView& out);

// 8: the block's head and a view of its data.
[[nodiscard]] PayloadCheck ParseComponentDataResponse(const std::uint8_t* payload, std::size_t bytes,
                                                      ApplicationComponentDataHead& head, const std::uint8_t*& data);

// 6024/6025: the head and a view of its entries (count of them).
[[nodiscard]] PayloadCheck ParsePartyLineMembership(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                                    PartyLineMembershipHead& head,
                                                    const PartyLineMemberEntry*& entries);

// 2020: replaces out with the received list (unused entries cleared).
[[nodiscard]] PayloadCheck ParseSelectorVolumeGains(const std::uint8_t* payload, std::size_t bytes,
                                                    tagSelectorVolumeGains& out);

// 2001 and 2012: replaces out's head and its count entries; later entries cleared.
[[nodiscard]] PayloadCheck ParseSelectorAssignments(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                                    tagSelectorAssignments& out);

// 2010: the start of a label list (parameter 0xFFFF, no payload) or one record.
struct LabelListUpdate {
  bool isListStart = false;
  std::uint16_t labelId = 0;  // the parameter of a record
};
[[nodiscard]] PayloadCheck ParseLabelListUpdate(std::uint16_t parameter, const std::uint8_t* payload,
                                                std::size_t bytes, LabelListUpdate& update, tagLabelInfo& record);

// 2008 and 2011: parameter records of the message's record size.
[[nodiscard]] PayloadCheck ParseCredentialsList(std::uint16_t parameter, const std::uint8_t* payload,
                                                std::size_t bytes, const tagClientCredentials*& records);
[[nodiscard]] PayloadCheck ParseSystemList(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                                           const tagSystemListItem*& records);

// 2004/2013 and 2005: the received prefix (100, 250 or 550 / 50, 200 or 400
// bytes) overwrites the record's first bytes; the rest of the record stays.
[[nodiscard]] PayloadCheck ParseClientOptions(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                              tagClientOptions& out);
[[nodiscard]] PayloadCheck ParseSystemOptions(const std::uint8_t* payload, std::size_t bytes, tagSystemOptions& out);

}  // namespace orun
