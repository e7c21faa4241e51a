#pragma once
// The alphas store: what the Trunk Master tells of the functions of the
// other matrices (slots 0-30 by matrix number) and the alphas this server
// publishes for its own (slot 31), with the block checksums last received.
// One process-wide store, never cleared while the process runs.
//
// Threads: the task thread writes the remote slots and the checksum table
// and reads slot 31; the trunking thread writes slot 31 and reads the remote
// slots when it imports. A writer changes the data, then raises the change
// flags (release); the reader clears a flag (acquire) before it reads.
#include <atomic>
#include <cstdint>

#include "server/links/TelexProtocol.h"

namespace orun {

struct tagMatrixAlphas {
  char16_t name[9];
  std::uint32_t functionCounts[kTelexFunctionTypes];
  std::uint8_t restrictions[kTelexFunctionTypes][kTelexFunctionsPerType];  // bits 0 and 1
  char alpha4[kTelexFunctionTypes][kTelexFunctionsPerType][4];
  char alpha6[kTelexFunctionTypes][kTelexFunctionsPerType][6];
  char alpha8[kTelexFunctionTypes][kTelexFunctionsPerType][8];
  char16_t alpha8U[kTelexFunctionTypes][kTelexFunctionsPerType][8];  // all zero: deleted
  std::uint8_t matrixChanged;
  std::uint8_t typeChanged[kTelexFunctionTypes];
};

// CRC-16 (reflected 0xA001, no final inversion) over one 36-byte alpha record from seed.
std::uint16_t ComputeAlphaCrc(std::uint16_t seed, const std::uint8_t* record);

class CTelexAlphas {
 public:
  CTelexAlphas() { Reset(); }
  CTelexAlphas(const CTelexAlphas&) = delete;
  CTelexAlphas& operator=(const CTelexAlphas&) = delete;

  // Blank alphas, restrictions 3, no names, every checksum 0xE553, no flags.
  void Reset();

  tagMatrixAlphas& Matrix(int slot) { return m_matrices[slot]; }
  const tagMatrixAlphas& Matrix(int slot) const { return m_matrices[slot]; }
  // As received, byte order untouched.
  std::uint16_t& Checksum(int matrix, int type, int block) { return m_checksums[matrix][type][block]; }

  // The 36-byte record of one function as it travels and is checksummed.
  void BuildRecord(int slot, int type, int index, std::uint8_t* record) const;
  // Stores a received record (the 36 bytes after the function index).
  void StoreRecord(int slot, int type, int index, const std::uint8_t* record);
  // Every alpha of one type of one matrix blank (not deleted).
  void ClearMatrixAlphas(int slot, int type);
  void DeleteFunction(int slot, int type, int index);
  // The checksum of count records from first, seeded 0xE553.
  std::uint16_t BlockCrc(int slot, int type, int first, int count) const;

  // Raised after the data they announce; Take clears before the reader reads.
  void MarkNamesChanged();
  void MarkAlphasChanged(int slot, int type);
  bool TakeAnyChange() { return m_anyChanged.exchange(false, std::memory_order_acq_rel); }
  bool TakeNamesChanged() { return m_namesChanged.exchange(false, std::memory_order_acq_rel); }
  bool TakeAlphasChanged() { return m_alphasChanged.exchange(false, std::memory_order_acq_rel); }

 private:
  std::atomic<bool> m_anyChanged{false};
  std::atomic<bool> m_namesChanged{false};
  std::atomic<bool> m_alphasChanged{false};
  tagMatrixAlphas m_matrices[kTelexMatrices];
  std::uint16_t m_checksums[kTelexMatrices][kTelexFunctionTypes][kAlphaBlocks];
};

// The process's store.
CTelexAlphas& TelexAlphas();

}  // namespace orun
