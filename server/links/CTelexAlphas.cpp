#include "server/links/CTelexAlphas.h"

#include <cstring>

#include "common/base/Crc16.h"

namespace orun {

std::uint16_t ComputeAlphaCrc(std::uint16_t seed, const std::uint8_t* record) {
  return ComputeCrc16(seed, record, kAlphaRecordBytes);
}

void CTelexAlphas::Reset() {
  for (tagMatrixAlphas& m : m_matrices) {
    std::memset(m.name, 0, sizeof m.name);
    std::memset(m.functionCounts, 0, sizeof m.functionCounts);
    std::memset(m.restrictions, 3, sizeof m.restrictions);
    for (int type = 0; type < kTelexFunctionTypes; ++type) ClearMatrixAlphas(static_cast<int>(&m - m_matrices), type);
    m.matrixChanged = 0;
    std::memset(m.typeChanged, 0, sizeof m.typeChanged);
  }
  for (auto& matrix : m_checksums)
    for (auto& type : matrix)
      for (std::uint16_t& block : type) block = kAlphaCrcSeed;
  m_anyChanged.store(false, std::memory_order_release);
  m_namesChanged.store(false, std::memory_order_release);
  m_alphasChanged.store(false, std::memory_order_release);
}

void CTelexAlphas::ClearMatrixAlphas(int slot, int type) {
  tagMatrixAlphas& m = m_matrices[slot];
  std::memset(m.alpha4[type], ' ', sizeof m.alpha4[type]);
  std::memset(m.alpha6[type], ' ', sizeof m.alpha6[type]);
  std::memset(m.alpha8[type], ' ', sizeof m.alpha8[type]);
  for (auto& alpha : m.alpha8U[type])
    for (char16_t& c : alpha) c = u' ';
}

void CTelexAlphas::DeleteFunction(int slot, int type, int index) {
  std::memset(m_matrices[slot].alpha8U[type][index], 0, sizeof m_matrices[slot].alpha8U[type][index]);
}

void CTelexAlphas::BuildRecord(int slot, int type, int index, std::uint8_t* record) const {
  const tagMatrixAlphas& m = m_matrices[slot];
  std::memcpy(record, m.alpha4[type][index], 4);
  const std::uint8_t r = m.restrictions[type][index];
  record[4] = static_cast<std::uint8_t>((r & 1) << 1 | (r & 2) << 1);
  record[5] = 0;
  std::memcpy(record + 6, m.alpha6[type][index], 6);
  std::memcpy(record + 12, m.alpha8[type][index], 8);
  std::memset(record + 20, 0, 16);
  // Big-endian up to the first zero character; the rest stays zero.
  for (int i = 0; i < 8 && m.alpha8U[type][index][i] != 0; ++i) PutBe16(record + 20 + 2 * i, m.alpha8U[type][index][i]);
}

void CTelexAlphas::StoreRecord(int slot, int type, int index, const std::uint8_t* record) {
  tagMatrixAlphas& m = m_matrices[slot];
  std::memcpy(m.alpha4[type][index], record, 4);
  m.restrictions[type][index] = static_cast<std::uint8_t>((record[4] >> 1) & 3);
  std::memcpy(m.alpha6[type][index], record + 6, 6);
  std::memcpy(m.alpha8[type][index], record + 12, 8);
  for (int i = 0; i < 8; ++i) m.alpha8U[type][index][i] = GetBe16(record + 20 + 2 * i);
}

std::uint16_t CTelexAlphas::BlockCrc(int slot, int type, int first, int count) const {
  std::uint16_t crc = kAlphaCrcSeed;
  std::uint8_t record[kAlphaRecordBytes];
  for (int i = first; i < first + count; ++i) {
    BuildRecord(slot, type, i, record);
    crc = ComputeAlphaCrc(crc, record);
  }
  return crc;
}

void CTelexAlphas::MarkNamesChanged() {
  m_namesChanged.store(true, std::memory_order_release);
  m_anyChanged.store(true, std::memory_order_release);
}

void CTelexAlphas::MarkAlphasChanged(int slot, int type) {
  m_matrices[slot].typeChanged[type] = 1;
  m_matrices[slot].matrixChanged = 1;
  m_alphasChanged.store(true, std::memory_order_release);
  m_anyChanged.store(true, std::memory_order_release);
}

CTelexAlphas& TelexAlphas() {
  static CTelexAlphas* store = new CTelexAlphas;  // lives for the process; ~9 MB, never freed at exit
  return *store;
}

}  // namespace orun
