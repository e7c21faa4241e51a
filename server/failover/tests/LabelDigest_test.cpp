/*
 * Checks which edits DroppedLabels reports when one label digest replaces another, given the base
 * both came from. Each row describes a single label by three hashes, which One turns into digests,
 * and the loop compares the edit, id and names that come back. A row without an expected edit must
 * yield an empty result.
 */
#include "server/failover/LabelDigest.h"

#include <gtest/gtest.h>

#include <optional>

namespace orun {
namespace {

// One label id as base, own and kept see it: 0 absent, else the record's hash.
struct DigestRow {
  const char* what;
  bool baseKnown;
  std::uint64_t base, own, kept;
  std::optional<DroppedEdit> expected;
  const char* keptName;  // expected when dropped
};

// Hash 0 leaves the digest empty, so a deleted label is a missing entry and not an entry with a
// zero hash.
LabelDigest One(std::uint64_t hash, const char* name) {
  LabelDigest digest;
  if (hash != 0) digest[10006] = {hash, name};
  return digest;
}

TEST(LabelDigest, NamesOnlyTheEditsOfTheReplacedSideThatTheKeptOneLacks) {
  const DigestRow rows[] = {
      {"added here, absent there", true, 0, 1, 0, DroppedEdit::Added, ""},
      {"added on both sides under one id", true, 0, 1, 2, DroppedEdit::Added, "there"},
      {"added alike on both sides", true, 0, 1, 1, std::nullopt, ""},
      {"changed here only", true, 1, 2, 1, DroppedEdit::Changed, "there"},
      {"changed on both sides", true, 1, 2, 3, DroppedEdit::Changed, "there"},
      {"changed alike on both sides", true, 1, 2, 2, std::nullopt, ""},
      {"changed there only", true, 1, 1, 2, std::nullopt, ""},
      {"deleted there only", true, 1, 1, 0, std::nullopt, ""},
      {"changed here, deleted there", true, 1, 2, 0, DroppedEdit::Changed, ""},
      {"deleted here only", true, 1, 0, 1, DroppedEdit::Deleted, "there"},
      {"deleted here, changed there", true, 1, 0, 2, DroppedEdit::Deleted, "there"},
      {"deleted on both sides", true, 1, 0, 0, std::nullopt, ""},
      {"added there only", true, 0, 0, 1, std::nullopt, ""},
      {"no base: only here", false, 0, 1, 0, DroppedEdit::Added, ""},
      {"no base: otherwise there", false, 0, 1, 2, DroppedEdit::Changed, "there"},
      {"no base: alike", false, 0, 1, 1, std::nullopt, ""},
      {"no base: only there", false, 0, 0, 1, std::nullopt, ""},
  };
  for (const DigestRow& row : rows) {
    SCOPED_TRACE(row.what);
    const LabelDigest base = One(row.base, "before");
    // A null base differs from an empty one. For hashes 0, 1, 2 the known but empty base gives
    // Added, while the null base gives Changed.
    const std::vector<DroppedLabel> dropped =
        DroppedLabels(row.baseKnown ? &base : nullptr, One(row.own, "here"), One(row.kept, "there"));
    if (!row.expected) {
      EXPECT_TRUE(dropped.empty());
      continue;
    }
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].edit, *row.expected);
    EXPECT_EQ(dropped[0].labelId, 10006);
    // A deleted label has no entry on the replaced side, so its name can only come from the base.
    EXPECT_EQ(dropped[0].name, *row.expected == DroppedEdit::Deleted ? "before" : "here");
    EXPECT_EQ(dropped[0].keptName, row.keptName);
  }
}

}  // namespace
}  // namespace orun
