/*
 * Decodes message bodies from the Master Controller and builds the list messages sent back.
 * Decoded dial codes and alpha entries point into the received body, so that body must outlive the
 * structure. For sending, CTifBatch packs fixed-size entries behind a count and hands each
 * finished body to the queue.
 */
#include "server/links/TelephoneInterfaceProtocol.h"

#include "common/log/Trace.h"
#include "server/links/TelexProtocol.h"

namespace orun {

bool DecodeDialDrop(const std::uint8_t* body, std::size_t size, TifDialDrop& out) {
  // The length test comes first because size - 3 is unsigned and would wrap. A count of 5 needs 8
  // bytes; surplus bytes are accepted.
  if (size < 3 || size - 3 < body[2]) return false;
  out.line = GetBe16(body);
  out.count = body[2];
  out.codes = body + 3;
  return true;
}

bool DecodeAlphaChangeCounters(const std::uint8_t* body, std::size_t size, TifAlphaCounters& out) {
  if (size < 3) return false;
  out.sizes = body[0];
  out.types = static_cast<std::uint8_t>(body[1] & 0x07);
  std::size_t at = 3;
  for (int t = 0; t < 3; ++t) {
    // Absent counters take no room: types 0x05 puts counters[0] at bytes 3-4 and counters[2] at
    // 5-6.
    if ((out.types & (1u << t)) == 0) continue;
    // at never passes size, so the subtraction cannot wrap. A false here may leave out partly
    // filled.
    if (size - at < 2) return false;
    out.counters[t] = GetBe16(body + at);
    at += 2;
  }
  return true;
}

namespace {

constexpr std::size_t kAlphaFirst = 3;
// Codes 0-2 are 8-bit text in 10-byte entries; code 3 needs 2 + 16.
std::size_t AlphaStride(std::uint8_t code) { return code == 3 ? 18 : 10; }
// Shorter texts still occupy a full 10-byte entry, so the stride must not be derived from this
// length.
int AlphaLength(std::uint8_t code) { return code == 0 ? 4 : code == 1 ? 6 : 8; }

}  // namespace

bool DecodeAlphas(const std::uint8_t* body, std::size_t size, TifAlphas& out) {
  if (size < kAlphaFirst || body[0] > 3) return false;
  out.sizeCode = body[0];
  out.type = body[1];
  out.count = body[2];
  // Two entries of code 3 need 3 + 36 = 39 bytes; with 38, 35 / 18 gives 1 and the message is
  // refused.
  if ((size - kAlphaFirst) / AlphaStride(out.sizeCode) < out.count) return false;
  out.entries = body + kAlphaFirst;
  return true;
}

TifAlpha AlphaAt(const TifAlphas& alphas, std::size_t i) {
  const std::uint8_t* entry = alphas.entries + i * AlphaStride(alphas.sizeCode);
  TifAlpha alpha;
  alpha.index = GetBe16(entry);
  alpha.length = AlphaLength(alphas.sizeCode);
  for (int c = 0; c < alpha.length; ++c)
    alpha.text[c] = alphas.sizeCode == 3 ? static_cast<char16_t>(GetBe16(entry + 2 + 2 * c)) : entry[2 + c];
  return alpha;
}

std::uint8_t TifAlphaSizes(bool ignoreUnicodeAlphas, std::uint8_t capabilities) {
  // The setting overrides whatever the capabilities say.
  if (ignoreUnicodeAlphas) return 0x01;
  return (capabilities & kTifCapabilityUnicodeAlphas) != 0 ? 0x08 : 0x04;
}

void PutTifName(std::uint8_t* out, const char16_t* name, std::size_t length) {
  for (std::size_t c = 0; c < kTifNameChars; ++c) PutBe16(out + 2 * c, c < length ? name[c] : u' ');
}

namespace {

std::uint32_t CountBytes(Tif2mcMessage id) { return id == TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE ? 2 : 1; }
std::uint32_t EntryBytes(Tif2mcMessage id) {
  // A name entry is the largest, 2 + 32 = 34 bytes, and m_body is sized for 40 of them plus a
  // two-byte count.
  return id == TIF2MC_SIP_LINE_STATUS_MESSAGE ? 3 : id == TIF2MC_SIP_LINE_NAMES_MESSAGE ? 2 + 2 * kTifNameChars : 2;
}
// Each format must take link number, count and size in this order, since Flush passes the same
// arguments to whichever is chosen.
const char* BatchTrace(Tif2mcMessage id) {
  switch (id) {
    case TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE:
      return "[Link #%u]: Sending TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE ... wSIPCount: %d, size: %d";
    case TIF2MC_SIP_LINE_STATUS_MESSAGE:
      return "[Link #%u]: Sending TIF2MC_SIP_LINE_STATUS_MESSAGE, count: %d, size: %d";
    default:
      return "[Link #%u]: Sending TIF2MC_SIP_LINE_NAMES_MESSAGE ... ucSIPNameCount: %d, size: %d";
  }
}

}  // namespace

CTifBatch::CTifBatch(ITifQueue& queue, Tif2mcMessage id, std::uint32_t linkNumber)
    : m_queue(queue), m_id(id), m_linkNumber(linkNumber), m_countBytes(CountBytes(id)), m_entryBytes(EntryBytes(id)) {}

std::uint8_t* CTifBatch::Add(std::uint16_t line) {
  // With 41 lines, the 41st Add queues the first 40 and the caller's closing Flush queues the last
  // one.
  if (m_count == kTifBatch) Flush();
  std::uint8_t* entry = m_body + m_countBytes + m_entryBytes * static_cast<std::uint32_t>(m_count++);
  PutBe16(entry, line);
  // Flush does not clear the body, so these bytes may hold an earlier entry's values and the
  // caller must write them all before the next Add or Flush.
  return entry + 2;
}

void CTifBatch::Flush() {
  if (m_count == 0) return;
  if (m_countBytes == 2)
    PutBe16(m_body, static_cast<std::uint32_t>(m_count));
  else
    m_body[0] = static_cast<std::uint8_t>(m_count);
  const std::uint32_t size = m_countBytes + m_entryBytes * static_cast<std::uint32_t>(m_count);
  // The size traced counts the id byte.
  TraceInfo(kTifHandlerTrace, BatchTrace(m_id), m_linkNumber, m_count, static_cast<int>(size + 1));
  m_queue.Queue(m_id, m_body, size);
  m_count = 0;
}

}  // namespace orun
