#pragma once
// What the statistics dialog shows, without its toolkit: the client's name,
// the audio rates at three stages of each direction and the packet loss of
// each direction, from the cumulative counters the session passes once a
// second (CPanelSession::RefreshStatisticsDialog).
//
// Rates are the counters' growth since the last refresh in kbit/s ("%6.3f");
// the first refresh of a direction shows none, as it has nothing to compare
// with. Losses are "%3.1f" percent (CPacketLossWindow). Numbers are written
// in the C locale whatever locale the program runs in.
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>
#include <string>

#include "client/IPanelDialogs.h"
#include "client/CPacketLossWindow.h"

namespace orun {

namespace StatisticsControlId {
inline constexpr int kClientName = 1035;
inline constexpr int kSendBeforeResampling = 1031;
inline constexpr int kSendAfterResampling = 1030;
inline constexpr int kSendAfterEncoding = 1029;
inline constexpr int kReceiveBeforeDecoding = 1027;
inline constexpr int kReceiveAfterDecoding = 1028;
inline constexpr int kReceiveAfterResampling = 1033;
inline constexpr int kSendLossSecond = 1034;
inline constexpr int kSendLossMinute = 1036;
inline constexpr int kSendLossLogin = 1037;
inline constexpr int kReceiveLossSecond = 1038;
inline constexpr int kReceiveLossMinute = 1039;
inline constexpr int kReceiveLossLogin = 1040;
}  // namespace StatisticsControlId

inline constexpr int kStatisticsTemplateDesktop = 607;
inline constexpr int kStatisticsTemplatePanel = 627;

// "%*.*f" as the C locale writes it.
std::string FixedText(double value, int width, int precision);

class CStatisticsLogic {
 public:
  static constexpr std::size_t kFieldCount = 13;

  void SetClientName(const std::string& text);
  // The cumulative byte counters of the receive filter.
  void UpdateReceiveRates(std::uint32_t beforeDecoding, std::uint32_t afterDecoding, std::uint32_t afterResampling);
  // The cumulative byte counters of the transmit filter.
  void UpdateSendRates(std::uint32_t beforeResampling, std::uint32_t afterResampling, std::uint32_t afterEncoding);
  // The receive filter's packet counters.
  void UpdateReceivePacketLoss(std::uint32_t received, std::uint32_t lost);
  // The server's counts of this client's packets (the last status response).
  void UpdateSendPacketLoss(std::uint32_t received, std::uint32_t lost);
  // All four updates from one refresh.
  void Refresh(const PanelStatistics& statistics);

  // The text of a value field (StatisticsControlId); empty for any other id.
  const std::string& Text(int controlId) const;
  // Every value field's id, the client's name first.
  static const std::array<int, kFieldCount>& FieldIds();

 private:
  // One direction's three byte counters and whether it has been read yet.
  struct RateState {
    std::array<std::uint32_t, 3> previous{};
    bool first = true;
  };
  void UpdateRates(RateState& state, const std::array<std::uint32_t, 3>& counters, const std::array<int, 3>& fields);
  void ShowLoss(const PacketLossFigures& figures, const std::array<int, 3>& fields);
  std::string& Field(int controlId);

  RateState m_receiveRates;
  RateState m_sendRates;
  CPacketLossWindow m_receiveLoss;
  CPacketLossWindow m_sendLoss;
  std::array<std::string, kFieldCount> m_texts;
};

}  // namespace orun
