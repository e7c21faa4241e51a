#pragma once
// The reader of the label sections of SystemConfiguration.txt and of the
// [ORUN_CLIENT_DEFAULTS] section; the other direction of
// CLabelSectionWriter.
//
// A label section is read in one of two modes. The first-pass mode creates
// the label (with its LABEL_ID, else the next free id), places it
// (SYSTEM_TYPE, SYSTEM_INDEX, LABEL_CATEGORY, LABEL_INDEX, LABEL_TYPE) and
// enters its reference in the reference table, so that later lines can name
// labels whose sections come further down the file. The full mode applies
// every key to a known label, its client's records and its members.
//
// A line that names a label the file does not have (a selector, a member, a
// listen, a gain) is skipped with a trace line: it never reaches a client
// table with a made-up index.
//
// Threads: the thread that reads the configuration file.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "server/config/CClientSettingsReader.h"
#include "server/config/CConfigurationLines.h"

namespace orun {

class CConfigurationData;
class CLabelReferenceTable;

class CLabelSectionReader {
 public:
  // The keys of these sections (listed in the source).
  enum class Key : int;

  CLabelSectionReader(CConfigurationData& config, CLabelReferenceTable& references, std::string soundFolder);

  // First-pass mode; returns the label made (entered under name), or -1
  // when the section holds nothing that makes a label.
  std::int16_t ReadFirstPass(CConfigurationLines& lines, std::u16string_view name);
  // Full mode into a known label (its section named name).
  void ReadLabel(CConfigurationLines& lines, std::u16string_view name, std::int16_t labelId, int version);
  // The client defaults (also the second reading of an old [System] section).
  void ReadDefaults(CConfigurationLines& lines, int version);

  // Makes a label for a line of an old [ClientList], [PartyLines] or
  // [Groups] section, or finds it when its section made it already.
  std::int16_t LabelForReference(std::u16string_view reference);
  // A local client's login name was read: warns when another client has it.
  void NoteLoginName(int client, std::u16string_view name);
  // Back to the state of a new local client: no templates, no RTS alpha
  // function, an empty selector list, the default audio settings and the
  // default options of its type.
  void ResetLocalClient(std::int16_t labelId, int client, std::uint8_t clientType);

 private:
  struct Section;
  void ApplyKey(Section& section, std::u16string_view key, const std::u16string_view* values, int count);
  // A client setting into the client's (or the defaults') records; a
  // refused value leaves them as they were, with an activity line naming
  // the section, the line and the setting.
  void ApplySetting(Section& section, std::u16string_view key, const std::u16string_view* values, int count,
                    int index);
  // At the section's end: a codec and rate that cannot be created together
  // go back to the pair the record held before the section's settings (the
  // built-in defaults' when that cannot be created either), with an
  // activity line naming the section and the settings.
  void KeepCreatableAudio(const Section& section);
  void ApplyIdentityKey(Section& section, Key key, std::u16string_view value);
  void ApplyIndexKey(Section& section, std::u16string_view value);
  // Whether the section's label holds its number in its table.
  bool IsPlaced(const Section& section) const;
  void PlaceAtFreeIndex(Section& section, const char* why);
  void DropGainsOutsideList(const Section& section);
  void ApplyLabelKey(Section& section, Key key, std::u16string_view value);
  void ApplyClientKey(Section& section, Key key, std::u16string_view value);
  void ApplySelectorKey(Section& section, Key key, std::u16string_view keyText, const std::u16string_view* values,
                        int count);
  void ApplyListenKey(Section& section, Key key, const std::u16string_view* values, int count);
  void AddSelector(Section& section, std::u16string_view key, const std::u16string_view* values, int count);
  void EndSection(Section& section);
  std::int16_t CreateLabel(std::int16_t wantedId);
  // The label a reference names; -1 (traced) when the file has none.
  std::int16_t Resolve(const Section& section, std::u16string_view reference) const;
  // The local client a reference names; -1 (traced) when it names none.
  int ResolveClient(const Section& section, std::u16string_view reference) const;
  bool IsInSelectorList(const Section& section, std::int16_t labelId) const;
  // Whether the section's client has the selectors its lines give: only a
  // panel without selector lines (nor SELECTORS_PER_ROW) takes the default
  // list; any other client without them has none.
  bool HasOwnSelectorList(const Section& section) const;

  CConfigurationData& m_config;
  CLabelReferenceTable& m_references;
  CClientSettingsReader m_settings;
  std::unordered_map<std::u16string, int> m_loginNames;  // login name -> first client with it
  // Labels whose section has no LABEL_TYPE line: a client of them starts
  // from the defaults as one with an unknown type does.
  std::unordered_set<std::int16_t> m_untyped;
};

}  // namespace orun
