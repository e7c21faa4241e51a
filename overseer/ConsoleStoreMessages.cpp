/*
 * Routes one server message to the store setter that matches its id and reports whether the store
 * took it. The parameter goes along as the setter's index argument where it has one; payload and
 * length are passed on unchecked, so judging them is left to the setters.
 */
#include "overseer/ConsoleStoreMessages.h"

#include "common/net/MessageCatalogue.h"
#include "overseer/CConsoleStore.h"

namespace orun {

StoreMessageResult ApplyStoreMessage(CConsoleStore& store, std::uint16_t id, std::uint16_t parameter,
                                     const std::uint8_t* payload, std::size_t length) {
  const int p = parameter;
  bool stored = false;
  switch (static_cast<MessageId>(id)) {
    case MessageId::ADMIN_LOGIN_ACCEPTED:
      // This returns at once because Initialize reports no result to test; configuration messages
      // that arrive after it then fill the fresh store.
      store.Initialize();
      return StoreMessageResult::Stored;
    case MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS: stored = store.SetSelectorBlock(p, payload, length); break;
    case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS: stored = store.SetClientOptions(p, payload, length); break;
    case MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS: stored = store.SetSystemOptions(payload, length); break;
    case MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS: stored = store.SetAudioSettings(p, payload, length); break;
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST:
      stored = store.SetCredentialsList(p, payload, length);
      break;
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS:
      stored = store.SetClientCredentials(p, payload, length);
      break;
    case MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE: stored = store.SetLabelRecord(p, payload, length); break;
    case MessageId::CONFIGURATION_DATA_SYSTEM_LIST: stored = store.SetSystemList(p, payload, length); break;
    case MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS:
      stored = store.SetUserInterfaceSettings(payload, length);
      break;
    // Kept apart from Refused, so a caller can tell a message meant for others from a store
    // message with bad values.
    default: return StoreMessageResult::NotForStore;
  }
  return stored ? StoreMessageResult::Stored : StoreMessageResult::Refused;
}

}  // namespace orun
