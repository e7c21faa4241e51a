#pragma once
// The Master Controller's telephone-interface link: one reliable-UDP DATA
// payload per message, byte 0 the id, then the body with big-endian
// numbers. Decoders check every count against the body; a false return
// means the message is malformed and must be dropped.
#include <cstddef>
#include <cstdint>

#include "common/log/TraceCode.h"

namespace orun {

// Received from the Master Controller.
enum Mc2tifMessage : std::uint8_t {
  MC2TIF_STATUS_MESSAGE = 0,
  MC2TIF_DIAL_DROP_REQUEST_MESSAGE = 1,
  MC2TIF_MC_CAPABILITIES_MESSAGE = 2,
  MC2TIF_ALPHA_CHANGE_COUNTERS_MESSAGE = 3,
  MC2TIF_ALPHAS_MESSAGE = 4,
};

// Sent to the Master Controller.
enum Tif2mcMessage : std::uint8_t {
  TIF2MC_NUMBER_OF_SIP_LINES_MESSAGE = 0,
  TIF2MC_SIP_LINE_STATUS_MESSAGE = 1,
  TIF2MC_SIP_LINE_NAMES_MESSAGE = 2,
  TIF2MC_ALPHA_CHANGE_COUNTERS_REQUEST_MESSAGE = 3,
  TIF2MC_QUERY_ALPHAS_MESSAGE = 4,
};

constexpr int kTifLines = 1000;             // by client index
constexpr int kTifBatch = 40;               // entries per list message
constexpr int kTifNameChars = 16;           // UTF-16 characters of a line name on the wire
constexpr std::uint16_t kTifNoLine = 0xFFFF;
constexpr int kTifFirstLabelId = 10000;     // a wire line from here is a label id
constexpr std::uint8_t kTifCapabilityAlphas = 0x01, kTifCapabilityUnicodeAlphas = 0x02;

// Trace codes: the handler's lines (category 21) and the thread's (20).
constexpr std::uint32_t kTifHandlerTrace = TraceCode(kTraceTelexTelephoneInterfaceHandler);
constexpr std::uint32_t kTifThreadTrace = TraceCode(kTraceTelexTelephoneInterface);

struct TifDialDrop {
  std::uint16_t line = kTifNoLine;
  const std::uint8_t* codes = nullptr;
  std::size_t count = 0;
};
bool DecodeDialDrop(const std::uint8_t* body, std::size_t size, TifDialDrop& out);

struct TifAlphaCounters {
  std::uint8_t sizes = 0;
  std::uint8_t types = 0;  // bit t: counters[t] was sent
  std::uint16_t counters[3] = {};
};
bool DecodeAlphaChangeCounters(const std::uint8_t* body, std::size_t size, TifAlphaCounters& out);

struct TifAlphas {
  std::uint8_t sizeCode = 0;  // 0 4-character, 1 6, 2 8, 3 8 UTF-16
  std::uint8_t type = 0;
  std::size_t count = 0;
  const std::uint8_t* entries = nullptr;
};
struct TifAlpha {
  std::uint16_t index = 0;
  char16_t text[8] = {};
  int length = 0;
};
bool DecodeAlphas(const std::uint8_t* body, std::size_t size, TifAlphas& out);
// Entry i of a decoded message (i < count).
TifAlpha AlphaAt(const TifAlphas& alphas, std::size_t i);

// The alpha sizes the server asks for.
std::uint8_t TifAlphaSizes(bool ignoreUnicodeAlphas, std::uint8_t capabilities);

// The line name on the wire: 16 UTF-16 characters big-endian, cut or padded with blanks.
void PutTifName(std::uint8_t* out, const char16_t* name, std::size_t length);

// Where a list message goes.
class ITifQueue {
 public:
  virtual ~ITifQueue() = default;
  virtual void Queue(std::uint8_t id, const std::uint8_t* body, std::uint32_t size) = 0;
};

// Builds the list messages (line numbers, statuses, names) in batches of at
// most 40 entries; a full batch is queued when the next entry comes, the
// rest on Flush. Each queued message writes its trace line.
class CTifBatch {
 public:
  CTifBatch(ITifQueue& queue, Tif2mcMessage id, std::uint32_t linkNumber);
  // The entry's bytes after its line number (1 for a status, 32 for a name).
  std::uint8_t* Add(std::uint16_t line);
  void Flush();

 private:
  ITifQueue& m_queue;
  const Tif2mcMessage m_id;
  const std::uint32_t m_linkNumber;
  const std::uint32_t m_countBytes, m_entryBytes;
  int m_count = 0;
  std::uint8_t m_body[2 + kTifBatch * 34] = {};
};

}  // namespace orun
