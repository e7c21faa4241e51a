#pragma once
// The client statistics window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/ClientStatisticsTexts.h"

namespace orun {

// Row text colours by display state.
enum class StatisticsRowState { Idle = 0, OnLine = 1, PacketLoss = 2, OffLineAfterDisconnect = 3 };

struct StatisticsRow {
  int client = -1;
  StatisticsRowState state = StatisticsRowState::Idle;
  std::array<std::string, kStatisticsDebugColumns> texts;
  // Sort keys beside the texts.
  int family = 0;
  bool onLine = false;
  std::int64_t secondsSinceChange = -1;  // -1: never connected
  int battery = -1;
};

class IClientStatisticsView {
 public:
  virtual ~IClientStatisticsView() = default;
  // Every visible row, in the order shown.
  virtual void ShowRows(const std::vector<StatisticsRow>& rows) = 0;
  // The selected client's row (-1: none).
  virtual void SelectClient(int client) = 0;
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  virtual void ShowInformation(std::string_view text, std::string_view caption) = 0;
  virtual void CloseView() = 0;
};

}  // namespace orun
