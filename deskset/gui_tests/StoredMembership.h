#pragma once
// The party-line members the session holds, as a gui test stores them.

#include <cstdint>
#include <vector>

#include "deskset/IEditModeSession.h"

namespace orun::test {

class CStoredMembership final : public IEditModeSession {
 public:
  std::vector<std::uint8_t> GetPartyLineBuffer() const override { return buffer; }
  bool ShowSelectorAssignmentDialog() override { return false; }
  void CloseSelectorAssignmentDialog() override {}
  void PostNewSelectorAssignments() override {}
  std::vector<std::uint8_t> buffer;
};

}  // namespace orun::test
