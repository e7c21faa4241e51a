#pragma once
// Shared pieces of the console store's tests: an expected byte image built
// field by field, and named label records as the server sends them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/tests/ClientTablesSupport.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleStore.h"
#include "tests/support/PackedValue.h"

namespace orun::test {

// A record image that starts all zero; fields are written little-endian at offsets.
class CByteImage {
 public:
  explicit CByteImage(std::size_t size) : m_bytes(size, 0) {}
  CByteImage& U8(std::size_t at, std::uint8_t v) { return Put(at, &v, 1); }
  CByteImage& U16(std::size_t at, std::uint16_t v) { return Put(at, &v, 2); }
  CByteImage& U32(std::size_t at, std::uint32_t v) { return Put(at, &v, 4); }
  const std::uint8_t* data() const { return m_bytes.data(); }
  std::size_t size() const { return m_bytes.size(); }

  // The first offset where the record differs, or -1.
  int FirstDifference(const void* record) const {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
      if (bytes[i] != m_bytes[i]) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  CByteImage& Put(std::size_t at, const void* v, std::size_t n) {
    std::memcpy(&m_bytes[at], v, n);
    return *this;
  }
  std::vector<std::uint8_t> m_bytes;
};

// A label record as the server sends it, with a selector name.
inline tagLabelInfo Named(tagLabelInfo record, const char* selectorName) {
  SetWideField(record.selectorName, selectorName);
  return record;
}

// The store is 2 MB of tables: tests keep it on the heap.
inline std::unique_ptr<CConsoleStore> NewStore() { return std::make_unique<CConsoleStore>(); }

}  // namespace orun::test
