#pragma once
// The list sections of files of version 4 and older: "[ClientList]",
// "[PartyLines]" and "[Groups]". Each line makes the label it names a
// client, party line or fixed group of this system with the next number of
// its kind; the label sections of the file then fill in the rest.
//
//   [ClientList]   reference "login" "password" "selector name" "listen-only name" TYPE_WORD
//   [PartyLines]   reference "selector name"
//   [Groups]       reference "selector name"
//
// A reference that no label section has made yet gets a new label, so the
// lists may stand before or after the label sections.
//
// Threads: the thread that reads the configuration file.
#include <string_view>

#include "server/config/CConfigurationLines.h"

namespace orun {

class CConfigurationData;
class CLabelSectionReader;

class CLegacyListReader {
 public:
  CLegacyListReader(CConfigurationData& config, CLabelSectionReader& labels) : m_config(config), m_labels(labels) {}

  // kind: kKindClient, kKindPartyLine or kKindFixedGroup; reads up to the next header.
  void ReadList(CConfigurationLines& lines, int kind);

 private:
  void ReadClientLine(std::u16string_view line, int lineNumber);
  void ReadGroupLine(std::u16string_view line, int kind, int lineNumber);
  // A label for reference as the next number of kind; -1 when none is left.
  std::int16_t PlaceNext(std::u16string_view reference, int kind, int lineNumber);

  CConfigurationData& m_config;
  CLabelSectionReader& m_labels;
  int m_next[3] = {};  // next number of clients, party lines, fixed groups
};

}  // namespace orun
