#pragma once
// One observer's change marks: a byte per item type, and for the families
// with members a byte per member (client credentials, labels by id - 10000,
// fixed groups, client options, audio settings, selectors, selector volume
// gains, audio restarts, listen sets, last-connect times). Items 9, 11 and
// 13 also have a mark for their default record (index -1).
//
// Threads: any thread sets a mark (release, after writing the data it
// announces); the owning observer clears a mark (acquire) before it reads
// the data, so a change made after the clear leaves a new mark and none is
// lost. The marks are atomic bytes; nothing here takes a lock.
#include <atomic>
#include <cstdint>
#include <memory>

#include "server/config/IConfigurationChangeSink.h"

namespace orun {

class CChangeMarks {
 public:
  CChangeMarks();
  CChangeMarks(const CChangeMarks&) = delete;
  CChangeMarks& operator=(const CChangeMarks&) = delete;

  // Whether (item, index) names a mark: items without members ignore the
  // index; members take 0..count-1, and -1 for the default of 9, 11 and 13.
  static bool HasMark(ChangeItem item, int index);
  // Number of members of a family (1000, 20000, 100), 0 for a single mark.
  static int MemberCount(ChangeItem item);

  // False (nothing marked) when (item, index) names no mark.
  bool Set(ChangeItem item, int index);
  bool Test(ChangeItem item, int index) const;
  // True once after the mark was set; clears it.
  bool TestAndClear(ChangeItem item, int index);
  // The first marked member at or after `from`, cleared; -1 when none (and
  // for an item without members).
  int TakeNext(ChangeItem item, int from);
  void ClearAll();

 private:
  static int Position(ChangeItem item, int index);
  std::unique_ptr<std::atomic<std::uint8_t>[]> m_marks;
};

}  // namespace orun
