/*
 * Turns polled replies carrying the server's registration table into rows for a view. The poll
 * object passes each reply to StoreRegistrations, which parses it through the static ReadRows and
 * hands the view a complete new set of rows. The external-only switch is read when a reply
 * arrives, and it decides whether an own address is passed on for filtering.
 */
#include "overseer/CSipRegistrationsLogic.h"

#include <algorithm>
#include <cstring>

#include "common/base/LittleEndian.h"
#include "common/records/SystemRecords.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

constexpr std::size_t kUserOffset = 0, kUserBytes = 21, kRecordOffset = 21, kRecordBytes = 51, kContactOffset = 72,
                      kContactBytes = 112, kSecondsOffset = 184;

std::string Field(const std::uint8_t* entry, std::size_t offset, std::size_t bytes) {
  const auto* text = reinterpret_cast<const char*>(entry + offset);
  return std::string(text, strnlen(text, bytes));
}

// "a.b.c.d:" at the start of the contact or after a character that cannot
// belong to a number ("@", ":", ...), so 10.0.0.1 does not hide 110.0.0.1.
bool HoldsAddress(const std::string& contact, const std::string& address) {
  // A hit rejected by its preceding character does not end the search, which resumes one character
  // later, so a later proper match in the same contact still counts.
  for (std::size_t at = contact.find(address); at != std::string::npos; at = contact.find(address, at + 1)) {
    if (at == 0) return true;
    const char before = contact[at - 1];
    if (!(before >= '0' && before <= '9') && before != '.') return true;
  }
  return false;
}

}  // namespace

CSipRegistrationsLogic::CSipRegistrationsLogic(IConsoleViewLink& link, ISipRegistrationsView& view,
                                               const tagSystemOptions& options)
    : m_link(link), m_view(view), m_options(options),
      m_poll(link, this, MessageId::ADMIN_SIP_REGISTRATIONS_REQUEST, MessageId::ADMIN_SIP_REGISTRATIONS_RESPONSE,
             [this](const ConsoleMessage& reply) { return StoreRegistrations(reply); }) {}

// The callback held by m_poll captures this, so what was asked for under this object is cancelled
// before it goes away.
CSipRegistrationsLogic::~CSipRegistrationsLogic() { m_link.Cancel(this); }

void CSipRegistrationsLogic::OnTimer(int id) {
  // Once m_ended is set, later timer ticks do nothing, so CloseView is called a single time.
  if (m_ended || m_poll.OnTimer(id)) return;
  m_ended = true;
  m_view.CloseView();
}

std::uint32_t CSipRegistrationsLogic::OwnAddress() const {
  const std::uint8_t failover = m_link.FailoverState();
  return failover == 4 || failover == 5 ? m_options.secondaryServerAddress : m_options.primaryServerAddress;
}

bool CSipRegistrationsLogic::StoreRegistrations(const ConsoleMessage& reply) {
  m_view.ShowRows(ReadRows(reply.payload.data(), reply.payload.size(), m_externalOnly ? OwnAddress() : 0));
  return false;
}

std::vector<SipRegistrationRow> CSipRegistrationsLogic::ReadRows(const std::uint8_t* payload, std::size_t bytes,
                                                                  std::uint32_t ownAddress) {
  std::vector<SipRegistrationRow> rows;
  if (bytes < kHeadBytes) return rows;
  // The count is capped by the whole entries that arrived: a count of 5 in a 380-byte payload
  // gives (380 - 4) / 188 = 2 rows.
  const std::size_t count = std::min({std::size_t{GetLe16(payload)}, (bytes - kHeadBytes) / kEntryBytes, kMaxEntries});
  std::string own;
  if (ownAddress != 0) own = Ipv4ToText(ownAddress) + ":";
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = payload + kHeadBytes + i * kEntryBytes;
    SipRegistrationRow row{Field(entry, kUserOffset, kUserBytes), Field(entry, kRecordOffset, kRecordBytes),
                           Field(entry, kContactOffset, kContactBytes), {}};
    if (!own.empty() && HoldsAddress(row.contact, own)) continue;
    std::uint32_t seconds = 0;
    std::memcpy(&seconds, entry + kSecondsOffset, sizeof seconds);
    row.expiration = std::to_string(seconds) + "s";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace orun
