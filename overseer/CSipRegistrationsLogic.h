#pragma once
// The SIP registrations view: asks for the server registrar's table about
// once a second (6035) and shows its entries in the server's order, by
// default without the registrations of the server's own user agents (a
// contact at the server's own address: the primary, or the secondary while
// it is active). Closes when the session logs out.
//
// Entry of the answer (after a u16 count and two bytes), 188 bytes: user
// name char[21], address of record char[51], contact char[112] (each 8-bit,
// read up to its NUL or its end), u32 seconds left.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "overseer/CPollCycle.h"
#include "overseer/ISipRegistrationsView.h"

namespace orun {

struct tagSystemOptions;

class CSipRegistrationsLogic {
 public:
  static constexpr std::size_t kHeadBytes = 4, kEntryBytes = 188, kMaxEntries = 1000;

  CSipRegistrationsLogic(IConsoleViewLink& link, ISipRegistrationsView& view, const tagSystemOptions& options);
  ~CSipRegistrationsLogic();
  CSipRegistrationsLogic(const CSipRegistrationsLogic&) = delete;
  CSipRegistrationsLogic& operator=(const CSipRegistrationsLogic&) = delete;

  void OnTimer(int id);
  // "Show only external SIP Registrations"; takes effect at the next refresh.
  void SetExternalOnly(bool on) { m_externalOnly = on; }
  bool StoreRegistrations(const ConsoleMessage& reply);

  // The rows of an answer; with ownAddress (network order, 0 for none) the
  // entries whose contact holds "a.b.c.d:" at a boundary are left out.
  static std::vector<SipRegistrationRow> ReadRows(const std::uint8_t* payload, std::size_t bytes,
                                                  std::uint32_t ownAddress);

 private:
  std::uint32_t OwnAddress() const;

  IConsoleViewLink& m_link;
  ISipRegistrationsView& m_view;
  const tagSystemOptions& m_options;
  CPollCycle m_poll;
  bool m_externalOnly = true;
  bool m_ended = false;
};

}  // namespace orun
