/*
 * Turns cumulative byte and packet counters into the texts of the statistics dialog. Refresh
 * passes one snapshot to four updates: byte counters go through UpdateRates, which remembers the
 * previous reading of each direction, and packet counters through a loss window for each
 * direction. FixedText formats the figures, and Field stores them in m_texts at the slot FieldSlot
 * finds for the control id; Text reads them back the same way.
 */
#include "client/CStatisticsLogic.h"

#include <charconv>

#include "client/CounterDelta.h"

namespace orun {
namespace {

namespace Id = StatisticsControlId;

// The value fields in the order of m_texts.
constexpr std::array<int, CStatisticsLogic::kFieldCount> kFields = {
    Id::kClientName,          Id::kSendBeforeResampling,  Id::kSendAfterResampling, Id::kSendAfterEncoding,
    Id::kReceiveBeforeDecoding, Id::kReceiveAfterDecoding, Id::kReceiveAfterResampling, Id::kSendLossSecond,
    Id::kSendLossMinute,      Id::kSendLossLogin,         Id::kReceiveLossSecond,  Id::kReceiveLossMinute,
    Id::kReceiveLossLogin};

// The order matches the counters UpdateReceiveRates passes, as UpdateRates pairs the two arrays by
// index.
constexpr std::array<int, 3> kReceiveRateFields = {Id::kReceiveBeforeDecoding, Id::kReceiveAfterDecoding,
                                                   Id::kReceiveAfterResampling};
constexpr std::array<int, 3> kSendRateFields = {Id::kSendBeforeResampling, Id::kSendAfterResampling,
                                                Id::kSendAfterEncoding};
// ShowLoss writes last second, last minute and since login to these positions, so the order must
// stay.
constexpr std::array<int, 3> kReceiveLossFields = {Id::kReceiveLossSecond, Id::kReceiveLossMinute,
                                                   Id::kReceiveLossLogin};
constexpr std::array<int, 3> kSendLossFields = {Id::kSendLossSecond, Id::kSendLossMinute, Id::kSendLossLogin};

constexpr int kRateWidth = 6;
constexpr int kRatePrecision = 3;
constexpr int kLossWidth = 3;
constexpr int kLossPrecision = 1;

// The slot of a value field in kFields; kFields.size() for any other id.
std::size_t FieldSlot(int controlId) {
  // Slot 0 is the client's name; an unknown id runs to the end and gives 13, which Text answers
  // with an empty text.
  std::size_t slot = 0;
  while (slot < kFields.size() && kFields[slot] != controlId) ++slot;
  return slot;
}

// Bytes over the one-second refresh in kilobits.
double Kilobits(std::uint32_t bytes) { return static_cast<double>(bytes) * 8.0 / 1000.0; }

}  // namespace

std::string FixedText(double value, int width, int precision) {
  char text[64];
  // to_chars never consults the locale, unlike printf's "%f".
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  // Digits that do not fit into the buffer leave only the padding. The width is a minimum: with
  // width 6 and precision 3, 8.0 gets one leading blank before "8.000", while 1234.5 is written in
  // full as "1234.500".
  std::string written(text, result.ec == std::errc{} ? result.ptr : text);
  if (static_cast<int>(written.size()) < width) written.insert(0, static_cast<std::size_t>(width) - written.size(), ' ');
  return written;
}

void CStatisticsLogic::SetClientName(const std::string& text) { Field(Id::kClientName) = text; }

void CStatisticsLogic::UpdateReceiveRates(std::uint32_t beforeDecoding, std::uint32_t afterDecoding,
                                          std::uint32_t afterResampling) {
  UpdateRates(m_receiveRates, {beforeDecoding, afterDecoding, afterResampling}, kReceiveRateFields);
}

void CStatisticsLogic::UpdateSendRates(std::uint32_t beforeResampling, std::uint32_t afterResampling,
                                       std::uint32_t afterEncoding) {
  UpdateRates(m_sendRates, {beforeResampling, afterResampling, afterEncoding}, kSendRateFields);
}

void CStatisticsLogic::UpdateReceivePacketLoss(std::uint32_t received, std::uint32_t lost) {
  ShowLoss(m_receiveLoss.Update(received, lost), kReceiveLossFields);
}

void CStatisticsLogic::UpdateSendPacketLoss(std::uint32_t received, std::uint32_t lost) {
  ShowLoss(m_sendLoss.Update(received, lost), kSendLossFields);
}

void CStatisticsLogic::Refresh(const PanelStatistics& statistics) {
  UpdateReceiveRates(statistics.receiveBytesBeforeDecoding, statistics.receiveBytesAfterDecoding,
                     statistics.receiveBytesAfterResampling);
  UpdateSendRates(statistics.sendBytesBeforeResampling, statistics.sendBytesAfterResampling,
                  statistics.sendBytesAfterEncoding);
  UpdateReceivePacketLoss(statistics.packetsReceived, statistics.packetsLost);
  UpdateSendPacketLoss(statistics.serverPacketsReceived, statistics.serverPacketsLost);
}

const std::string& CStatisticsLogic::Text(int controlId) const {
  // Static, so that the reference returned for an unknown id stays valid after the call.
  static const std::string kNone;
  const std::size_t slot = FieldSlot(controlId);
  return slot < m_texts.size() ? m_texts[slot] : kNone;
}

void CStatisticsLogic::UpdateRates(RateState& state, const std::array<std::uint32_t, 3>& counters,
                                   const std::array<int, 3>& fields) {
  std::array<std::uint32_t, 3> deltas{};
  for (std::size_t i = 0; i < counters.size(); ++i) {
    deltas[i] = CounterDelta(counters[i], state.previous[i]);
    // Stored on the first call too, which gives the second call its base.
    state.previous[i] = counters[i];
  }
  // The first growth is measured from zero and would count everything since the counters began, so
  // the texts stay as they are.
  if (state.first) {
    state.first = false;
    return;
  }
  // A counter going from 10,000 to 18,000 bytes has grown by 8,000, shown as "64.000". No elapsed
  // time enters, so a refresh after two seconds would show about twice the rate.
  for (std::size_t i = 0; i < fields.size(); ++i) Field(fields[i]) = FixedText(Kilobits(deltas[i]), kRateWidth, kRatePrecision);
}

void CStatisticsLogic::ShowLoss(const PacketLossFigures& figures, const std::array<int, 3>& fields) {
  Field(fields[0]) = FixedText(figures.lastSecond, kLossWidth, kLossPrecision);
  Field(fields[1]) = FixedText(figures.lastMinute, kLossWidth, kLossPrecision);
  Field(fields[2]) = FixedText(figures.sinceLogin, kLossWidth, kLossPrecision);
}

const std::array<int, CStatisticsLogic::kFieldCount>& CStatisticsLogic::FieldIds() { return kFields; }

// An id outside kFields makes at() throw std::out_of_range instead of writing past the array.
std::string& CStatisticsLogic::Field(int controlId) {
  // Only the fields of kFields are written.
  return m_texts.at(FieldSlot(controlId));
}

}  // namespace orun
