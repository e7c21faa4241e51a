#pragma once
// Applies the decoded text of SystemConfiguration.txt to the configuration,
// for every layout version from 0 (no version line) to 5.
//
// The first read of a configuration object makes two passes:
//
//   pass 1  every section in file order; label sections only create and
//           place their labels and enter their references, so that a line
//           may name a label whose section comes further down
//   then    the lists of old files ([ClientList], [PartyLines], [Groups])
//   pass 2  the client defaults, then every label section from the first
//           one on, in full
//
// The defaults are read in the second pass because their selector lines
// name labels, and they come before the label sections. A later read makes
// one pass and updates only the labels the reference table knows.
//
// Of two label sections with one name the first wins. Unknown keys, junk
// lines and unknown words are skipped; the configuration keeps its values
// for everything the file does not state.
//
// Threads: the thread that reads the configuration file.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "server/config/CConfigurationLines.h"
#include "server/config/CLabelSectionReader.h"
#include "server/config/CLegacyListReader.h"
#include "server/config/CSystemSectionsReader.h"

namespace orun {

class CConfigurationData;
class CLabelReferenceTable;

struct ConfigurationFolders {
  std::string graphics;  // picture files of the panel look
  std::string sounds;    // ring tones and answer sounds
};

class CConfigurationFileReader {
 public:
  CConfigurationFileReader(CConfigurationData& config, CLabelReferenceTable& references,
                           const ConfigurationFolders& folders);

  // The highest "FILE_VERSION" of the text's file-information sections
  // (before "[EOF]"); 0 when there is none. Read before anything is applied,
  // so a file of a later version changes nothing.
  static int FindFileVersion(std::u16string_view text);

  // Applies the text; firstRead makes the two passes. Returns the version read.
  int Apply(std::u16string_view text, bool firstRead);

 private:
  enum class Pass { First, Second, Only };
  // Apply without the lineage, which needs the whole text read.
  int Read(std::u16string_view text, bool firstRead);
  void Sweep(CConfigurationLines& lines, Pass pass);
  // One section whose header was just read; false at "[EOF]".
  bool ReadSection(CConfigurationLines& lines, std::u16string_view name, CConfigurationLines::Mark header, Pass pass);
  void ReadLabelSection(CConfigurationLines& lines, std::u16string_view name, CConfigurationLines::Mark header,
                        Pass pass);

  CConfigurationData& m_config;
  CSystemSectionsReader m_system;
  CLabelSectionReader m_labels;
  CLegacyListReader m_lists;
  CLabelReferenceTable& m_references;
  int m_version = 0;
  CSystemSectionsReader::FileHistory m_history;  // of the text being applied
  std::vector<CConfigurationLines::Mark> m_defaults;  // defaults sections met in pass 1
  struct ListSection {
    CConfigurationLines::Mark mark;
    int kind;
  };
  std::vector<ListSection> m_listSections;            // old list sections met in pass 1
  bool m_haveLabelStart = false;
  CConfigurationLines::Mark m_labelStart;       // the first label section
  std::unordered_set<std::u16string_view> m_metNames;  // label sections met in this pass
};

}  // namespace orun
