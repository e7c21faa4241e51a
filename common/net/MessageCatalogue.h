/*
 * One macro list is expanded into an enumerator, a table row and a case label for each message, so
 * the three cannot drift apart. The shape builders return a MessageSpec with a blank id and name,
 * and detail::Named fills these in while the table is built at compile time. A received id leads
 * through FindMessageSpec to its row, whose shape decides which of the row's numbers the payload
 * check uses. Code that names a message as a MessageId gets the same row from SpecOf. A new
 * message therefore needs one new line in the list.
 */
#pragma once
// The one list of control messages between Crossbar and its peers (clients,
// administration consoles, the failover partner): id, name and the payload
// shapes a receiver accepts. The list drives
//   - the MessageId enumeration and MessageName,
//   - CheckMessagePayload, which every receiver runs before reading a payload
//     (every count and length is checked against the bytes received),
//   - the typed send helpers of MessageSend.h (payload sizes checked at compile time).
// A duplicate id stops the build: every entry becomes a case label of the
// switch in MessageIdsAreUnique.
// Payload layouts are in ClientServerMessages.h.
#include <cstddef>
#include <cstdint>

namespace orun {

// How a payload's size is judged.
enum class PayloadShape : std::uint8_t {
  Fixed,              // exactly size1 bytes (0: no payload)
  // The check compares size1 through size6, so a row must fill all six; a slot left at 0 would
  // make an empty payload acceptable.
  EitherSize,         // one of size1..size4 (unused slots repeat a size)
  // An empty or shortened payload passes, so the handler must work from the byte count it received
  // and not from the maximum.
  UpTo,               // 0..size1 bytes
  // The parameter is 16 bits wide, so a maxCount of 65535 or more would limit nothing.
  CountInParameter,   // parameter x element bytes, parameter <= maxCount
  // head already includes the count field: with offset 2, head 4 and element 10, a count of 2
  // makes 4 + 20 = 24 bytes.
  CountField,         // head + count x element; u16 count at fieldOffset, count <= maxCount
  // The size field counts only the variable data, so head and tail are added to it before the
  // comparison with the bytes received.
  SizeField,          // head + size + tail; size at fieldOffset (u16/u32), size <= maxCount
  // No count travels with the message; it follows from dividing the payload size by element.
  Multiple,           // a multiple of element bytes, at most maxCount elements
  // The check accepts every length here, so the handler has to do its own bounds checks before it
  // reads.
  Any,                // judged by the receiving handler
};

// One row of a message list. Which numbers matter depends on shape, and the others stay at 0. The
// shape builders fill the members up to size6 by position and the later ones by name, so
// reordering the leading members would change what Fixed, Either and UpTo build without any
// compile error among the equally typed sizes.
struct MessageSpec {
  std::uint16_t id;
  // In catalogue rows this is a string literal made from the macro name, so it lasts as long as
  // the program. It is null in a spec that has not been through detail::Named.
  const char* name;
  PayloadShape shape;
  // The exact size for Fixed, the upper bound for UpTo and the first alternative for EitherSize.
  std::uint32_t size1 = 0;
  std::uint32_t size2 = 0;
  std::uint32_t size3 = 0;
  std::uint32_t size4 = 0;
  std::uint32_t size5 = 0;
  std::uint32_t size6 = 0;
  // Must not be 0 in a Multiple row, because the check divides by it.
  std::uint32_t element = 0;      // bytes per element
  // Where the message states its count or size, this limit is tested before the byte count, so an
  // excessive value is reported as CountTooLarge even if the payload really is that long.
  std::uint32_t maxCount = 0;     // elements, or bytes for SizeField
  // Measured from the start of the payload, not from the end of head.
  std::uint32_t fieldOffset = 0;  // count or size field
  // ReadField treats 4 as a u32 and everything else as a u16, so a further width needs a change
  // there as well.
  std::uint32_t fieldBytes = 0;   // 2 or 4
  // Covers the count or size field and any bytes between it and the data. In
  // DESKSET_SOUND_RESOURCE_RESPONSE the field ends at byte 108 while head is 110.
  std::uint32_t head = 0;         // bytes before the elements or data
  // Required even when the size field is 0: head 110 and tail 2 make 112 bytes the shortest
  // acceptable payload.
  std::uint32_t tail = 0;         // bytes after the data (SizeField)
};

namespace shape {
// size1 keeps its default of 0, so the exact-size check accepts only a payload without bytes. The
// id 0 and null name are placeholders here, as in the other builders.
constexpr MessageSpec Empty() { return {0, nullptr, PayloadShape::Fixed}; }
constexpr MessageSpec Fixed(std::uint32_t n) { return {0, nullptr, PayloadShape::Fixed, n}; }
// Fills the unused slots with b: Either(2, 12) becomes 2, 12, 12, 12, 12, 12. A 0 in c to f means
// "not given", so a message that may be empty has to pass its 0 as a or b, as Either(0, 300) does.
constexpr MessageSpec Either(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0, std::uint32_t d = 0,
                             std::uint32_t e = 0, std::uint32_t f = 0) {
  return {0, nullptr, PayloadShape::EitherSize, a, b, c ? c : b, d ? d : b, e ? e : b, f ? f : b};
}
constexpr MessageSpec UpTo(std::uint32_t n) { return {0, nullptr, PayloadShape::UpTo, n}; }
// CountInParameter(4, 256) accepts up to 1024 bytes, provided that the parameter matches: 1024
// bytes with parameter 255 is a CountMismatch.
constexpr MessageSpec CountInParameter(std::uint32_t element, std::uint32_t maxCount) {
  MessageSpec s{0, nullptr, PayloadShape::CountInParameter};
  s.element = element;
  s.maxCount = maxCount;
  return s;
}
// The count is fixed at two bytes; a wider one would need its own builder. All four arguments have
// the same type, so swapping two of them still compiles and shows up only as refused or wrongly
// accepted payloads.
constexpr MessageSpec CountField(std::uint32_t offset, std::uint32_t head, std::uint32_t element,
                                 std::uint32_t maxCount) {
  MessageSpec s{0, nullptr, PayloadShape::CountField};
  s.fieldOffset = offset;
  s.fieldBytes = 2;
  s.head = head;
  s.element = element;
  s.maxCount = maxCount;
  return s;
}
// maxBytes is stored in maxCount, which for this shape limits bytes and not elements. Keep offset
// + fieldBytes within head, since the check compares only head + tail before it reads the field.
// SizeField(44, 4, 48, ...) just meets this: the field takes bytes 44 to 47.
constexpr MessageSpec SizeField(std::uint32_t offset, std::uint32_t fieldBytes, std::uint32_t head,
                                std::uint32_t maxBytes, std::uint32_t tail) {
  MessageSpec s{0, nullptr, PayloadShape::SizeField};
  s.fieldOffset = offset;
  s.fieldBytes = fieldBytes;
  s.head = head;
  s.maxCount = maxBytes;
  s.tail = tail;
  return s;
}
// Multiple(8, 1000) accepts 0, 8, 16 and so on up to 8000 bytes; 12 bytes give WrongSize and 8008
// give CountTooLarge.
constexpr MessageSpec Multiple(std::uint32_t element, std::uint32_t maxCount) {
  MessageSpec s{0, nullptr, PayloadShape::Multiple};
  s.element = element;
  s.maxCount = maxCount;
  return s;
}
constexpr MessageSpec Any() { return {0, nullptr, PayloadShape::Any}; }
}  // namespace shape

// Sizes the list refers to.
inline constexpr std::uint32_t kMaxFileTransferBytes = 80000;    // panel images and sounds
// With the 4-byte head in front, the largest payload is 16354 bytes, or 16374 as a framed message.
// A receive buffer smaller than that makes ReadFrame answer BadLength.
inline constexpr std::uint32_t kMaxUpdateBlockBytes = 16350;      // software-update blocks
inline constexpr std::uint32_t kMaxDebugFilterWords = 256;
// At 86 bytes a record, a full list takes 86086 bytes in one message.
inline constexpr std::uint32_t kMaxCredentialRecords = 1001;      // every client and the master administrator
inline constexpr std::uint32_t kMaxSystemListRecords = 96;
// A full assignment message takes 28 + 1100 x 10 = 11028 payload bytes.
inline constexpr std::uint32_t kMaxSelectorEntries = 1100;
inline constexpr std::uint32_t kMaxVolumeGainEntries = 20;
inline constexpr std::uint32_t kMaxPartyLineMembers = 1000;
// One bit per client: 1000 / 8 = 125, with no spare bits. Raising the number of clients changes
// this size and therefore what peers accept.
inline constexpr std::uint32_t kClientBitSetBytes = 125;          // 1,000 clients
// CLIENT_CONNECTION_STATE_CHANGE accepts this size as well as the 125-byte one, so its receiver
// has to tell the two sets apart by payload length.
inline constexpr std::uint32_t kLegacyClientBitSetBytes = 25;     // 200 clients
inline constexpr std::uint32_t kLabelBitSetBytes = 2500;          // 20,000 labels
// 300 bits need 37.5 bytes, rounded up to 38, which leaves four bits of the last byte unused.
inline constexpr std::uint32_t kLegacyRestoreBitSetBytes = 38;    // 300 bits: 200 clients, 50 party lines, 50 groups
inline constexpr std::uint32_t kLastConnectTimeRecordBytes = 8;
inline constexpr std::uint32_t kMaxClientEntries = 1000;         // one record per client
// The two log responses accept 10 bytes more than this, 5000 in all.
inline constexpr std::uint32_t kMaxLogChunkBytes = 4990;          // log text per administration chunk
// At 42 bytes a name plus the 2-byte count, a full list response is 2102 bytes.
inline constexpr std::uint32_t kMaxAdminFileListNames = 50;       // what the console's list buffer holds
inline constexpr std::uint32_t kMaxGraphicsUploadBytes = 80000;
// With its 48-byte head this gives 480048 bytes, the largest payload among the entries that have a
// limit. A receive buffer meant for every such message must also hold the 20 bytes of frame
// overhead.
inline constexpr std::uint32_t kMaxSoundUploadBytes = 480000;

// X(NAME, id, shape): every control message. Failover 7001-7009 and tally
// 8000-8004 belong to their own links' lists.
#define ORUN_CONTROL_MESSAGES(X)                                                                         \
  X(APPLICATION_ID, 0, shape::Fixed(8))                                                                  \
  X(APPLICATION_COMPATIBILITY_REQUEST, 1, shape::Fixed(8))                                               \
  X(APPLICATION_COMPATIBILITY_RESPONSE, 2, shape::Either(2, 12))                                         \
  X(APPLICATION_INFO_REQUEST, 3, shape::Fixed(4))                                                        \
  X(APPLICATION_INFO_RESPONSE, 4, shape::Fixed(12))                                                      \
  X(APPLICATION_COMPONENT_INFO_REQUEST, 5, shape::Fixed(8))                                              \
  X(APPLICATION_COMPONENT_INFO_RESPONSE, 6, shape::Fixed(212))                                           \
  X(APPLICATION_COMPONENT_DATA_REQUEST, 7, shape::Fixed(8))                                              \
  X(APPLICATION_COMPONENT_DATA_RESPONSE, 8, shape::SizeField(2, 2, 4, kMaxUpdateBlockBytes, 0))          \
  X(CLIENT_LOGIN_REQUEST, 1000, shape::Fixed(108))                                                       \
  X(CLIENT_LOGIN_ACCEPTED, 1001, shape::Fixed(104))                                                      \
  X(CLIENT_LOGIN_COMPLETE, 1002, shape::Empty())                                                         \
  X(CLIENT_DEBUG_FILTER, 1003, shape::CountInParameter(4, kMaxDebugFilterWords))                         \
  X(CLIENT_STATUS_REPORT, 1004, shape::Either(16, 18, 20, 24, 40, 48))                                   \
  X(CLIENT_STATUS_RESPONSE, 1005, shape::Fixed(16))                                                      \
  X(CLIENT_LOGIN_REJECTED, 1007, shape::Fixed(1))                                                        \
  X(DISABLE_REQUEST, 1008, shape::Fixed(4))                                                              \
  X(RELEASE_REMOTE_TALK_REQUEST, 1009, shape::Fixed(6))                                                  \
  X(CLIENT_VOICE_ACTIVITY_STATE_CHANGE, 1010, shape::Fixed(1))                                           \
  X(LABEL_VOICE_ACTIVITY_INDICATION, 1011, shape::Fixed(4))                                              \
  X(DIAL_SEQUENCE_REQUEST, 1012, shape::Fixed(102))                                                      \
  X(DEVICE_STATUS_INDICATION, 1013, shape::Fixed(4))                                                     \
  X(CALLER_ID_INDICATION, 1014, shape::Fixed(52))                                                        \
  X(CALLER_ID_CLEAR, 1015, shape::Empty())                                                               \
  X(LOGIC_INPUT_STATE_CHANGE, 1018, shape::Fixed(2))                                                     \
  X(SELECTOR_STATUS_INDICATION, 1019, shape::Fixed(12))                                                  \
  X(DISCONNECT_REQUEST, 1020, shape::Empty())                                                            \
  X(CLIENT_AUDIO_SETTINGS, 1100, shape::Fixed(50))                                                       \
  X(CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 2001, shape::CountField(24, 28, 10, kMaxSelectorEntries))   \
  X(CONFIGURATION_DATA_FIXED_GROUP_MEMBERSHIP, 2003, shape::UpTo(kClientBitSetBytes))                    \
  X(CONFIGURATION_DATA_CLIENT_OPTIONS, 2004, shape::Either(100, 250, 550))                               \
  X(CONFIGURATION_DATA_SYSTEM_OPTIONS, 2005, shape::Either(50, 200, 400))                                \
  X(CONFIGURATION_DATA_AUDIO_SETTINGS, 2006, shape::Fixed(50))                                           \
  X(CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 2008, shape::CountInParameter(86, kMaxCredentialRecords)) \
  X(CONFIGURATION_DATA_CLIENT_CREDENTIALS, 2009, shape::Fixed(86))                                       \
  X(CONFIGURATION_DATA_LABEL_LIST_UPDATE, 2010, shape::Either(0, 300))                                   \
  X(CONFIGURATION_DATA_SYSTEM_LIST, 2011, shape::CountInParameter(100, kMaxSystemListRecords))           \
  X(CONFIGURATION_DATA_DEFAULT_SELECTOR_ASSIGNMENTS, 2012,                                               \
    shape::CountField(24, 28, 10, kMaxSelectorEntries))                                                  \
  X(CONFIGURATION_DATA_DEFAULT_CLIENT_OPTIONS, 2013, shape::Either(100, 250, 550))                       \
  X(CONFIGURATION_DATA_DEFAULT_AUDIO_SETTINGS, 2014, shape::Fixed(50))                                   \
  X(CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST, 2016, shape::Fixed(8))                               \
  X(CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 2017, shape::Empty())                                        \
  X(CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 2018, shape::Fixed(200))                                 \
  X(CONFIGURATION_DATA_CLIENT_STATISTICS, 2019, shape::Multiple(kLastConnectTimeRecordBytes, 1000))      \
  X(CONFIGURATION_SELECTOR_VOLUME_GAIN_SETTINGS, 2020, shape::CountField(0, 2, 4, kMaxVolumeGainEntries)) \
  X(CLIENT_CONNECTION_STATE_CHANGE, 3000, shape::Either(kLegacyClientBitSetBytes, kClientBitSetBytes))   \
  X(CLIENT_DISABLE_STATE_CHANGE, 3001, shape::Fixed(kLegacyClientBitSetBytes))                           \
  X(CLIENT_RESTORE_TALK_STATE, 3002, shape::Either(kLegacyRestoreBitSetBytes, kLabelBitSetBytes))        \
  X(CLIENT_RESTORE_LISTEN_STATE, 3003, shape::Either(kLegacyRestoreBitSetBytes, kLabelBitSetBytes))      \
  X(SYSTEM_CONNECTION_STATE_CHANGE, 3004, shape::UpTo(kClientBitSetBytes))                               \
  X(CLIENT_RESTORE_TALK_SELECTOR, 3005, shape::Fixed(2))                                                 \
  X(CLIENT_RESTORE_LISTEN_SELECTOR, 3006, shape::Fixed(2))                                               \
  X(DESKSET_CALL_NOTIFICATION_ON, 4000, shape::Fixed(2))                                                 \
  X(DESKSET_CALL_NOTIFICATION_OFF, 4001, shape::Fixed(2))                                                \
  X(DESKSET_TALK_ON, 5000, shape::Either(4, 2))                                                          \
  X(DESKSET_TALK_OFF, 5001, shape::Either(4, 2))                                                         \
  X(DESKSET_LISTEN_ON, 5002, shape::Either(4, 2))                                                        \
  X(DESKSET_LISTEN_OFF, 5003, shape::Either(4, 2))                                                       \
  X(CLIENT_USER_INTERFACE_FILE_REQUEST, 5004, shape::Fixed(42))                                          \
  X(CLIENT_USER_INTERFACE_FILE_RESPONSE, 5005, shape::SizeField(44, 4, 48, kMaxFileTransferBytes, 0))    \
  X(DESKSET_SELECTOR_VOLUME_GAIN, 5006, shape::Fixed(4))                                                 \
  X(DESKSET_SOUND_RESOURCE_REQUEST, 5007, shape::Empty())                                                \
  X(DESKSET_SOUND_RESOURCE_RESPONSE, 5008, shape::SizeField(104, 4, 110, kMaxFileTransferBytes, 2))      \
  X(CLIENT_LOW_BATTERY_ALERT, 5009, shape::Empty())                                                      \
  X(ADMIN_LOGIN_REQUEST, 6000, shape::Fixed(108))                                                        \
  X(ADMIN_LOGIN_ACCEPTED, 6001, shape::Fixed(20))                                                        \
  X(ADMIN_LOGIN_COMPLETE, 6002, shape::Empty())                                                          \
  X(CLIENT_LOGIN_RESPONSE, 6003, shape::Fixed(1))                                                        \
  X(ADMIN_SYSTEM_STATUS_REQUEST, 6004, shape::Empty())                                                   \
  X(ADMIN_SYSTEM_STATUS_RESPONSE, 6005, shape::Fixed(48))                                                \
  X(ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, 6006, shape::Empty())                                           \
  X(ADMIN_CLIENT_OPTIONS_REQUEST, 6009, shape::Empty())                                                  \
  X(ADMIN_CLIENT_INFO_UPDATE, 6012, shape::Fixed(300))                                                   \
  X(ADMIN_LABEL_INFO_DELETE, 6014, shape::Empty())                                                       \
  X(ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST, 6015, shape::Empty())                                     \
  X(ADMIN_ACTIVITY_LOG_REQUEST, 6018, shape::Fixed(2))                                                   \
  X(ADMIN_ACTIVITY_LOG_RESPONSE, 6019, shape::UpTo(kMaxLogChunkBytes + 10))                              \
  X(ADMIN_DEBUG_LOG_REQUEST, 6020, shape::Fixed(2))                                                      \
  X(ADMIN_DEBUG_LOG_RESPONSE, 6021, shape::UpTo(kMaxLogChunkBytes + 10))                                 \
  X(ADMIN_SYSTEM_RESTART_REQUEST, 6022, shape::UpTo(1))                                                  \
  X(ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, 6023, shape::Empty())                                           \
  X(ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 6024, shape::CountField(2, 4, 10, kMaxPartyLineMembers))       \
  X(ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, 6025, shape::CountField(2, 4, 10, kMaxPartyLineMembers))         \
  X(ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST, 6026, shape::Empty())                                          \
  X(ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE, 6027, shape::Fixed(kClientBitSetBytes))                       \
  X(ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE, 6028, shape::UpTo(kClientBitSetBytes))                          \
  X(ADMIN_CLIENT_STATISTICS_RESET, 6031, shape::Fixed(2))                                                \
  X(ADMIN_CLIENT_STATISTICS_REQUEST, 6032, shape::UpTo(2))                                               \
  X(ADMIN_CLIENT_STATISTICS_RESPONSE, 6033, shape::CountField(0, 12, 80, kMaxClientEntries))          \
  X(ADMIN_CLIENT_CREDENTIALS_UPDATE, 6034, shape::Fixed(86))                                             \
  X(ADMIN_SIP_REGISTRATIONS_REQUEST, 6035, shape::UpTo(2))                                               \
  X(ADMIN_SIP_REGISTRATIONS_RESPONSE, 6036, shape::CountField(0, 4, 188, kMaxClientEntries))          \
  X(ADMIN_FORCE_FAILOVER, 6040, shape::UpTo(1))                                                          \
  X(ADMIN_DEBUG_FILTER_REQUEST, 6043, shape::UpTo(2))                                                    \
  X(ADMIN_GET_DEBUG_FILTER_RESPONSE, 6044, shape::CountInParameter(4, kMaxDebugFilterWords))             \
  X(ADMIN_DEBUG_FILTER_UPDATE, 6045, shape::CountInParameter(4, kMaxDebugFilterWords))                   \
  X(ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST, 6048, shape::Empty())                                        \
  X(ADMIN_BLOCKED_LISTEN_RESPONSE, 6049, shape::Fixed(kClientBitSetBytes))                               \
  X(ADMIN_BLOCKED_LISTEN_UPDATE, 6050, shape::UpTo(kClientBitSetBytes))                                  \
  X(ADMIN_FORCED_LISTEN_REQUEST, 6051, shape::Empty())                                                   \
  X(ADMIN_FORCED_LISTEN_RESPONSE, 6052, shape::Fixed(kClientBitSetBytes))                                \
  X(ADMIN_FORCED_LISTEN_UPDATE, 6053, shape::UpTo(kClientBitSetBytes))                                   \
  X(ADMIN_GRAPHICS_FILE_LIST_REQUEST, 6054, shape::Any())                                                \
  X(ADMIN_GRAPHICS_FILE_LIST_RESPONSE, 6055, shape::CountField(0, 2, 42, kMaxAdminFileListNames))        \
  X(ADMIN_GRAPHICS_FILE_UPLOAD, 6056, shape::SizeField(44, 4, 48, kMaxGraphicsUploadBytes, 0))           \
  X(ADMIN_SOUND_FILE_LIST_REQUEST, 6057, shape::Any())                                                   \
  X(ADMIN_SOUND_FILE_LIST_RESPONSE, 6058, shape::CountField(0, 2, 42, kMaxAdminFileListNames))           \
  X(ADMIN_SOUND_FILE_UPLOAD, 6059, shape::SizeField(44, 4, 48, kMaxSoundUploadBytes, 0))                 \
  X(KEEP_ALIVE, 0xFFFF, shape::Empty())

// The enumerator values are the ids sent on the wire, so changing a number breaks the exchange
// with existing peers, while moving a line within the list does not. The shape argument is dropped
// in this expansion.
enum class MessageId : std::uint16_t {
#define ORUN_MESSAGE_ENUM(name, id, spec) name = id,
  ORUN_CONTROL_MESSAGES(ORUN_MESSAGE_ENUM)
#undef ORUN_MESSAGE_ENUM
};

// The enumeration is scoped and does not convert to an integer by itself, so ids pass through here
// where a plain number is needed.
constexpr std::uint16_t Id(MessageId id) { return static_cast<std::uint16_t>(id); }

namespace detail {
// Works on its own copy of the spec and replaces the placeholder id and name that the builders
// leave.
constexpr MessageSpec Named(std::uint16_t id, const char* name, MessageSpec spec) {
  spec.id = id;
  spec.name = name;
  return spec;
}
}  // namespace detail

// Rows keep the order of the list, and lookups scan them from the top. The table has static
// storage, so pointers and references to its rows stay valid for the whole run.
inline constexpr MessageSpec kMessageCatalogue[] = {
#define ORUN_MESSAGE_SPEC(name, id, spec) detail::Named(id, #name, spec),
    ORUN_CONTROL_MESSAGES(ORUN_MESSAGE_SPEC)
#undef ORUN_MESSAGE_SPEC
};

// Never called: a repeated id is a duplicate case label, a compile error.
constexpr bool MessageIdsAreUnique(std::uint16_t id) {
  // The labels all share one return, so for a given id the function would also tell whether it is
  // listed.
  switch (id) {
#define ORUN_MESSAGE_CASE(name, value, spec) case value:
    ORUN_CONTROL_MESSAGES(ORUN_MESSAGE_CASE)
#undef ORUN_MESSAGE_CASE
    return true;
    default: return false;
  }
}

// The entry of id; null for ids not in the list.
const MessageSpec* FindMessageSpec(std::uint16_t id);
// Being constexpr, this lets a row's sizes be used in compile-time checks; a call at run time
// costs a linear scan of the table.
constexpr const MessageSpec& SpecOf(MessageId id) {
  for (const MessageSpec& spec : kMessageCatalogue)
    if (spec.id == Id(id)) return spec;
  // A number merely cast to MessageId without being listed would end up here and get the
  // APPLICATION_ID row. Look up ids taken from the wire with FindMessageSpec, which answers null
  // for them.
  return kMessageCatalogue[0];  // unreachable: every MessageId is listed
}
// "APPLICATION_ID" ...; "UNKNOWN" for ids not in the list.
const char* MessageName(std::uint16_t id);

// Names the first test that failed. A payload is fit to be read only after Ok, and for the shape
// Any even Ok says nothing about its length.
enum class PayloadCheck : std::uint8_t {
  Ok,
  UnknownId,
  // Also the answer for a null payload pointer with a non-zero byte count, whatever the shape.
  WrongSize,      // not a size the message can have
  // For Multiple there is no such field; the count is the one worked out from the payload size.
  CountTooLarge,  // a count or size field beyond what the message may carry
  // With head 2 and element 42, a count of 3 needs 128 bytes, so a payload of 100 gives this
  // result.
  CountMismatch,  // the count or size field disagrees with the bytes received
};

// Checks a received payload against its message's shape.
[[nodiscard]] PayloadCheck CheckMessagePayload(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                               std::size_t bytes);
// The same against a given entry (links with message lists of their own).
[[nodiscard]] PayloadCheck CheckPayloadShape(const MessageSpec& spec, std::uint16_t parameter,
                                             const std::uint8_t* payload, std::size_t bytes);
// Returns string literals, which the caller must not free; a value outside the enumeration gets a
// general text instead of null.
const char* PayloadCheckText(PayloadCheck check);

}  // namespace orun
