/*
 * Turns a received frame into a line of text. The message id picks a reader, which first checks
 * the size against the form it expects and only then touches the entries; a mismatch gives a
 * "malformed" line with the name and byte count. The two messages made of counted entries share
 * one check of count against size. Other ids get a general line with id, parameter and size.
 */
#include "tools/tally/TallyFrameText.h"

#include <cstdio>
#include <cstring>

#include "common/net/TallyMessages.h"
#include "platform/Text.h"

namespace orun {

namespace {

std::string Malformed(const char* name, std::size_t size) {
  return std::string(name) + " malformed (" + std::to_string(size) + " bytes)";
}

// The count of n-byte entries after a header of headBytes; 0 when the size does not match.
int EntryCount(const std::uint8_t* payload, std::size_t size, std::size_t headBytes, std::size_t entryBytes) {
  // Guards the read of the count, which takes the first two bytes; headBytes must therefore be at
  // least 2.
  if (size < headBytes) return 0;
  std::uint16_t count = 0;
  std::memcpy(&count, payload, sizeof count);
  // The size must match exactly, so trailing bytes are refused as well as missing ones. A count of
  // 0 is refused too, which leaves 0 free to mean a mismatch.
  if (count < 1 || count > kTallyMaxEntries || size != headBytes + count * entryBytes) return 0;
  return count;
}

std::string Levels(const std::uint8_t* payload, std::size_t size) {
  const int count = EntryCount(payload, size, sizeof(TallyLevelHeader), sizeof(TallyLevelEntry));
  if (count == 0) return Malformed("PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS", size);
  std::string text = "PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS";
  for (int i = 0; i < count; ++i) {
    TallyLevelEntry entry;
    // Copied out because an entry in the payload need not be aligned for its type.
    std::memcpy(&entry, payload + sizeof(TallyLevelHeader) + i * sizeof entry, sizeof entry);
    char line[160];
    // The levels come straight from the payload and can be huge: the largest float prints as 41
    // characters. snprintf then cuts the text at the buffer's end.
    std::snprintf(line, sizeof line, " [%u rx %.1f/%.1f tx %.1f/%.1f]", entry.client, entry.receiveAverageDb,
                  entry.receivePeakDb, entry.transmitAverageDb, entry.transmitPeakDb);
    text += line;
  }
  return text;
}

// Holds one byte per client, with the position as the client number, and the parameter must repeat
// the client count. With no byte set, the line ends after "active:".
std::string States(std::uint16_t parameter, const std::uint8_t* payload, std::size_t size) {
  if (parameter != kTallyStateClients || size != kTallyStateClients)
    return Malformed("PI_PHONE_LINE_CONNECTION_STATES", size);
  std::string text = "PI_PHONE_LINE_CONNECTION_STATES active:";
  for (std::size_t i = 0; i < size; ++i) {
    if (payload[i] != 0) text += " " + std::to_string(i);
  }
  return text;
}

std::string Descriptions(const std::uint8_t* payload, std::size_t size) {
  const int count = EntryCount(payload, size, kTallyDescriptionHeaderBytes, sizeof(TallyDescriptionEntry));
  if (count == 0) return Malformed("PI_PHONE_LINE_DESCRIPTIONS", size);
  std::string text = "PI_PHONE_LINE_DESCRIPTIONS";
  for (int i = 0; i < count; ++i) {
    TallyDescriptionEntry entry;
    std::memcpy(&entry, payload + kTallyDescriptionHeaderBytes + i * sizeof entry, sizeof entry);
    // The field length is passed along because a name or number may fill its field without a
    // terminator.
    text += " [" + std::to_string(entry.client) + " \"" + FieldToUtf8(entry.name, kTallyTextUnits) + "\" \"" +
            FieldToUtf8(entry.number, kTallyTextUnits) + "\"]";
  }
  return text;
}

}  // namespace

// A null payload is fine when size is 0, since each reader refuses on size before reading.
std::string TallyFrameText(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t size) {
  switch (static_cast<TallyMessageId>(id)) {
    case TallyMessageId::PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS:
      return Levels(payload, size);
    case TallyMessageId::PI_PHONE_LINE_CONNECTION_STATES:
      return States(parameter, payload, size);
    case TallyMessageId::PI_PHONE_LINE_DESCRIPTIONS:
      return Descriptions(payload, size);
    default:
      return "message " + std::to_string(id) + " (parameter " + std::to_string(parameter) + ", " +
             std::to_string(size) + " bytes)";
  }
}

}  // namespace orun
