/*
 * Checks the form of raw messages, writes header fields, copies payload bytes with bounds, and
 * keeps the linked lists that hold a link's buffers. The lists are intrusive: they chain through
 * each buffer's own next pointer and allocate nothing, so a buffer can sit on one list at a time
 * and must be taken off before it is pushed elsewhere. Head, tail and count have to change
 * together, since appending relies on the tail. Nothing here locks.
 */
#include "common/rudp/RudpProtocol.h"

#include <algorithm>

namespace orun {

bool Is_Valid_Message(const std::uint8_t* message, std::uint32_t length) {
  if (message == nullptr || length < SIZE_HEADER || length > SIZE_MESSAGE) return false;
  const std::uint8_t flags = message[2];
  const std::uint32_t payload = length - SIZE_HEADER;
  if (flags & 0x80) return false;
  const bool peer08 = flags & FLAG_PEER_08;
  const bool ack = flags & FLAG_ACK;
  // The tests run in order of precedence, so each branch need only refuse the flags tested after
  // it, plus FLAG_PEER_08 where that has no place. A START without ACK may carry 0, 6 or 12
  // payload bytes; with ACK it must be empty.
  if (flags & FLAG_START) {
    if (flags & (FLAG_KILL | FLAG_PEER_08 | FLAG_UP | FLAG_DATA | FLAG_NOP)) return false;
    return ack ? payload == 0 : (payload % 6 == 0 && payload <= 12);
  }
  if (flags & FLAG_KILL) return !(flags & (FLAG_PEER_08 | FLAG_UP | FLAG_DATA | FLAG_NOP)) && payload == 0;
  if (flags & FLAG_UP) return flags == (FLAG_UP | FLAG_ACK) && payload == 0;
  if (flags & FLAG_DATA) return !(flags & FLAG_NOP) && (!peer08 || ack) && payload > 0;
  if (flags & FLAG_NOP) return (!peer08 || ack) && payload == 0;
  if (ack) return payload == 0;
  return false;
}

void RUDP_Buffer::Set_Header(std::uint8_t dest, std::uint8_t src, std::uint8_t flags, std::uint32_t seqno,
                             std::uint32_t ackno, std::uint32_t window) {
  m_message[0] = dest;
  m_message[1] = src;
  m_message[2] = flags;
  Set_Seqno(seqno);
  Set_Ackno(ackno);
  Set_Window(window);
}

// Stores the low 16 bits, high byte first, so a wider counter wraps by itself: 0x12345 is stored
// as 0x23, 0x45.
void RUDP_Buffer::Set_Seqno(std::uint32_t seqno) {
  m_message[3] = static_cast<std::uint8_t>(seqno >> 8);
  m_message[4] = static_cast<std::uint8_t>(seqno);
}

void RUDP_Buffer::Set_Ackno(std::uint32_t ackno) {
  m_message[5] = static_cast<std::uint8_t>(ackno >> 8);
  m_message[6] = static_cast<std::uint8_t>(ackno);
}

// Returns the offset where the new bytes begin, not how many were granted. Growth is cut to the
// room left: with 10 bytes free, n = 16 adds 10. m_length must not exceed SIZE_MESSAGE, or the
// unsigned subtraction wraps.
std::uint32_t RUDP_Buffer::Append_Payload(std::uint32_t n) {
  const std::uint32_t at = offset;
  const std::uint32_t room = SIZE_MESSAGE - m_length;
  const std::uint32_t grow = std::min(n, room);
  m_length += grow;
  offset += grow;
  return at;
}

std::uint32_t Put_Payload(std::uint8_t* message, std::uint32_t length, std::uint32_t offset, const void* source,
                          std::uint32_t n) {
  // The length is tested first so that length - SIZE_HEADER cannot wrap. With 12 payload bytes,
  // offset 8 and n = 10, 4 bytes are copied.
  if (length < SIZE_HEADER || length > SIZE_MESSAGE || offset > length - SIZE_HEADER) return 0;
  const std::uint32_t count = std::min(n, length - SIZE_HEADER - offset);
  std::memcpy(message + OFST_PAYLOAD + offset, source, count);
  return count;
}

std::uint32_t Get_Payload(const std::uint8_t* message, std::uint32_t length, std::uint32_t offset,
                          void* destination, std::uint32_t n) {
  if (length < SIZE_HEADER || length > SIZE_MESSAGE || offset > length - SIZE_HEADER) return 0;
  const std::uint32_t count = std::min(n, length - SIZE_HEADER - offset);
  std::memcpy(destination, message + OFST_PAYLOAD + offset, count);
  return count;
}

void RudpBufferList::Push_Back(RUDP_Buffer* buffer) {
  buffer->next = nullptr;
  if (m_tail) m_tail->next = buffer;
  else m_head = buffer;
  m_tail = buffer;
  ++m_count;
}

RUDP_Buffer* RudpBufferList::Pop_Front() {
  RUDP_Buffer* buffer = m_head;
  if (!buffer) return nullptr;
  m_head = buffer->next;
  // A tail left on the removed buffer would make the next Push_Back link behind it and lose the
  // new entry.
  if (!m_head) m_tail = nullptr;
  buffer->next = nullptr;
  --m_count;
  return buffer;
}

RUDP_Buffer* RudpBufferList::Find_Seqno(std::uint16_t seqno) const {
  for (RUDP_Buffer* b = m_head; b; b = b->next)
    if (b->Get_Seqno() == seqno) return b;
  return nullptr;
}

// Unlinks the first match from any position; the caller then holds the buffer, or gets null when
// none matches.
RUDP_Buffer* RudpBufferList::Remove_Seqno(std::uint16_t seqno) {
  RUDP_Buffer* previous = nullptr;
  for (RUDP_Buffer* b = m_head; b; previous = b, b = b->next) {
    if (b->Get_Seqno() != seqno) continue;
    if (previous) previous->next = b->next;
    else m_head = b->next;
    if (m_tail == b) m_tail = previous;
    b->next = nullptr;
    --m_count;
    return b;
  }
  return nullptr;
}

// Puts the replacement in the same position, so order and count stay as they were. It must not be
// on a list already; if old is absent, nothing changes.
void RudpBufferList::Replace(RUDP_Buffer* old, RUDP_Buffer* replacement) {
  RUDP_Buffer* previous = nullptr;
  for (RUDP_Buffer* b = m_head; b; previous = b, b = b->next) {
    if (b != old) continue;
    replacement->next = old->next;
    if (previous) previous->next = replacement;
    else m_head = replacement;
    if (m_tail == old) m_tail = replacement;
    old->next = nullptr;
    return;
  }
}

// Appends in order behind what other already holds. Passing a non-empty list to itself would never
// finish.
void RudpBufferList::Move_All_To(RudpBufferList& other) {
  while (RUDP_Buffer* b = Pop_Front()) other.Push_Back(b);
}

// Compares the buffer's identity, not its sequence number.
bool RudpBufferList::Contains(const RUDP_Buffer* buffer) const {
  for (RUDP_Buffer* b = m_head; b; b = b->next)
    if (b == buffer) return true;
  return false;
}

}  // namespace orun
