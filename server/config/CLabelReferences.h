#pragma once
// Label references: the text that names a label in SystemConfiguration.txt
// (its section name, and wherever another line points to it), in the JSON
// view and in the web interface.
//
//   local client             its login name, else "_client.%d_"
//   local party line/group   "_pl.%d_", "_group.%d_"
//   local route/relay        "_route.%d_", "_relay.%d_"
//   other systems of ours    "_v.%d.client.%d_", "_v.%d.pl.%d_", "_v.%d.group.%d_",
//                            "_v.%d.route.%d_", "_v.%d.relay.%d_"
//   RTS resource             "_t.%d.%s.%d_" (system, resource word, number)
//   Delec key                "_d.%d.ch.%d.key.%d_"
//   anything else            "_invalid.%d_" with the label id
//
// A login name stands for its client only when the reader will find it
// again: not empty, no reserved section name ("EOF" included), not shaped
// like a generated reference ("_..._") or an external-system name ("~..."),
// none of the characters the line syntax gives a meaning ([ ] , " and
// control characters), no blank at either end, and not already taken by a
// client with a lower index. Any other client is named "_client.%d_".
//
// Threads: a snapshot of the login names taken by Refresh(); use it on the
// thread that writes the configuration.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CConfigurationData;

struct LabelReference {
  static constexpr std::size_t kCapacity = 32;
  char16_t text[kCapacity] = {};
  std::uint8_t length = 0;
  std::u16string_view View() const { return {text, length}; }
  std::string Utf8() const;
};

class CLabelReferences {
 public:
  explicit CLabelReferences(const CConfigurationData& config);
  ~CLabelReferences();
  CLabelReferences(const CLabelReferences&) = delete;
  CLabelReferences& operator=(const CLabelReferences&) = delete;

  // Takes a new snapshot of the login names.
  void Refresh();
  // The reference of a label id, or of a local client's index (below 10000).
  LabelReference Of(int label) const;
  // True when a login name can serve as a section name (see above; the
  // uniqueness among clients is checked by Refresh).
  static bool IsUsableSectionName(std::u16string_view name);

 private:
  LabelReference ClientReference(int client) const;

  const CConfigurationData& m_config;
  // Per client: the login name as its reference, length 0 when not usable.
  std::unique_ptr<LabelReference[]> m_loginReferences;
};

}  // namespace orun
