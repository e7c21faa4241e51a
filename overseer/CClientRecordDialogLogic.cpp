/*
 * Runs the life of a per-client dialog: Open lets the subclass prepare, then AskNext sends one
 * request at a time, and each reply's callback calls AskNext again until the keys run out and Load
 * fills the controls. A subclass queues its keys with AskRecords during Prepare, because the first
 * request goes out right after it. A request that fails, a null reply or a lost login ends in
 * Close.
 */
#include "overseer/CClientRecordDialogLogic.h"

#include "client/LabelTypeNames.h"
#include "common/log/Trace.h"
#include "overseer/CConsoleStore.h"

namespace orun {

CClientRecordDialogLogic::CClientRecordDialogLogic(IClientRecordView& view, CConsoleStore& store,
                                                   IConsoleRequestLink& link, int client)
    : m_view(view), m_store(store), m_link(link), m_client(client) {}

// The reply callbacks capture this, so they must not outlive the object.
CClientRecordDialogLogic::~CClientRecordDialogLogic() { m_link.CancelRequests(this); }

std::string CClientRecordDialogLogic::SelectedClientText(const CConsoleStore& store, int client) {
  const int type = store.ClientTypeOf(client);
  const std::string typeName = type < 0 ? std::string(kInvalidLabelTypeText) : GetClientTypeName(type, false);
  return typeName + " / " + store.GetLabelText(client, 0, true) + " / " + store.GetDescription(client);
}

void CClientRecordDialogLogic::Open() {
  m_view.SetText(kSelectedClient, SelectedClientText(m_store, m_client));
  Prepare();
  AskNext();
}

void CClientRecordDialogLogic::OnLinkTimer() {
  if (!m_closed && !m_link.IsLoggedIn()) Close(false);
}

void CClientRecordDialogLogic::AskRecords(MessageId request, MessageId reply,
                                          std::initializer_list<std::uint16_t> keys) {
  m_request = request;
  m_reply = reply;
  m_keys.assign(keys);
  m_next = 0;
}

void CClientRecordDialogLogic::AskNext() {
  if (m_closed) return;
  if (m_next == m_keys.size()) {
    m_loaded = true;
    Load();
    return;
  }
  // The index moves on before the request, so the callback continues with the following key.
  const std::uint16_t key = m_keys[m_next++];
  const bool asked = m_link.Request(this, m_request, key, nullptr, 0, m_reply, key, [this](const ConsoleMessage* reply) {
    if (reply == nullptr) {
      // No record within the router's time, or the link ended: nothing to edit.
      TraceWarning(0, "%s: no answer for client %d ... Dialog closed", MessageName(Id(m_request)), m_client);
      Close(false);
      return;
    }
    AskNext();
  });
  if (!asked) Close(false);
}

void CClientRecordDialogLogic::Close(bool ok) {
  if (m_closed) return;
  // Set before the calls below, so that a nested Close returns at once and EndDialog runs a single
  // time.
  m_closed = true;
  m_link.CancelRequests(this);
  m_view.EndDialog(ok);
}

}  // namespace orun
