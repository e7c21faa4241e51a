#pragma once
// A field of a packed record named by its place: offset, width and a mask
// applied to every byte (0xFF for whole fields, one bit for a flag). Lets the
// editing operations walk a record's fields from a table instead of writing
// one comparison per field.
#include <cstddef>
#include <cstdint>

namespace orun {

struct ByteField {
  std::size_t offset;
  std::size_t width;
  std::uint8_t mask = 0xFF;
};

// Whether the masked bytes of the field are equal in both records.
bool ByteFieldEquals(const void* a, const void* b, const ByteField& field);
// Copies the masked bits of the field; the bits outside the mask stay.
void CopyByteField(void* to, const void* from, const ByteField& field);

}  // namespace orun
