#pragma once
// The ids of the messages a client session queues to its own client or to
// others; their payloads are the structs of ClientServerMessages.h.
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

}  // namespace orun::session_message
