/*
 * Writes each request as its short name followed by its arguments, in call order, into a public
 * list that a test compares or clears directly.
 */
#pragma once
// The requests the trunk bookkeeping sends to the Trunk Master, recorded as
// one line of text each.
#include <string>
#include <vector>

#include "server/links/ITelexRequestSender.h"

namespace orun::test {

class CRecordingSender : public ITelexRequestSender {
 public:
  std::vector<std::string> sent;
  void SendTrunkAllocationRequest(int trunk, int lt, int li, int m, int rt, int ri, bool talk, bool listen) override {
    // The bools widen to int, so talk without listen ends the line in "1 0".
    sent.push_back(Line("alloc", {trunk, lt, li, m, rt, ri, talk, listen}));
  }
  void SendTrunkDeallocationRequest(int trunk, int lt, int li, int m, int rt, int ri) override {
    sent.push_back(Line("dealloc", {trunk, lt, li, m, rt, ri}));
  }
  void SendFunctionActive(int type, int index, bool active) override { sent.push_back(Line("active", {type, index, active})); }
  void SendLocalAlphas(int type, int first, int count) override { sent.push_back(Line("alphas", {type, first, count})); }

 private:
  // One space goes before each value: "alphas" with 1, 0 and 8 gives "alphas 1 0 8".
  static std::string Line(const char* name, std::initializer_list<int> values) {
    std::string line = name;
    for (const int v : values) line += " " + std::to_string(v);
    return line;
  }
};

}  // namespace orun::test
