/*
 * Composes the texts that describe clients and labels, and fits texts into columns. The store and
 * the type tables supply the names, which are joined or shortened here. Lengths count UTF-8
 * characters rather than bytes, so accented names line up and are not cut in the middle of a
 * character.
 */
#include "overseer/ConsoleClientTexts.h"

#include "client/LabelTypeNames.h"
#include "common/records/ClientTypes.h"
#include "common/records/LabelRecord.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

// UTF-8 characters: bytes that do not continue a sequence.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string_view FirstCharacters(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    // Cuts where the first surplus character starts: for "añb" and 2 it stops at "b", byte 3, and
    // returns "añ".
    if (seen++ == characters) return text.substr(0, at);
  }
  return text;
}

}  // namespace

// The number 3 collects the types that the three tests reject.
int ClientFamilyOf(int clientType) {
  if (IsPanelType(clientType)) return 0;
  if (IsPortlinkType(clientType)) return 1;
  if (IsSipType(clientType)) return 2;
  return 3;
}

std::string ClientFamilyName(int clientType) {
  std::string name = GetClientTypeName(clientType, true);
  // Keeps the part before the first colon, or the whole name without one.
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}

std::string ClientTalkListenText(const CConsoleStore& store, int label) {
  const std::string name = store.GetLabelText(label, 0, true);
  const std::string listenOnly = store.GetLabelText(label, kLabelTextListenOnly, false);
  // The joined form ends with a space, which a comparison with this text must allow for.
  return listenOnly.empty() ? name : name + " / " + listenOnly + " ";
}

std::string LabelTypeText(const CConsoleStore& store, int label) {
  std::uint8_t category = 0, kind = 0, clientType = 0;
  // Category and kind are both required; a failed client type lookup is tolerated.
  if (!store.GetSystemCategory(label, category) || !store.GetLabelKind(label, kind)) return kInvalidLabelTypeText;
  (void)store.GetClientType(label, clientType);
  return GetLabelTypeName(category, kind, clientType, true);
}

// Works like printf's width and precision, but in characters. The cut comes first, then the
// padding, and width never shortens: "añb" with width 4, precision 2 and left alignment becomes
// "añ" and two spaces. A negative precision means no cut.
std::string FitText(std::string_view text, int width, int precision, bool leftAlign) {
  std::string fitted(precision < 0 ? text : FirstCharacters(text, static_cast<std::size_t>(precision)));
  const std::size_t characters = CharacterCount(fitted);
  if (width > 0 && characters < static_cast<std::size_t>(width)) {
    const std::string pad(static_cast<std::size_t>(width) - characters, ' ');
    fitted = leftAlign ? fitted + pad : pad + fitted;
  }
  return fitted;
}

}  // namespace orun
