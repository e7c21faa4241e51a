/*
 * Keeps one mutex over the recorded lines and the defined ports, so the link's thread can add
 * calls while the test reads them. Overrides that act go through Record; the two queries are
 * answered from what the test gave to Define and leave no line.
 */
#pragma once
// The trunk bookkeeping as the Trunk Master link sees it, recording every
// call as one line of text; defined ports and their allocation counts are set
// by the test. Any thread may call it.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/links/ITelexTrunking.h"

namespace orun::test {

class CRecordingTrunking : public ITelexTrunking {
 public:
  // Returns a copy made under the lock, so the caller can compare it while further calls are being
  // recorded.
  std::vector<std::string> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  // One count serves all defined ports: a later Define for another port replaces it for the
  // earlier ones as well.
  void Define(int port, int localAssignments) {
    std::lock_guard lock(m_mutex);
    m_defined.insert(port);
    m_assignments = localAssignments;
  }

  // This only records. The port does not become defined for IsTrunkDefined, which knows just the
  // ports given to Define.
  void DefineTrunk(int port, int trunk) override { Record("DefineTrunk", {port, trunk}); }
  void UndefineTrunk(int port) override { Record("UndefineTrunk", {port}); }
  bool IsTrunkDefined(int port) const override {
    std::lock_guard lock(m_mutex);
    return m_defined.count(port) > 0;
  }
  // An undefined port has 0 assignments, whatever count was set.
  int LocalAssignmentCount(int port) const override { return IsTrunkDefined(port) ? m_assignments : 0; }
  void SetTrunkAllocation(int port, int l, int lt, int li, int r, int m, int rt, int ri) override {
    Record("SetTrunkAllocation", {port, l, lt, li, r, m, rt, ri});
  }
  void FinishTrunkAllocation(int port) override { Record("FinishTrunkAllocation", {port}); }
  // Only the size of talk and the first byte of each span are kept, with -1 for an empty span.
  // Port 9 with two talk bytes starting with 1 and no listen bytes gives "ApplyTrunkCrosspoints 9
  // 2 1 -1".
  void ApplyTrunkCrosspoints(int port, std::span<const std::uint8_t> talk, std::span<const std::uint8_t> listen) override {
    Record("ApplyTrunkCrosspoints", {port, static_cast<int>(talk.size()), talk.empty() ? -1 : talk[0],
                                     listen.empty() ? -1 : listen[0]});
  }
  void SetNoTrunksAvailable(int li, int m, int rt, int ri) override { Record("SetNoTrunksAvailable", {li, m, rt, ri}); }
  void SetIncomingCallTally(int port, int m, int ct, int ci, int tt, int ti, bool on) override {
    Record("SetIncomingCallTally", {port, m, ct, ci, tt, ti, on ? 1 : 0});
  }
  void ResendAllocationRequests() override { Record("ResendAllocationRequests", {}); }
  void ValidateRequest(int port, int lt, int li, int m, int rt, int ri) override {
    Record("ValidateRequest", {port, lt, li, m, rt, ri});
  }
  void MonitorFunctionForActivity(int type, int index, bool on) override {
    Record("MonitorFunctionForActivity", {type, index, on ? 1 : 0});
  }
  void KillBusyTally(int li, int m, int rt, int ri) override { Record("KillBusyTally", {li, m, rt, ri}); }
  // A call with talking false leaves no line, so a test cannot tell it from no call at all.
  void SetSystemTalking(int matrix, bool talking) override {
    if (talking) Record("SetSystemTalking", {matrix});  // the silent ones are the rule
  }

 private:
  // The line is built before the lock is taken, which keeps the locked part to the append.
  void Record(const char* name, std::initializer_list<int> values) {
    std::string line = name;
    for (const int v : values) line += " " + std::to_string(v);
    std::lock_guard lock(m_mutex);
    m_calls.push_back(line);
  }

  // Mutable because the const queries lock it too.
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::set<int> m_defined;
  int m_assignments = 0;
};

}  // namespace orun::test
