#pragma once
// The messages a client session queues to its own client or to others, and
// the payloads it builds, by the ids and layouts of the message catalogue.
#include <array>
#include <cstdint>

#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"

namespace orun::session_message {

constexpr std::uint16_t kReleaseRemoteTalkRequest = Id(MessageId::RELEASE_REMOTE_TALK_REQUEST);
constexpr std::uint16_t kSelectorStatusIndication = Id(MessageId::SELECTOR_STATUS_INDICATION);
constexpr std::uint16_t kSelectorAssignments = Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS);
constexpr std::uint16_t kLabelListUpdate = Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE);
constexpr std::uint16_t kCallNotificationOn = Id(MessageId::DESKSET_CALL_NOTIFICATION_ON);
constexpr std::uint16_t kCallNotificationOff = Id(MessageId::DESKSET_CALL_NOTIFICATION_OFF);

// Reason of a release the server asks for on a device's behalf.
constexpr std::uint8_t kReleaseReasonServer = 3;

// 12 bytes: u16 label id, u16 unused, u32 status, u8 state, 3 unused.
std::array<std::uint8_t, 12> SelectorStatusIndication(std::int16_t labelId, std::uint32_t status, std::uint8_t state);
// 6 bytes: u16 client index, u16 label id, u8 reason, u8 unused.
std::array<std::uint8_t, 6> ReleaseRemoteTalkRequest(std::uint16_t client, std::int16_t labelId, std::uint8_t reason);
// 2 bytes: u16 label id (call notification on/off).
std::array<std::uint8_t, 2> LabelIdPayload(std::int16_t labelId);

}  // namespace orun::session_message
