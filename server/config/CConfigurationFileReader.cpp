/*
 * Walks the configuration text section by section and hands each one to the reader for its kind,
 * which fills the configuration. The first read sweeps the text twice: the first sweep reads the
 * system sections, learns the labels and notes where lists and defaults stand; those are read
 * next, and the second sweep reads the labels in full. Later reads make a single sweep and rely on
 * the label references already held. The version found on the way steers how the sections after it
 * are read.
 */
#include "server/config/CConfigurationFileReader.h"

#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelReferenceTable.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigurationLineage.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

bool Is(std::u16string_view name, const char* a, const char* b = nullptr) {
  return EqualsAscii(name, a) || (b && EqualsAscii(name, b));
}

// The last version files of this layout family may carry.
constexpr int kLastListVersion = 4;    // [ClientList], [PartyLines], [Groups]
// A [System] header in a file of version 4 or later fails the test against this limit and is then
// treated as a label name.
constexpr int kLastSystemVersion = 3;  // [System]

}  // namespace

CConfigurationFileReader::CConfigurationFileReader(CConfigurationData& config, CLabelReferenceTable& references,
                                                   const ConfigurationFolders& folders)
    : m_config(config),
      m_system(config, folders.graphics),
      m_labels(config, references, folders.sounds),
      m_lists(config, m_labels),
      m_references(references) {}

// Scans without touching the configuration, so a caller can refuse a file beforehand. The highest
// version wins: information sections with 3 and 5 give 5. Headers after the end-of-file section
// are not looked at.
int CConfigurationFileReader::FindFileVersion(std::u16string_view text) {
  CConfigurationLines lines(text);
  std::u16string_view line;
  int highest = 0;
  while (lines.NextHeader(line)) {
    const std::u16string_view name = SectionHeaderName(line);
    if (Is(name, cfgkey::kEndOfFile)) break;
    if (!Is(name, cfgkey::kFileInformation, cfgkey::kFileInfoOld)) continue;
    int version = 0;
    CSystemSectionsReader::ReadFileInformation(lines, version);
    if (version > highest) highest = version;
  }
  return highest;
}

int CConfigurationFileReader::Apply(std::u16string_view text, bool firstRead) {
  m_history = {};
  const int version = Read(text, firstRead);
  // Has to follow Read, which fills m_history and the records; for a file without a lineage, the
  // record count passed on already includes the labels just read.
  m_config.SetLineage(m_history.hasLineage ? m_history.lineage
                                           : LineageOfUnmarkedFile(m_history.lastChangeMs,
                                                                   m_config.RecordCount() > 0, text));
  return version;
}

int CConfigurationFileReader::Read(std::u16string_view text, bool firstRead) {
  m_version = 0;
  m_defaults.clear();
  m_listSections.clear();
  m_haveLabelStart = false;
  m_metNames.clear();
  CConfigurationLines lines(text);
  if (!firstRead) {
    Sweep(lines, Pass::Only);
    return m_version;
  }
  Sweep(lines, Pass::First);
  std::u16string_view header;
  for (const ListSection& list : m_listSections) {
    lines.Seek(list.mark);
    // The mark stands at the header itself, so NextHeader steps over it and leaves the list reader
    // at the first line of the section.
    if (lines.NextHeader(header)) m_lists.ReadList(lines, list.kind);
  }
  // The second sweep meets the same label names again; without this clear it would take each of
  // them for a duplicate and skip it.
  m_metNames.clear();
  for (const CConfigurationLines::Mark mark : m_defaults) {
    lines.Seek(mark);
    if (lines.NextHeader(header)) m_labels.ReadDefaults(lines, m_version);
  }
  if (m_haveLabelStart) {
    // Starts at the first section taken for a label, since nothing ahead of it names one. A text
    // without such a section needs no second sweep.
    lines.Seek(m_labelStart);
    Sweep(lines, Pass::Second);
  }
  return m_version;
}

void CConfigurationFileReader::Sweep(CConfigurationLines& lines, Pass pass) {
  std::u16string_view line;
  while (lines.NextHeader(line)) {
    // A false result means the end-of-file section was met; whatever follows it is ignored.
    if (!ReadSection(lines, SectionHeaderName(line), lines.LastLineStart(), pass)) break;
  }
}

// Chooses the reader by section name. Fixed names are tested first and whatever is left over
// counts as a label, so a label section named like a fixed one is not reached as a label.
bool CConfigurationFileReader::ReadSection(CConfigurationLines& lines, std::u16string_view name,
                                           CConfigurationLines::Mark header, Pass pass) {
  // The second pass reads only what names labels; the rest was read in the first.
  const bool second = pass == Pass::Second;
  if (Is(name, cfgkey::kEndOfFile)) return false;
  if (Is(name, cfgkey::kFileInformation, cfgkey::kFileInfoOld)) {
    if (!second) {
      // Sets m_version for the sections that follow; sections placed ahead of this one are read
      // with version 0.
      CSystemSectionsReader::ReadFileInformation(lines, m_version, &m_history);
      m_config.SetLastChangeMs(m_history.lastChangeMs);
    }
  } else if (Is(name, cfgkey::kSystemSettings, cfgkey::kSystemSettingsOld)) {
    if (!second) m_system.ReadSystemSettings(lines, m_version);
  } else if (Is(name, cfgkey::kUserInterfaceSettings)) {
    if (!second) m_system.ReadUserInterfaceSettings(lines);
  } else if (Is(name, cfgkey::kSystemOld) && m_version <= kLastSystemVersion) {
    // Old files keep the system settings and the client defaults in one section.
    if (second) return true;
    // The same keys are read twice, once as system settings and once as client defaults, so their
    // start is kept to go back to. In the first pass only the header is noted, and Read takes the
    // defaults after the lists.
    const CConfigurationLines::Mark keys = lines.Position();
    m_system.ReadSystemSettings(lines, m_version);
    if (pass == Pass::First) {
      m_defaults.push_back(header);
    } else {
      lines.Seek(keys);
      m_labels.ReadDefaults(lines, m_version);
    }
  } else if (Is(name, cfgkey::kClientListOld, cfgkey::kPartyLinesOld) || Is(name, cfgkey::kGroupsOld)) {
    if (m_version > kLastListVersion) {
      TracePrint("***WARNING*** Configuration file line %d: [%s] belongs to files of version %d or older; skipped",
                 lines.LineNumber(), Utf16ToUtf8(name).c_str(), kLastListVersion);
    } else if (pass == Pass::First) {
      const int kind = Is(name, cfgkey::kClientListOld) ? kKindClient
                       : Is(name, cfgkey::kPartyLinesOld) ? kKindPartyLine
                                                          : kKindFixedGroup;
      m_listSections.push_back({header, kind});
    }
  } else if (Is(name, cfgkey::kClientDefaults, cfgkey::kClientDefaultsOld)) {
    if (pass == Pass::First) m_defaults.push_back(header);
    else if (pass == Pass::Only) m_labels.ReadDefaults(lines, m_version);
  } else if (!name.empty() && name.front() == cfgkey::kExternalSystemMark) {
    // The condition above checks for an empty name first, because front() on an empty view is
    // undefined.
    if (!second) m_system.ReadExternalSystem(lines);
  } else {
    ReadLabelSection(lines, name, header, pass);
  }
  return true;
}

void CConfigurationFileReader::ReadLabelSection(CConfigurationLines& lines, std::u16string_view name,
                                                CConfigurationLines::Mark header, Pass pass) {
  if (pass == Pass::First && !m_haveLabelStart) {
    m_labelStart = header;
    m_haveLabelStart = true;
  }
  // The first section of a name wins: of [A], [B], [A] the last is skipped in each pass. The
  // second pass stays silent because the first has already reported it.
  if (!m_metNames.insert(name).second) {
    if (pass != Pass::Second) {
      TracePrint("***WARNING*** Configuration file line %d: a second section [%s] is skipped; the first one is used",
                 header.lineNumber, Utf16ToUtf8(name).c_str());
    }
    return;
  }
  if (pass == Pass::First) {
    (void)m_labels.ReadFirstPass(lines, name);
    return;
  }
  // Finds the label by the references learnt in a first pass. In a later read, a name the table
  // does not hold is reported and skipped, not added.
  const std::int16_t labelId = m_references.Find(name);
  if (labelId == kNoLabel) {
    TracePrint("***WARNING*** Configuration file line %d: [%s] is no known section and names no label; skipped",
               header.lineNumber, Utf16ToUtf8(name).c_str());
    return;
  }
  m_labels.ReadLabel(lines, name, labelId, m_version);
}

}  // namespace orun
