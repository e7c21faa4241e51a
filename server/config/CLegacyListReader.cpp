/*
 * Reads the old list sections, in which one line stands for one label. ReadList sends each line to
 * the client or the group reader; these cut out the quoted texts, let PlaceNext find or make the
 * label and give it a number, and then store what the line holds. The numbers come from m_next,
 * which lives as long as the object, so a second list of the same kind goes on counting where the
 * first stopped.
 */
#include "server/config/CLegacyListReader.h"

#include <cstdint>

#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "common/records/CLabelIndexTables.h"
#include "server/config/CLabelSectionReader.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

constexpr int kClientListTexts = 4;  // login name, password, selector name, listen-only name

// The quoted texts of a list line after its reference, and what follows the last.
int TakeQuotedTexts(std::u16string_view line, std::u16string_view* texts, int capacity, std::u16string_view& rest) {
  int count = 0;
  std::size_t pos = 0;
  while (count < capacity) {
    const std::size_t open = line.find(u'"', pos);
    if (open == std::u16string_view::npos) break;
    const std::size_t close = line.find(u'"', open + 1);
    // An opening quote without a closing one ends the search and stays in rest. For the input
    // "joe" "x with the last quote missing, the count is 1 and rest begins right after joe's
    // closing quote. The texts are views into the line, not copies.
    if (close == std::u16string_view::npos) break;
    texts[count++] = line.substr(open + 1, close - open - 1);
    pos = close + 1;
  }
  rest = line.substr(pos < line.size() ? pos : line.size());
  return count;
}

// In the lists one blank between the quotes stands for an empty text.
std::string ListText(std::u16string_view text) { return text == u" " ? std::string() : Utf16ToUtf8(text); }

}  // namespace

void CLegacyListReader::ReadList(CConfigurationLines& lines, int kind) {
  std::u16string_view line;
  while (lines.NextKeyLine(line)) {
    // A line without a token must not reach PlaceNext, where it would use up a number.
    if (FirstToken(line).empty()) continue;
    if (kind == kKindClient) ReadClientLine(line, lines.LineNumber());
    else ReadGroupLine(line, kind, lines.LineNumber());
  }
}

std::int16_t CLegacyListReader::PlaceNext(std::u16string_view reference, int kind, int lineNumber) {
  const int number = m_next[kind];
  // Tested before the label is made, so a full table leaves no label without a place.
  if (number >= CLabelIndexTables::Capacity(kSystemLocal, kind)) {
    TracePrint("***WARNING*** Configuration file line %d: no room for \"%s\"; the line is skipped", lineNumber,
               Utf16ToUtf8(reference).c_str());
    return kNoLabel;
  }
  const std::int16_t id = m_labels.LabelForReference(reference);
  if (id == kNoLabel) return kNoLabel;
  // Counted only once the label exists, so a failed line leaves no gap in the numbers.
  // ReadClientLine relies on this when it takes the count less one as its client number.
  ++m_next[kind];
  m_config.SetSystemCategory(id, kSystemLocal);
  m_config.SetSystemIndex(id, 0);
  m_config.SetLabelKind(id, static_cast<std::uint8_t>(kind));
  m_config.SetLabelNumber(id, static_cast<std::int16_t>(number));
  m_config.RegisterLabel(kSystemLocal, 0, kind, number, id);
  // The label may have been made earlier by its own section and carry texts already, so these two
  // are emptied here. The main selector name stays until the caller sets it.
  m_config.SetDescription(id, "");
  m_config.SetSelectorNames(id, kSelectorNameListenOnly, "");
  return id;
}

void CLegacyListReader::ReadClientLine(std::u16string_view line, int lineNumber) {
  const std::u16string_view reference = FirstToken(line);
  std::u16string_view texts[kClientListTexts];
  std::u16string_view rest;
  const int count = TakeQuotedTexts(line.substr(line.find(reference) + reference.size()), texts, kClientListTexts, rest);
  const std::int16_t id = PlaceNext(reference, kKindClient, lineNumber);
  if (id == kNoLabel) return;
  const int client = m_next[kKindClient] - 1;
  // Preset because the result of FindWord is not tested: a line may lack the type word or hold an
  // unknown one.
  int type = 255;
  FindWord(kClientTypeWords, FirstToken(rest), type);
  m_config.SetClientType(id, static_cast<std::uint8_t>(type));
  // Needs the type, which selects the default options, and comes before the texts of the line are
  // stored.
  m_labels.ResetLocalClient(id, client, static_cast<std::uint8_t>(type));
  CCredentialsEditor credentials(m_config);
  if (count > 0) {
    credentials.SetClientLoginName(client, ListText(texts[0]));
    // The single blank that stands for no name is not noted, as several clients may have it
    // without sharing a login name.
    if (texts[0] != u" ") m_labels.NoteLoginName(client, texts[0]);
  }
  if (count > 1) credentials.SetClientLoginPassword(client, ListText(texts[1]));
  if (count > 2) m_config.SetSelectorNames(id, kSelectorNameMain, Utf16ToUtf8(texts[2]));
  if (count > 3) m_config.SetSelectorNames(id, kSelectorNameListenOnly, ListText(texts[3]));
}

// A line without a quoted name still makes its label and takes a number; only the name is left
// unset.
void CLegacyListReader::ReadGroupLine(std::u16string_view line, int kind, int lineNumber) {
  const std::u16string_view reference = FirstToken(line);
  std::u16string_view name;
  std::u16string_view rest;
  const int count = TakeQuotedTexts(line.substr(line.find(reference) + reference.size()), &name, 1, rest);
  const std::int16_t id = PlaceNext(reference, kind, lineNumber);
  if (id != kNoLabel && count > 0) m_config.SetSelectorNames(id, kSelectorNameMain, Utf16ToUtf8(name));
}

}  // namespace orun
