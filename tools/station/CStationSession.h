#pragma once
// orun-station's session as its login part sees it: the audio socket of the
// station's audio, the session queue every request goes through once the
// path is proven, and the state the reader writes. A headless station keeps
// only what its steps print: the client index, the error text and the
// counters of each status response ("status response: N received, M lost").
//
// Threads: the connection thread writes through ILoginSession; the station's
// main thread reads the atomics and the error text (under m_mutex) and
// pushes into the queue.
#include <atomic>
#include <mutex>
#include <string>

#include "client/ILoginSession.h"
#include "common/net/CMessageFifo.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CIpSocket2;
class CStationOutput;

class CStationSession final : public ILoginSession {
 public:
  static constexpr std::uint16_t kQueueEntries = 50;

  CStationSession(CIpSocket2& audioSocket, CStationOutput& output) : m_socket(audioSocket), m_output(output) {}

  void SetClientIndex(int index) override { m_clientIndex.store(index, std::memory_order_release); }
  void SetLoginNames(const std::string&, const std::string&) override {}
  void SetErrorText(const std::string& text) override;
  void SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) override;
  void SetBitSet(SessionBitSet, const std::uint8_t*, std::size_t) override {}
  void ClearBitSet(SessionBitSet) override {}
  void SetBit(SessionBitSet, int) override {}
  void SetPartyLineBuffer(const std::uint8_t*, std::size_t) override {}
  void NotifyMainWindow(PanelNotification, std::int32_t) override {}
  void OnLabelListComplete() override {}
  std::uint32_t GetResetWord() const override { return 0; }
  CIpSocket2& AudioSocket() override { return m_socket; }
  bool IsConnectedToPrimary() const override { return true; }
  CMessageFifo& SessionQueue() override { return m_queue; }
  void GetAudioCounters(StatusReportPayload&) override {}

  int ClientIndex() const { return m_clientIndex.load(std::memory_order_acquire); }
  std::string ErrorText() const;
  // Any thread: queues a request (checked against the catalogue); false
  // before the path is proven, when the queue is not enabled yet.
  [[nodiscard]] bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);

 private:
  CIpSocket2& m_socket;
  CStationOutput& m_output;
  CMessageFifo m_queue{kQueueEntries};
  std::atomic<int> m_clientIndex{-1};
  mutable std::mutex m_mutex;
  std::string m_errorText;  // guarded by m_mutex
};

}  // namespace orun
