/*
 * Turns the raw bytes of a control message into typed records, or into pointers to records that
 * still lie inside the payload. Control takes one path: where a parser serves several messages it
 * first confirms the id, then the catalogue's shape check runs, and only then are bytes copied or
 * viewed. The copies have few length tests of their own, so they rest on that check and on the
 * static assertions at the end, which tie the catalogue's sizes to the record types. No state is
 * kept between calls, but a pointer handed out is usable only while the caller's payload buffer
 * lives.
 */
#include "common/net/MessageParsers.h"

#include <algorithm>
#include <initializer_list>

#include "common/net/ControlFrame.h"

namespace orun {

namespace {

PayloadCheck Check(MessageId id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes) {
  return CheckMessagePayload(Id(id), parameter, payload, bytes);
}

// Only these messages may be handed to a parser of a family of messages.
bool IsOneOf(MessageId id, std::initializer_list<MessageId> ids) {
  // Needed because the shape check judges a payload only against the id it is given: a well-formed
  // payload of some other message would pass and then be copied into the wrong record.
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// nameChars counts UTF-16 units, not bytes, and must not exceed the 51 that
// FileTransferView::fileName holds. sizeOffset is the byte position of the 32-bit file size within
// the head.
PayloadCheck ParseFileTransfer(MessageId id, const std::uint8_t* payload, std::size_t bytes, std::size_t headBytes,
                               std::size_t nameChars, std::size_t sizeOffset, FileTransferView& out) {
  const PayloadCheck check = Check(id, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // The catalogue has compared head + size (+ tail) with the bytes received.
  FileTransferView view;
  // The name sits at the very start of the head. With nameChars 21 this copies 42 bytes, and
  // characters 21 to 50 stay zero from the view's initialiser.
  std::memcpy(view.fileName, payload, nameChars * sizeof(char16_t));
  // Copied rather than read through a pointer, since the payload may start at any address and the
  // field need not be aligned.
  std::memcpy(&view.bytes, payload + sizeOffset, sizeof view.bytes);
  // Borrowed, not copied. view.bytes is the size from the head, so any tail after the data is not
  // counted in it.
  view.data = payload + headBytes;
  out = view;
  return PayloadCheck::Ok;
}

// A list of parameter records of one kind; the records are viewed in place.
template <class Record>
PayloadCheck ParseRecordList(MessageId id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                             const Record*& records) {
  // The payload is a plain byte buffer, so a record type with a stricter alignment could not be
  // read through the cast below.
  static_assert(alignof(Record) == 1, "records are viewed unaligned inside the payload");
  const PayloadCheck check = Check(id, parameter, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // The number of records is not returned; the caller already has it as parameter.
  records = reinterpret_cast<const Record*>(payload);
  return PayloadCheck::Ok;
}

}  // namespace

PayloadCheck ParseCompatibilityResponse(const std::uint8_t* payload, std::size_t bytes, CompatibilityAnswer& out) {
  const PayloadCheck check = Check(MessageId::APPLICATION_COMPATIBILITY_RESPONSE, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  CompatibilityAnswer answer;
  // Length alone tells the two forms apart. The shape check has refused other lengths, so the else
  // branch can read its two bytes without a test.
  if (bytes == sizeof(CompatibilityResponsePayload)) {
    CompatibilityResponsePayload p;
    std::memcpy(&p, payload, sizeof p);
    // The values follow the declaration order of CompatibilityAnswer, with hasIdentity first;
    // reordering its members would silently mix them up.
    answer = {true, p.applicationId, p.packedVersion, p.compatible != 0, p.updateAvailable != 0};
  } else {
    answer.compatible = payload[0] != 0;
    answer.updateAvailable = payload[1] != 0;
  }
  out = answer;
  return PayloadCheck::Ok;
}

PayloadCheck ParseTalkListenRequest(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                    std::uint16_t& labelId) {
  if (!IsOneOf(id, {MessageId::DESKSET_TALK_ON, MessageId::DESKSET_TALK_OFF, MessageId::DESKSET_LISTEN_ON,
                    MessageId::DESKSET_LISTEN_OFF}))
    return PayloadCheck::UnknownId;
  const PayloadCheck check = Check(id, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // For example, the 4-byte form 03 02 01 00 gives 0x0203, and its upper two bytes are ignored.
  labelId = GetLe16(payload);  // the low half of either form
  return PayloadCheck::Ok;
}

PayloadCheck ParseStatusReport(const std::uint8_t* payload, std::size_t bytes, StatusReportPayload& out) {
  const PayloadCheck check = Check(MessageId::CLIENT_STATUS_REPORT, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  StatusReportPayload report{};
  // The smaller size bounds both sides: a short report is not read past its end, and a 48-byte one
  // does not overrun the 24-byte record.
  std::memcpy(&report, payload, std::min(bytes, sizeof report));
  out = report;
  return PayloadCheck::Ok;
}

PayloadCheck ParseDebugFilter(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                              std::uint32_t (&words)[kMaxDebugFilterWords], std::uint16_t& count) {
  const PayloadCheck check = Check(MessageId::CLIENT_DEBUG_FILTER, parameter, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // Word i starts at byte 4 * i, so parameter 3 reads offsets 0, 4 and 8. The loop relies on the
  // shape check to cap parameter at the array's size; words past count keep the caller's values.
  for (std::uint16_t i = 0; i < parameter; ++i) words[i] = GetLe32(payload + 4u * i);
  count = parameter;
  return PayloadCheck::Ok;
}

PayloadCheck ParseUserInterfaceFileResponse(const std::uint8_t* payload, std::size_t bytes, FileTransferView& out) {
  return ParseFileTransfer(MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE, payload, bytes,
                           sizeof(UserInterfaceFileHead), 21, offsetof(UserInterfaceFileHead, fileBytes), out);
}

PayloadCheck ParseSoundResourceResponse(const std::uint8_t* payload, std::size_t bytes, FileTransferView& out) {
  return ParseFileTransfer(MessageId::DESKSET_SOUND_RESOURCE_RESPONSE, payload, bytes, sizeof(SoundResourceHead), 51,
                           offsetof(SoundResourceHead, fileBytes), out);
}

PayloadCheck ParseComponentDataResponse(const std::uint8_t* payload, std::size_t bytes,
                                        ApplicationComponentDataHead& head, const std::uint8_t*& data) {
  const PayloadCheck check = Check(MessageId::APPLICATION_COMPONENT_DATA_RESPONSE, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  std::memcpy(&head, payload, sizeof head);
  data = payload + sizeof head;
  return PayloadCheck::Ok;
}

PayloadCheck ParsePartyLineMembership(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                      PartyLineMembershipHead& head, const PartyLineMemberEntry*& entries) {
  if (!IsOneOf(id, {MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE}))
    return PayloadCheck::UnknownId;
  const PayloadCheck check = Check(id, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  std::memcpy(&head, payload, sizeof head);
  entries = reinterpret_cast<const PartyLineMemberEntry*>(payload + sizeof head);  // packed: alignment 1
  return PayloadCheck::Ok;
}

PayloadCheck ParseSelectorVolumeGains(const std::uint8_t* payload, std::size_t bytes, tagSelectorVolumeGains& out) {
  const PayloadCheck check = Check(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  tagSelectorVolumeGains gains{};
  // Must come before the copy, which then overwrites only the entries received. With 3 entries, 2
  // + 3 x 4 = 14 bytes are copied and entries 3 to 19 keep kNoLabel.
  for (auto& entry : gains.entries) entry.labelId = kNoLabel;
  std::memcpy(&gains, payload, bytes);  // at most 2 + 20 x 4 = sizeof gains
  out = gains;
  return PayloadCheck::Ok;
}

PayloadCheck ParseSelectorAssignments(MessageId id, const std::uint8_t* payload, std::size_t bytes,
                                      tagSelectorAssignments& out) {
  if (!IsOneOf(id, {MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                    MessageId::CONFIGURATION_DATA_DEFAULT_SELECTOR_ASSIGNMENTS}))
    return PayloadCheck::UnknownId;
  const PayloadCheck check = Check(id, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  static_assert(kMaxSelectorEntries == static_cast<std::uint32_t>(kMaxSelectors));
  // Writing straight into out is fine here because nothing after the check can fail. With 2
  // entries, 28 + 2 x 10 = 48 bytes are then filled and the rest stays zero.
  std::memset(&out, 0, sizeof out);
  std::memcpy(&out, payload, bytes);  // at most 28 + 1,100 x 10 = sizeof out
  return PayloadCheck::Ok;
}

PayloadCheck ParseLabelListUpdate(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                                  LabelListUpdate& update, tagLabelInfo& record) {
  const PayloadCheck check = Check(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, parameter, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // The size decides the form and the parameter must agree: an empty payload with parameter 5 is
  // refused, and so is a record with parameter 0xFFFF.
  const bool start = bytes == 0;
  // No payload only starts a list (parameter 0xFFFF); a record carries its label id.
  if (start != (parameter == 0xFFFF)) return PayloadCheck::WrongSize;
  update = {start, start ? std::uint16_t{0} : parameter};
  // At a list start record is left as it was, so callers must look at update.isListStart before
  // using it.
  if (!start) std::memcpy(&record, payload, sizeof record);
  return PayloadCheck::Ok;
}

PayloadCheck ParseCredentialsList(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                                  const tagClientCredentials*& records) {
  return ParseRecordList(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, parameter, payload, bytes, records);
}

PayloadCheck ParseSystemList(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes,
                             const tagSystemListItem*& records) {
  return ParseRecordList(MessageId::CONFIGURATION_DATA_SYSTEM_LIST, parameter, payload, bytes, records);
}

PayloadCheck ParseClientOptions(MessageId id, const std::uint8_t* payload, std::size_t bytes, tagClientOptions& out) {
  if (!IsOneOf(id, {MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, MessageId::CONFIGURATION_DATA_DEFAULT_CLIENT_OPTIONS}))
    return PayloadCheck::UnknownId;
  const PayloadCheck check = Check(id, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  // A 250-byte payload leaves bytes 250 to 549 as the caller had them, so out must already hold
  // the values to keep.
  std::memcpy(out.bytes, payload, bytes);  // 100, 250 or 550 of 550
  return PayloadCheck::Ok;
}

PayloadCheck ParseSystemOptions(const std::uint8_t* payload, std::size_t bytes, tagSystemOptions& out) {
  const PayloadCheck check = Check(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, payload, bytes);
  if (check != PayloadCheck::Ok) return check;
  std::memcpy(&out, payload, bytes);  // 50, 200 or 400 of 400
  return PayloadCheck::Ok;
}

}  // namespace orun

namespace orun {
// The catalogue's sizes are the records' sizes.
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS).size1 == sizeof(tagClientCredentials));
// List records are stepped through by sizeof(Record); a different element size in the catalogue
// would misplace each record after the first.
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST).element == sizeof(tagClientCredentials));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_SYSTEM_LIST).element == sizeof(tagSystemListItem));
// ParseLabelListUpdate copies sizeof record without consulting bytes, so the accepted size has to
// be the same.
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE).size2 == sizeof(tagLabelInfo));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS).size1 == sizeof(tagAudioSettings));
static_assert(SpecOf(MessageId::CLIENT_AUDIO_SETTINGS).size1 == sizeof(tagAudioSettings));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS).size1 == sizeof(tagUserInterfaceSettings));
// The largest accepted form equals the record, which keeps the copy of bytes in ParseSystemOptions
// within out.
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS).size3 == sizeof(tagSystemOptions));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS).size3 == sizeof(tagClientOptions));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS).head == kSelectorHeaderBytes);
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS).element == sizeof(tagSelectorAssignment));
static_assert(SpecOf(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS).fieldOffset ==
              offsetof(tagSelectorAssignments, selectorCount));
static_assert(SpecOf(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS).element == sizeof(tagSelectorVolumeGain));
static_assert(SpecOf(MessageId::CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS).maxCount == kMaxSelectorVolumeGains);
static_assert(SpecOf(MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE).head == sizeof(UserInterfaceFileHead));
static_assert(SpecOf(MessageId::DESKSET_SOUND_RESOURCE_RESPONSE).head == sizeof(SoundResourceHead));
static_assert(SpecOf(MessageId::DESKSET_SOUND_RESOURCE_RESPONSE).tail == kSoundResourceTailBytes);
static_assert(SpecOf(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE).element == sizeof(PartyLineMemberEntry));
// An id selects both the shape check and the case in DispatchMessage, so no two messages may share
// one.
static_assert(MessageIdsAreUnique(0));
}  // namespace orun
