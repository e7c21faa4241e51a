/*
 * Parses a text file of console commands and carries them out one at a time. SetText splits the
 * text into lines, and Check tries them against the store without sending anything and works out
 * the due time. Next then returns the request for the current setting of the next command, and
 * ApplyReply edits that setting into the update to send back. One request is outstanding at a
 * time, guarded by m_waiting; RequestLost steps back so that the same line is asked again.
 */
#include "overseer/CCommandFile.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "common/base/LittleEndian.h"
#include "common/log/Trace.h"
#include "common/records/ClientRecords.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"
#include "overseer/CommandFileTime.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceOverseerHandler);

// The lengths are compared first, because a view has no terminator and a mere prefix must not
// match.
bool Same(std::string_view a, const char* b) { return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0; }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a command's rest, separated by any run of blanks and tabs
// (a tab typed between words must not turn a command into an unknown one).
// An empty rest gives one empty word.
std::vector<std::string_view> Words(std::string_view rest) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  for (;;) {
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    if (at >= rest.size()) break;
    std::size_t end = at;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    words.push_back(rest.substr(at, end - at));
    at = end;
  }
  // Callers read words[0] without a size check, so the list must not be empty.
  if (words.empty()) words.emplace_back();
  return words;
}

// "_<word>.<n>_" with n from 0 to below `limit`; -1 otherwise.
int NumberPattern(std::string_view word, std::string_view name, int limit) {
  // The four extra characters are two underscores, the dot and at least one digit.
  if (word.size() < name.size() + 4 || word.front() != '_' || word.back() != '_' ||
      strncasecmp(word.data() + 1, name.data(), name.size()) != 0 || word[name.size() + 1] != '.')
    return -1;
  // For "_client.12_" and the name "client", the digits start at 8 and run for 11 - 6 - 3 = 2
  // characters, giving "12".
  const std::string_view digits = word.substr(name.size() + 2, word.size() - name.size() - 3);
  // At most four digits, so stoi can neither throw nor overflow.
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  const int value = std::stoi(std::string(digits));
  return value < limit ? value : -1;
}

int ResolveClient(std::string_view word, CConsoleStore& store) {
  if (word.empty()) return -1;
  // A leading underscore marks a number pattern and is not tried as a login name. Other words are
  // compared with the login names regardless of case, and the first match wins.
  if (word.front() == '_') return NumberPattern(word, "client", kMaxClients);
  std::int16_t key = -1;
  while (store.GetNextLabel(key, kKindClient, 0) >= 0) {
    std::int16_t number = -1;
    if (!store.GetLabelNumber(key, number) || !IsClientIndex(number)) continue;
    const tagClientCredentials* credentials = store.GetClientCredentials(number);
    if (credentials != nullptr && Same(word, WideFieldToUtf8(credentials->loginName).c_str())) return number;
  }
  return -1;
}

int ModeOf(std::string_view word) {
  if (Same(word, "TALK")) return 1;
  if (Same(word, "LISTEN")) return 2;
  if (Same(word, "TALK&LISTEN")) return 3;
  return -1;
}

std::string DecodeText(std::string_view bytes) {
  // Input beyond the limit is dropped before decoding.
  bytes = bytes.substr(0, std::min(bytes.size(), CCommandFile::kMaxBytes));
  // The bytes FF FE mark little-endian UTF-16. An odd last byte is left out: 7 bytes in all leave
  // 5 after the mark, of which 4 are used.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return Utf16ToUtf8(LeBytesToUtf16(bytes.substr(2, (bytes.size() - 2) & ~std::size_t{1})));
  // Without the mark each byte becomes the character of the same value, so 0xE9 turns into U+00E9.
  std::u16string wide(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return Utf16ToUtf8(wide);
}

}  // namespace

void CCommandFile::SetText(std::string_view bytes) {
  const std::string text = DecodeText(bytes);
  m_lines.clear();
  m_tooLong = 0;
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    // Blank and comment lines are counted too, so that a reported number matches what an editor
    // shows.
    ++number;
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // CR LF is one line break; taken as two it would double the line numbers. After the last line
    // the position passes the end and stops the loop.
    at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    line.remove_prefix(start);
    if (line.empty() || line.front() == ';') continue;
    std::size_t keywordEnd = 0;
    while (keywordEnd < line.size() && !IsBlank(line[keywordEnd])) ++keywordEnd;
    std::size_t restStart = keywordEnd;
    while (restStart < line.size() && IsBlank(line[restStart])) ++restStart;
    Line parsed{Upper(std::string(line.substr(0, keywordEnd))), std::string(line.substr(restStart)), number};
    // A description is cut; any other field that long makes the file invalid.
    if (parsed.keyword == "DESCRIPTION:" && parsed.rest.size() > kMaxField) parsed.rest.resize(kMaxField);
    // Remembers the first overlong line only. Check starts from it, so such a file is refused
    // whatever its other lines say.
    if ((parsed.keyword.size() > kMaxField || parsed.rest.size() > kMaxField) && m_tooLong == 0) m_tooLong = number;
    m_lines.push_back(std::move(parsed));
  }
  // Clearing the run state lets the object take a new text. With m_waiting off, a late reply to
  // the previous text is ignored by ApplyReply.
  m_next = 0;
  m_description.clear();
  m_valid = true;
  m_refusedLine = 0;
  m_started = false;
  m_waiting = false;
}

// Looks a line up without changing the file's state, so Check and Next can share it. Invalid
// refuses the file, while Ignored passes over the line. On anything but Command, out must not be
// used.
CCommandFile::Resolve CCommandFile::ResolveCommand(const Line& line, CConsoleStore& store, Pending& out) const {
  const bool blocked = line.keyword == "BLOCKED_LISTEN:";
  if (blocked || line.keyword == "FORCED_LISTEN:") {
    const std::vector<std::string_view> words = Words(line.rest);
    const bool set = Same(words[0], "SET");
    // An unknown verb is passed over, but a keyword with nothing after it is an error.
    if (!set && !Same(words[0], "CLEAR")) return line.rest.empty() ? Resolve::Invalid : Resolve::Ignored;
    // The form is verb, listening client, a joining word, talking client. The joining word at
    // words[2] is not compared with anything.
    if (words.size() != 4) return Resolve::Invalid;
    const int listen = ResolveClient(words[1], store), talk = ResolveClient(words[3], store);
    TraceDetail(kCode, "CCommandFile::ParseCommandFile: %s %s Listen: siListenIndex: %d, siTalkIndex: %d",
                set ? "Set" : "Clear", blocked ? "Blocked" : "Forced", listen, talk);
    if (listen < 0 || talk < 0) return Resolve::Invalid;
    out.kind = blocked ? (set ? CommandKind::BlockedSet : CommandKind::BlockedClear)
                       : (set ? CommandKind::ForcedSet : CommandKind::ForcedClear);
    out.client = static_cast<std::uint16_t>(listen);
    out.talkClient = static_cast<std::uint16_t>(talk);
    return Resolve::Command;
  }
  if (line.keyword != "PARTY_LINE:") return Resolve::Ignored;
  const std::vector<std::string_view> words = Words(line.rest);
  const bool add = Same(words[0], "ADD");
  if (!add && !Same(words[0], "REMOVE")) return line.rest.empty() ? Resolve::Invalid : Resolve::Ignored;
  // Mode, client and party line stand at words 1, 3 and 5; the words at 2 and 4 are joining words
  // that are not checked.
  if (words.size() != 6) return Resolve::Invalid;
  const int mode = ModeOf(words[1]);
  const int client = ResolveClient(words[3], store);
  const int partyLine = NumberPattern(words[5], "pl", kMaxPartyLines);
  TraceDetail(kCode, "CCommandFile::ParseCommandFile: %s: siListenIndex: %d, siPLIndex: %d", add ? "Add" : "Remove",
              client, partyLine);
  // Requests name a party line by its label in the store, not by the number in the file, so a
  // number without a label is an error.
  const std::int16_t label = partyLine >= 0 ? store.GetLabelId(kKindPartyLine, partyLine) : -1;
  if (mode < 0 || client < 0 || label < 0) return Resolve::Invalid;
  // Panels keep their party lines by their own selectors.
  if (IsPanelType(store.ClientTypeOf(client))) return Resolve::Ignored;
  out.kind = add ? CommandKind::MemberAdd : CommandKind::MemberRemove;
  out.client = static_cast<std::uint16_t>(client);
  out.mode = static_cast<std::uint8_t>(mode);
  out.partyLineLabel = static_cast<std::uint16_t>(label);
  return Resolve::Command;
}

void CCommandFile::Check(CConsoleStore& store, const LocalTime& now) {
  // A check rewinds m_next, which must not happen while a reply is due for a pending line.
  if (m_waiting) return;
  m_refusedLine = m_tooLong;
  // Without a time line the file is due now. If there are several valid ones, the last counts.
  m_due = now;
  m_due.millisecond = 0;
  for (const Line& line : m_lines) {
    const bool wasValid = m_refusedLine == 0;
    m_valid = wasValid;
    if (line.keyword == "DESCRIPTION:") {
      m_description = line.rest;
      TraceDetail(kCode, "CCommandFile::SetDescription: '%s'", m_description.c_str());
    } else if (line.keyword == "FILE_VERSION:") {
      TraceDetail(kCode, "CCommandFile::SetVersion: %s", line.rest.c_str());
      // Compared as text, so "01" is refused. A file without this line is not refused for that.
      if (line.rest != "1") m_valid = false;
    } else if (line.keyword == "TIME_RELATIVE:" || line.keyword == "TIME_ABSOLUTE:") {
      const std::optional<LocalTime> due = line.keyword == "TIME_RELATIVE:" ? RelativeDueTime(now, line.rest)
                                                                            : AbsoluteDueTime(now, line.rest);
      TraceDetail(kCode, "CCommandFile::Set%sTime: '%s' %s", line.keyword == "TIME_RELATIVE:" ? "Relative" : "Absolute",
                  line.rest.c_str(), due ? DueTimeText(*due).c_str() : "invalid");
      if (due) m_due = *due;
      m_valid = m_valid && due.has_value();
    } else {
      // Only the outcome matters here. Next resolves the line again, because clients and labels in
      // the store may have changed by the time the file runs.
      Pending ignored;
      if (ResolveCommand(line, store, ignored) == Resolve::Invalid) m_valid = false;
    }
    if (wasValid && !m_valid) m_refusedLine = line.number;
  }
  m_valid = m_refusedLine == 0;
  if (!m_valid)
    TraceWarning(kCode, "CCommandFile: '%s': format or ID error in line %d ... not run", m_name.c_str(), m_refusedLine);
  m_next = 0;
}

std::optional<CommandRequest> CCommandFile::Next(CConsoleStore& store) {
  m_started = true;
  if (m_waiting) return std::nullopt;
  while (m_next < m_lines.size()) {
    const std::size_t index = m_next++;
    Pending pending;
    const Resolve resolve = ResolveCommand(m_lines[index], store, pending);
    // A name that resolved during Check may be gone by now. The line is noted and skipped, and the
    // lines after it still run.
    if (resolve == Resolve::Invalid && m_valid) {
      m_valid = false;
      m_refusedLine = m_lines[index].number;
    }
    if (resolve != Resolve::Command) continue;
    // Kept for the two ways a request can end: ApplyReply needs the resolved command, RequestLost
    // the line's index.
    m_pending = pending;
    m_pendingLine = index;
    m_waiting = true;
    // An update carries the whole bit set or member list, so the current one is fetched first and
    // edited; sending the single change alone would lose the other entries. The reply is matched
    // by the same key as the request.
    switch (pending.kind) {
      case CommandKind::BlockedClear:
      case CommandKind::BlockedSet:
        return CommandRequest{MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST, pending.client,
                              MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE, pending.client};
      case CommandKind::ForcedClear:
      case CommandKind::ForcedSet:
        return CommandRequest{MessageId::ADMIN_FORCED_LISTEN_REQUEST, pending.client,
                              MessageId::ADMIN_FORCED_LISTEN_RESPONSE, pending.client};
      default:
        TraceDetail(kCode, "CCommandFile::ParseCommandFile: send ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST: Id: %d",
                    pending.partyLineLabel);
        return CommandRequest{MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, pending.partyLineLabel,
                              MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, pending.partyLineLabel};
    }
  }
  return std::nullopt;
}

void CCommandFile::RequestLost() {
  if (!m_waiting) return;
  m_waiting = false;
  // With the command at index 2, Next had moved on to 3; going back to 2 makes it resolve and ask
  // for that line again.
  m_next = m_pendingLine;
}

std::optional<CommandUpdate> CCommandFile::ApplyReply(const ConsoleMessage& reply) {
  if (!m_waiting) return std::nullopt;
  // Cleared before the reply is examined, so even a reply of the wrong size lets Next go on with
  // the following line. An empty result means that there is nothing to send.
  m_waiting = false;
  const Pending& p = m_pending;
  if (p.kind != CommandKind::MemberAdd && p.kind != CommandKind::MemberRemove) {
    // The exact size is required before a bit is addressed in the copy.
    if (reply.payload.size() != kClientBitSetBytes) return std::nullopt;
    const bool blocked = p.kind == CommandKind::BlockedClear || p.kind == CommandKind::BlockedSet;
    const bool set = p.kind == CommandKind::BlockedSet || p.kind == CommandKind::ForcedSet;
    CommandUpdate update{blocked ? MessageId::ADMIN_BLOCKED_LISTEN_UPDATE : MessageId::ADMIN_FORCED_LISTEN_UPDATE,
                         p.client, reply.payload};
    // Talking client 17 is bit 1 of byte 2, mask 0x02. Setting a bit already set, or clearing a
    // clear one, still yields an update.
    std::uint8_t& byte = update.payload[p.talkClient / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (p.talkClient % 8));
    byte = set ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
    return update;
  }
  constexpr std::size_t kHead = 4, kEntry = 10;
  if (reply.payload.size() < kHead) return std::nullopt;
  // Trusts neither number alone: a stated count of 3 over 29 bytes gives (29 - 4) / 10 = 2 whole
  // entries. Bytes after those are left out of the copy.
  const std::uint16_t count = std::min<std::uint16_t>(
      GetLe16(reply.payload.data() + 2), static_cast<std::uint16_t>((reply.payload.size() - kHead) / kEntry));
  std::vector<std::uint8_t> list(reply.payload.begin(), reply.payload.begin() + kHead + count * kEntry);
  // An entry matches on client and mode together, so the same client with another mode is a
  // separate member.
  int found = -1;
  for (int i = 0; i < count && found < 0; ++i)
    if (GetLe16(&list[kHead + i * kEntry]) == p.client && list[kHead + i * kEntry + 2] == p.mode) found = i;
  TraceDetail(kCode, "COMMAND_FILE_%s: Client: %d. type: %d, Entries: %d",
              p.kind == CommandKind::MemberAdd ? "ADD" : "REMOVE", p.client, p.mode, found >= 0 ? found : count);
  std::uint16_t newCount = count;
  if (p.kind == CommandKind::MemberAdd) {
    // Already a member with this mode, so the list stays as it is.
    if (found >= 0) return std::nullopt;
    if (count >= kMaxMembers) {
      TraceWarning(kCode, "COMMAND_FILE_ADD: '%s': the party line already has %d members ... not added", m_name.c_str(),
                   count);
      return std::nullopt;
    }
    // Bytes after the client and the mode stay zero in a new entry.
    std::uint8_t entry[kEntry] = {};
    PutLe16(entry, p.client);
    entry[2] = p.mode;
    list.insert(list.end(), entry, entry + kEntry);
    ++newCount;
  } else {
    if (found < 0) return std::nullopt;
    // The last entry fills the gap, so the order of members is not kept. Removing entry 0 of 3
    // copies the bytes from 24 onto 4 and cuts the list to 24 bytes. Since an entry was found,
    // count is at least 1; if it was the last one, it is copied onto itself and then cut off.
    const std::size_t last = kHead + (count - 1) * kEntry;
    std::memmove(&list[kHead + found * kEntry], &list[last], kEntry);
    list.resize(last);
    --newCount;
  }
  // The count in the head must agree with the entries that follow; the two bytes before it go back
  // as received.
  PutLe16(list.data() + 2, newCount);
  return CommandUpdate{MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, p.partyLineLabel, std::move(list)};
}

}  // namespace orun
