#pragma once
// The commands that act on one selector's label (the context selector, the
// one under the context menu or last touched), and the dial that the dial
// pad hands back: each becomes one request on the session.
//
//   32891, 32906 / 32892, 32907  5006 {label, +1 / -1}
//   32909                        5006 {0xFFFF, -1}: every selector's gain back to 0
//   32898                        1008 {label, 1 disable / 0 enable the login}
//   32894                        1009 {label's client index, own label, reason 1, 0}
//   32910                        1020, parameter the label
//   dial                         1012 {label, 49 UTF-16 digits and a zero}, key parts 3 on
//
// Threads: the user-interface thread; the tables are read through their own lock.
#include <cstdint>
#include <string_view>

#include "deskset/ISelectorCommandHost.h"
#include "deskset/SelectorMenuRules.h"

namespace orun {

class CClientConfigurationData;

class CSelectorCommands {
 public:
  static constexpr std::uint16_t kAllLabels = 0xFFFF;
  static constexpr std::uint8_t kReleaseReason = 1;
  static constexpr std::uint32_t kDialLatchBits = 3;  // a one-part key its part, a split key both

  CSelectorCommands(const CClientConfigurationData& tables, ISelectorCommandHost& host)
      : m_tables(tables), m_host(host) {}

  // One of the commands above (panel::Command) on selector (-1: none). False for any other
  // command; true when it was one of them, whether or not it had a request
  // to send (a selector without a label, a label that is not a client's).
  bool OnCommand(int command, int selector);
  // 5006 for selector's label with step (+1 or -1): the menu and keys above,
  // and the numeric pad's plus and minus over a hovered selector.
  bool StepSelectorVolume(int selector, std::int16_t step);
  // The dial pad's command: with digits, 1012 for the selector's label and
  // its key's parts turned on. True when the request was queued.
  bool Dial(int selector, std::string_view digits);
  // The context menu's entries for selector; keyDisabled: its key is inactive.
  SelectorMenuEntries MenuFor(int selector, bool keyDisabled) const;

 private:
  // The selector's label id, or -1.
  int LabelOf(int selector) const;
  bool IsAdministrator() const;
  bool SendClientLogin(int selector);
  bool SendReleaseRemoteTalk(int selector);
  bool SendDisconnect(int selector);

  const CClientConfigurationData& m_tables;
  ISelectorCommandHost& m_host;
};

}  // namespace orun
