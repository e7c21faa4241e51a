#pragma once
// The trunk links' figures as the status reports show them: the Telex
// trunk master link and the Delec links. The Delec trunking thread answers
// its own, the Telex trunking from its parts; the process's figures are
// server/links/ProcessTrunkingStatus.h.
//
// Threads: any thread; implementations read their own atomics.
#include <cstdint>

namespace orun {

enum class TrunkingState : std::uint8_t { NotConfigured = 1, OffLine = 2, OnLine = 3 };

struct TrunkingFigures {
  TrunkingState state = TrunkingState::NotConfigured;
  std::uint8_t inUse = 0;    // Telex: trunk ports in use; Delec: channel connections established
  std::uint8_t defined = 0;  // Telex: trunk ports defined; Delec: channel threads running
};

class ITrunkingStatus {
 public:
  virtual ~ITrunkingStatus() = default;
  virtual TrunkingFigures Telex() const = 0;
  virtual TrunkingFigures Delec() const = 0;
};

// Answers "not configured" for both.
class CNoTrunkingStatus final : public ITrunkingStatus {
 public:
  TrunkingFigures Telex() const override { return {}; }
  TrunkingFigures Delec() const override { return {}; }
};

}  // namespace orun
