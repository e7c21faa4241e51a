/*
 * Gives the login part a session whose setters store what they receive in public fields, for a
 * test to compare later. The setters run under one mutex, and a test reads the fields through Read
 * while a link's thread may still be writing. The reset word and the primary flag are read without
 * the mutex, so they must be set before a link starts. The socket and the queue are handed out by
 * reference and belong to this object, which has to outlive the link using them.
 */
#pragma once
// A login session that records what the login part writes into it, for
// tests; its audio socket and queue are real.
#include <bitset>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/ILoginSession.h"
#include "common/net/CIpSocket2.h"
#include "common/net/CMessageFifo.h"

namespace orun::test {

class CRecordingLoginSession final : public ILoginSession {
 public:
  void SetClientIndex(int index) override { Locked([&] { clientIndex = index; }); }
  void SetLoginNames(const std::string& label, const std::string& listenOnly) override {
    Locked([&] { names = label + "|" + listenOnly; });
  }
  void SetErrorText(const std::string& text) override { Locked([&] { errorText = text; }); }
  void SetStatusResponse(std::uint32_t received, std::uint32_t lost) override {
    Locked([&] { statusResponses.emplace_back(received, lost); });
  }
  void SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) override {
    Locked([&] {
      // Bit i comes from byte i / 8, lowest bit first, so bit 10 is bit 2 of byte 1. The reset
      // clears what a short buffer does not reach, and the second loop bound drops input past
      // 20000 bits.
      auto& bits = Set(set);
      bits.reset();
      for (std::size_t i = 0; i < count * 8 && i < bits.size(); ++i) bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    });
  }
  void ClearBitSet(SessionBitSet set) override { Locked([&] { Set(set).reset(); }); }
  // bitset::set throws std::out_of_range past bit 19999; a negative bit becomes a huge index and
  // throws too.
  void SetBit(SessionBitSet set, int bit) override { Locked([&] { Set(set).set(static_cast<std::size_t>(bit)); }); }
  void SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) override {
    Locked([&] { partyLine.assign(bytes, bytes + count); });
  }
  void NotifyMainWindow(PanelNotification id, std::int32_t value) override {
    Locked([&] { notifications.emplace_back(static_cast<int>(id), value); });
  }
  void OnLabelListComplete() override { Locked([&] { ++labelListsComplete; }); }
  std::uint32_t GetResetWord() const override { return resetWord; }
  CIpSocket2& AudioSocket() override { return socket; }
  bool IsConnectedToPrimary() const override { return connectedToPrimary; }
  CMessageFifo& SessionQueue() override { return queue; }
  void GetAudioCounters(StatusReportPayload& report) override { report.packetsReceived = 7; }

  // The result is returned by value, so it can be used after the mutex is released. The mutex is
  // not recursive: f must not call Read or a setter.
  template <class F>
  auto Read(F f) {
    std::lock_guard lock(m_mutex);
    return f();
  }
  std::vector<std::pair<int, std::int32_t>> Notifications() {
    return Read([&] { return notifications; });
  }
  std::string ErrorText() {
    return Read([&] { return errorText; });
  }

  // Guarded by m_mutex once a link runs.
  int clientIndex = -2;
  std::string names;
  std::string errorText;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> statusResponses;
  std::bitset<20000> talkRestore, listenRestore, clientStates, systemStates;
  std::vector<std::uint8_t> partyLine;
  std::vector<std::pair<int, std::int32_t>> notifications;
  int labelListsComplete = 0;
  // Set before a link starts.
  std::uint32_t resetWord = 0x1234;
  bool connectedToPrimary = true;
  CIpSocket2 socket;
  CMessageFifo queue{50};

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard lock(m_mutex);
    f();
  }
  // Returns a reference into guarded data, so the caller must hold m_mutex.
  std::bitset<20000>& Set(SessionBitSet set) {
    switch (set) {
      case SessionBitSet::ClientConnectionState: return clientStates;
      case SessionBitSet::SystemConnectionState: return systemStates;
      case SessionBitSet::TalkRestore: return talkRestore;
      case SessionBitSet::ListenRestore: return listenRestore;
    }
    return talkRestore;
  }
  std::mutex m_mutex;
};

}  // namespace orun::test
