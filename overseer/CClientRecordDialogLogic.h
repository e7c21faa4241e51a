#pragma once
// What the per-client record dialogs (options, audio settings) share: the
// "Selected Client" text, asking the server for the default records and
// then the client's through the link's routed requests (each asked only
// after the previous reply reached the store), the "(DEFAULT)" markers, and
// closing as Cancel when the session is no longer logged in (link timer,
// every 100 ms) or a record never comes.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "overseer/IClientRecordView.h"
#include "overseer/IConsoleRequestLink.h"

namespace orun {

class CConsoleStore;

class CClientRecordDialogLogic {
 public:
  static constexpr int kSelectedClient = 1016;
  static constexpr int kLinkTimer = 10005;
  static constexpr int kLinkTimerMs = 100;
  static constexpr std::uint16_t kDefaultKey = 0xFFFF;

  CClientRecordDialogLogic(IClientRecordView& view, CConsoleStore& store, IConsoleRequestLink& link, int client);
  virtual ~CClientRecordDialogLogic();
  CClientRecordDialogLogic(const CClientRecordDialogLogic&) = delete;
  CClientRecordDialogLogic& operator=(const CClientRecordDialogLogic&) = delete;

  // The window exists: prepares its controls and asks for the records.
  void Open();
  // Timer 10005: closes as Cancel once the session is no longer logged in.
  void OnLinkTimer();
  bool IsLoaded() const { return m_loaded; }
  bool IsClosed() const { return m_closed; }
  int Client() const { return m_client; }

  // "%s / %s / %s": the client type's short name ("INVALID LABEL TYPE"
  // for a client with no label), its display text and description.
  static std::string SelectedClientText(const CConsoleStore& store, int client);

 protected:
  // Controls prepared before any record is there.
  virtual void Prepare() = 0;
  // Every asked record has reached the store.
  virtual void Load() = 0;

  // Asks `request` with each key in turn, waiting for `reply` with that key.
  void AskRecords(MessageId request, MessageId reply, std::initializer_list<std::uint16_t> keys);
  // A marker shows when its control equals the default.
  void ShowMarker(int marker, bool equalsDefault) {
    if (marker != 0) m_view.Show(marker, equalsDefault);
  }
  void Close(bool ok);

  IClientRecordView& m_view;
  CConsoleStore& m_store;
  IConsoleRequestLink& m_link;
  const int m_client;

 private:
  void AskNext();

  MessageId m_request = MessageId::ADMIN_CLIENT_OPTIONS_REQUEST;
  MessageId m_reply = MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS;
  std::vector<std::uint16_t> m_keys;
  std::size_t m_next = 0;
  bool m_loaded = false;
  bool m_closed = false;
};

}  // namespace orun
