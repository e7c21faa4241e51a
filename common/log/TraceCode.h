#pragma once
// Trace codes: type in bits 29-30 (0 error .. 3 detail), target program in
// bits 26-28, category in bits 16-25, subcategory in bits 10-15, identifier
// (often a client index) in bits 0-9. A field of all ones in a filter word
// means "any".
#include <cstdint>

namespace orun {

enum class TraceType : std::uint32_t { Error = 0, Warning = 1, Info = 2, Detail = 3 };

enum TraceCategory : std::uint32_t {
  kTraceApplicationUpdate = 0,
  kTraceTelexTrunking = 1,
  kTraceTelexTrunkingHandler = 2,
  kTraceAudioReceiveBuffering = 3,
  kTraceAudioReceiveProcessing = 4,
  kTraceAudioTransmitProcessing = 5,
  kTraceOverseerHandler = 6,
  kTraceClientHandler = 7,
  kTraceAudioMixer = 8,
  kTraceDataProcessing = 9,
  kTraceDelecTrunking = 10,
  kTraceDelecHandler = 11,
  kTracePerformance = 12,
  kTraceConnectionHandler = 13,
  kTraceClientState = 14,
  kTraceRtspClient = 15,
  kTraceSipClient = 16,
  kTraceSipStack = 17,
  kTraceGeoMapping = 18,
  kTraceTallyHandler = 19,
  kTraceTelexTelephoneInterface = 20,
  kTraceTelexTelephoneInterfaceHandler = 21,
  kTraceWebServer = 22,
  kTraceCategoryCount = 23,
};

// "Any" in a filter word only; a line without an identifier of its own carries
// 0, so a filter word for identifier 0 passes it.
constexpr std::uint32_t kTraceAnyIdentifier = 1023;

// Every line of this system: target 0, subcategory 63 ("any").
constexpr std::uint32_t TraceCode(std::uint32_t category, std::uint32_t identifier = 0) {
  return (category & 0x3FF) << 16 | 0xFC00u | (identifier & 0x3FF);
}

constexpr std::uint32_t TraceField(std::uint32_t code, int shift, std::uint32_t mask) { return (code >> shift) & mask; }
constexpr std::uint32_t TraceTypeOf(std::uint32_t word) { return TraceField(word, 29, 0x3); }
constexpr std::uint32_t TraceTargetOf(std::uint32_t word) { return TraceField(word, 26, 0x7); }
constexpr std::uint32_t TraceCategoryOf(std::uint32_t word) { return TraceField(word, 16, 0x3FF); }
constexpr std::uint32_t TraceSubcategoryOf(std::uint32_t word) { return TraceField(word, 10, 0x3F); }
constexpr std::uint32_t TraceIdentifierOf(std::uint32_t word) { return TraceField(word, 0, 0x3FF); }

// Display names of the fields.
const char* TraceTypeName(std::uint32_t type);
const char* TraceTargetName(std::uint32_t target);
const char* TraceCategoryName(std::uint32_t category);

}  // namespace orun
