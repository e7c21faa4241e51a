#pragma once
// The reliable-UDP wire format: the 8-byte header, the message buffer every
// pool and list holds, the intrusive buffer list, the peer address and the
// validity test of a message.
#include <cstdint>
#include <cstring>

namespace orun {

constexpr std::uint32_t SIZE_HEADER = 8;
constexpr std::uint32_t OFST_PAYLOAD = 8;
constexpr std::uint32_t SIZE_MESSAGE = 1472;
constexpr std::uint32_t SERVICES_LIMIT = 256;
constexpr int ERROR_LINK_DOWN = -1;

constexpr std::uint8_t FLAG_START = 0x01;
constexpr std::uint8_t FLAG_KILL = 0x02;
constexpr std::uint8_t FLAG_ACK = 0x04;
constexpr std::uint8_t FLAG_PEER_08 = 0x08;  // never sent here; only read as an acknowledgement hint
constexpr std::uint8_t FLAG_UP = 0x10;
constexpr std::uint8_t FLAG_DATA = 0x20;
constexpr std::uint8_t FLAG_NOP = 0x40;

// IPv4 address and port, both in network byte order.
struct netaddr {
  std::uint32_t ip_addr = 0;
  std::uint16_t port = 0;
  bool operator==(const netaddr&) const = default;
};

inline std::uint16_t seqno_next(std::uint32_t n) { return static_cast<std::uint16_t>(n + 1); }
inline std::uint16_t seqno_difference(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>(a - b); }

bool Is_Valid_Message(const std::uint8_t* message, std::uint32_t length);

struct RUDP_Buffer {
  RUDP_Buffer* next = nullptr;
  std::uint32_t m_length = SIZE_HEADER;
  std::uint32_t offset = 0;
  std::uint8_t m_message[SIZE_MESSAGE] = {};
  std::uint32_t stamp = 0;

  std::uint8_t Get_Dest() const { return m_message[0]; }
  std::uint8_t Get_Src() const { return m_message[1]; }
  std::uint8_t Get_Flags() const { return m_message[2]; }
  std::uint16_t Get_Seqno() const { return static_cast<std::uint16_t>(m_message[3] << 8 | m_message[4]); }
  std::uint16_t Get_Ackno() const { return static_cast<std::uint16_t>(m_message[5] << 8 | m_message[6]); }
  std::uint8_t Get_Window() const { return m_message[7]; }
  std::uint32_t Get_Length() const { return m_length; }
  std::uint32_t Get_Payload_Length() const { return m_length - SIZE_HEADER; }
  std::uint32_t Get_Length_Remaining() const { return m_length - SIZE_HEADER - offset; }

  void Set_Header(std::uint8_t dest, std::uint8_t src, std::uint8_t flags, std::uint32_t seqno, std::uint32_t ackno,
                  std::uint32_t window);
  void Set_Flags(std::uint8_t flags) { m_message[2] = flags; }
  void Set_Seqno(std::uint32_t seqno);
  void Set_Ackno(std::uint32_t ackno);
  void Set_Window(std::uint32_t window) { m_message[7] = static_cast<std::uint8_t>(window > 255 ? 255 : window); }

  // Grows the message by n bytes (never past SIZE_MESSAGE) and returns the
  // payload offset at which to write them.
  std::uint32_t Append_Payload(std::uint32_t n);
};

std::uint32_t Put_Payload(std::uint8_t* message, std::uint32_t length, std::uint32_t offset, const void* source,
                          std::uint32_t n);
std::uint32_t Get_Payload(const std::uint8_t* message, std::uint32_t length, std::uint32_t offset,
                          void* destination, std::uint32_t n);

// An intrusive singly linked list with head and tail: no allocation.
class RudpBufferList {
 public:
  bool Empty() const { return m_head == nullptr; }
  std::uint32_t Count() const { return m_count; }
  RUDP_Buffer* Front() const { return m_head; }
  void Push_Back(RUDP_Buffer* buffer);
  RUDP_Buffer* Pop_Front();
  // Removes the first buffer whose sequence number is seqno; null when none.
  RUDP_Buffer* Remove_Seqno(std::uint16_t seqno);
  RUDP_Buffer* Find_Seqno(std::uint16_t seqno) const;
  // Replaces old with replacement at the same place.
  void Replace(RUDP_Buffer* old, RUDP_Buffer* replacement);
  void Move_All_To(RudpBufferList& other);
  bool Contains(const RUDP_Buffer* buffer) const;

 private:
  RUDP_Buffer* m_head = nullptr;
  RUDP_Buffer* m_tail = nullptr;
  std::uint32_t m_count = 0;
};

}  // namespace orun
