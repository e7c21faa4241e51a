/*
 * Turns the text of an update file into a table of entries, one for each recognised section up to
 * a limit. The parser goes line by line: a bracketed name opens an entry, and the key lines after
 * it are applied to that entry until the next section. When the text is used up, the files named
 * by each entry are looked up under the update folder, and an entry with a missing or empty file
 * stays in the table but is marked invalid.
 */
#include "server/app/ApplicationUpdateFile.h"

#include <cstdlib>

#include "common/base/DataFile.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "common/net/ApplicationIds.h"
#include "platform/File.h"

namespace orun {

namespace {

constexpr std::size_t kMaxTokenChars = 50;
constexpr std::size_t kMaxSectionChars = 30;
constexpr std::size_t kMaxDescriptionChars = 49;
constexpr std::size_t kMaxPathChars = 259;

struct SectionId {
  std::string_view name;
  std::uint32_t id;
  std::uint32_t partnerId;
};
constexpr SectionId kSections[] = {
    {"DESKSET_FOR_WINDOWS", kApplicationIdDeskset, 0xF1A9ACDCu},
    {"PORTLINK", kApplicationIdPortlink, 0x8071C6EDu},
    {"OVERSEER", kApplicationIdOverseer, 0x241036FBu},
    {"DESKSET_FOR_JAVA", 0x7F6B5873u, 0x473E983Bu},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts the next blank-separated token from line (at most kMaxTokenChars).
std::string_view NextToken(std::string_view& line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::string_view token = line.substr(start, end - start);
  // Removes the whole token even when it is longer than the limit, so the cut-off tail does not
  // turn up as the next token.
  line.remove_prefix(end);
  return token.substr(0, kMaxTokenChars);
}

// The text between the first pair of double quotes; line continues after it.
std::string_view QuotedText(std::string_view& line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  // Without a closing quote the text runs to the end of the line, and nothing is left after it.
  const std::size_t end = close == std::string_view::npos ? line.size() : close;
  std::string_view text = line.substr(open + 1, end - open - 1);
  line.remove_prefix(close == std::string_view::npos ? line.size() : close + 1);
  return text;
}

std::uint32_t ParseHex(std::string_view text, std::size_t& used) {
  // strtoul needs a terminated string, which a view does not promise. Text without hex digits
  // gives value 0 and used 0.
  const std::string copy(text.substr(0, kMaxTokenChars));
  char* end = nullptr;
  const unsigned long value = std::strtoul(copy.c_str(), &end, 16);
  used = static_cast<std::size_t>(end - copy.c_str());
  return static_cast<std::uint32_t>(value);
}

bool IsSetWord(std::string_view word) { return word == "ON" || word == "YES" || word == "1"; }

void ApplyKey(UpdateEntry& entry, std::string_view key, std::string_view rest, std::uint32_t partnerId) {
  if (key == "ENABLE") {
    entry.enabled = NextToken(rest) == "YES";
  } else if (key == "BRAND") {
    if (NextToken(rest) == kPartnerBrandWord && partnerId != 0) entry.applicationId = partnerId;
  } else if (key == "DESCRIPTION") {
    entry.description = std::string(QuotedText(rest).substr(0, kMaxDescriptionChars));
  } else if (key == "DIRECTORY") {
    entry.directory = std::string(QuotedText(rest).substr(0, kMaxPathChars));
  } else if (key == "PROMPT") {
    entry.prompt = IsSetWord(NextToken(rest));
  } else if (key == "MANDATORY") {
    entry.mandatory = IsSetWord(NextToken(rest));
  } else if (key == "VERSION" || key == "CLIENT_VERSION") {
    const std::string_view range = NextToken(rest);
    std::size_t used = 0;
    entry.firstVersion = ParseHex(range, used);
    // One character of any kind may separate the two versions: "10-2F" gives used 2, and parsing
    // goes on at index 3. With "10" or "10-" the last version is 0.
    entry.lastVersion = used + 1 < range.size() ? ParseHex(range.substr(used + 1), used) : 0;
  } else if (key == "BUILD_VERSION") {
    std::size_t used = 0;
    entry.buildVersion = ParseHex(NextToken(rest), used);
  } else if (key == "FILE") {
    if (entry.components.size() >= kMaxUpdateComponents) return;
    UpdateComponent component;
    // The name has to be taken first: that moves rest past the closing quote, where the launch
    // number stands.
    component.fileName = std::string(QuotedText(rest).substr(0, kMaxDescriptionChars + 50));
    component.launch = static_cast<std::uint8_t>(std::atoi(std::string(NextToken(rest)).c_str()));
    entry.components.push_back(std::move(component));
  }
}

// A missing, empty or badly named component invalidates its entry.
void CheckComponents(UpdateEntry& entry, const std::string& updateFolder) {
  for (std::size_t i = 0; i < entry.components.size(); ++i) {
    const std::string path = UpdateComponentPath(updateFolder, entry, i);
    const auto stamp = path.empty() ? std::nullopt : GetFileStamp(path);
    if (!stamp || stamp->size == 0) {
      entry.valid = false;
      TraceDetail(TraceCode(kTraceApplicationUpdate),
                  "Component \"%s\" not found ... invalidating update for \"%s\"",
                  entry.components[i].fileName.c_str(), entry.description.c_str());
      return;
    }
  }
}

// Refuses a leading slash of either kind and any part that is exactly "..": "a/../b" fails, while
// "a..b" passes.
bool DirectoryStaysInside(std::string_view directory) {
  if (!directory.empty() && (directory.front() == '/' || directory.front() == '\\')) return false;
  std::size_t start = 0;
  while (start <= directory.size()) {
    std::size_t end = directory.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = directory.size();
    if (directory.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::uint32_t UpdateSectionApplicationId(std::string_view sectionName) {
  for (const SectionId& section : kSections)
    if (section.name == sectionName) return section.id;
  return 0;
}

std::string UpdateComponentPath(const std::string& updateFolder, const UpdateEntry& entry, std::size_t index) {
  if (index >= entry.components.size() || !DirectoryStaysInside(entry.directory)) return {};
  std::string folder = updateFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (char c : entry.directory) folder += c == '\\' ? '/' : c;
  return DataFilePath(folder, entry.components[index].fileName);
}

UpdateTable ParseApplicationUpdateText(std::string_view text, const std::string& updateFolder) {
  text = text.substr(0, kMaxUpdateFileBytes);
  UpdateTable table;
  UpdateEntry* entry = nullptr;  // the open section's entry; null when it yields none
  std::uint32_t partnerId = 0;
  bool ignoring = false;  // inside a section beyond the tenth, or without an id
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    std::string_view rest = line;
    const std::string_view first = NextToken(rest);
    if (first.empty()) continue;
    if (first == "[EOF]") break;
    if (first.front() == '[') {
      std::string_view name = line.substr(line.find('[') + 1);
      // With no closing bracket, find returns npos and the length limit applies instead.
      name = name.substr(0, std::min(name.find(']'), kMaxSectionChars));
      const std::uint32_t id = UpdateSectionApplicationId(name);
      entry = nullptr;
      ignoring = id == 0 || table.size() >= kMaxUpdateEntries;
      if (ignoring) continue;
      partnerId = 0;
      for (const SectionId& section : kSections)
        if (section.id == id) partnerId = section.partnerId;
      table.emplace_back();
      // Taken anew for each section, since adding an entry can move the earlier ones.
      entry = &table.back();
      entry->applicationId = id;
      continue;
    }
    if (entry == nullptr || ignoring) continue;
    // The separator must stand between blanks: "ENABLE = YES" works, but "ENABLE=YES" is read as
    // one unknown key.
    NextToken(rest);  // the separator
    ApplyKey(*entry, first, rest, partnerId);
  }
  // Done after the whole text, because DIRECTORY may follow the FILE lines it applies to.
  for (UpdateEntry& e : table) CheckComponents(e, updateFolder);
  return table;
}

}  // namespace orun
