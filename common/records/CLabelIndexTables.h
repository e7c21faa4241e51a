#pragma once
// The index tables of the label list: for every (system category, system
// index, kind) a table from number to label id, with the highest number
// registered since the last clear and an in-use flag per system.
//
//   local  32 systems x kinds 0..2: 1000 clients, 50 party lines, 100 fixed groups
//   RTS    31 systems x kinds 0..8: 960 numbers each
//   Delec   6 systems x channels 0..63: 200 keys each
//
// Local kinds 3 and 4 (route, relay) have no table. Every lookup and write
// is checked against these shapes, so no identity from a file or a peer can
// reach outside a table. All entries live in one heap block.
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <cstdint>
#include <memory>

namespace orun {

class CLabelIndexTables {
 public:
  CLabelIndexTables();
  CLabelIndexTables(const CLabelIndexTables&) = delete;
  CLabelIndexTables& operator=(const CLabelIndexTables&) = delete;

  // Every entry -1, every highest number 0, every in-use flag clear.
  void Clear();

  // Sets the system's in-use flag and writes labelId (-1 unregisters) at the
  // number, raising the highest number. A local route or relay only sets the
  // flag. False (nothing written) when the system, kind or number is outside
  // the tables.
  bool Register(int category, int systemIndex, int kind, int number, std::int16_t labelId);

  // The label id at the number: -1 when empty (0 also reads as empty) or
  // when the identity is outside the tables.
  std::int16_t Find(int category, int systemIndex, int kind, int number) const;

  // Highest number registered in the table; 0 when there is no such table.
  int Highest(int category, int systemIndex, int kind) const;
  bool IsSystemInUse(int category, int systemIndex) const;
  // Whether (category, systemIndex, kind) names a table.
  static bool HasTable(int category, int systemIndex, int kind);
  // Number of entries of the tables of a category's kind (1000, 50, 100, 960, 200).
  static int Capacity(int category, int kind);
  // Systems and kinds per category (32/3, 31/9, 6/64); 0 for other categories.
  static int SystemCount(int category);
  static int KindCount(int category);

  // Walk order of GetNextLabel: the first registered label at a number from
  // `from` up to the highest number of the table. -1 when none.
  std::int16_t FindFrom(int category, int systemIndex, int kind, int from) const;

 private:
  static int TableNumber(int category, int systemIndex, int kind);
  static int SystemNumber(int category, int systemIndex);

  std::unique_ptr<std::int16_t[]> m_entries;
  std::unique_ptr<std::uint16_t[]> m_highest;  // per table
  std::unique_ptr<std::uint8_t[]> m_inUse;     // per system
};

}  // namespace orun
