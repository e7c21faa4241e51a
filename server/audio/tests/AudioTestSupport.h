#pragma once
// Audio sessions for tests: a connected client with rings and a PCM codec
// (codec 0, no conversion: the decoded frame is the payload), datagrams
// whose frames carry their packet id in every sample, and a reader that
// tells which frames a ring holds.
#include <cstdint>
#include <vector>

#include "common/net/AudioDatagram.h"
#include "common/net/CPacketRingBuffer.h"
#include "server/session/CClientSession.h"
#include "server/session/tests/SessionTestSupport.h"

namespace orun::test {

inline constexpr std::uint8_t kAudioPanelType = 10;

// A logged-in, audio-active client at the system rate with codec 0 at that rate.
inline CClientSession& AudioSession(CSessionWorld& world, int client, std::uint32_t rateHz = 8000) {
  world.configuration->System().Options().audioMixSampleRateHz = rateHz;
  world.configuration->AudioSettings().Get(client)->codec = 0;
  world.AddClient(client, kAudioPanelType, "CLIENT" + std::to_string(client));
  CClientSession& session = world.Connected(client);
  session.AllocateAudioBuffers();
  session.CreateAudioCodec(0, rateHz);
  session.Audio().SetReceiveEnabled(true);
  return session;
}

// What a hand-over gives the mixer after a test set mix sets, gains or
// shifts by hand: its plan, built afresh.
inline void HandOverToMixer(CSessionWorld& world) { world.sessions.MixPlan().Build(world.sessions); }

// 20 ms of samples at rateHz, every sample equal to value.
inline std::vector<std::uint8_t> FrameOf(std::int16_t value, std::uint32_t rateHz = 8000) {
  std::vector<std::uint8_t> frame(rateHz / 50 * 2);
  for (std::size_t i = 0; i + 1 < frame.size(); i += 2) {
    frame[i] = static_cast<std::uint8_t>(value & 0xFF);
    frame[i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
  }
  return frame;
}

// One datagram of client with one frame per id, each frame's samples = id.
inline std::vector<std::uint8_t> Datagram(std::uint16_t client, const std::vector<std::uint16_t>& ids,
                                          std::uint32_t rateHz = 8000) {
  CAudioDatagramWriter writer(client);
  for (std::uint16_t id : ids) {
    const auto frame = FrameOf(static_cast<std::int16_t>(id), rateHz);
    if (!writer.AddFrame(id, frame.data(), static_cast<std::uint16_t>(frame.size()))) break;
  }
  const std::uint32_t length = writer.Finish();
  return {writer.Data(), writer.Data() + length};
}

// The value of each whole 20 ms frame the ring holds (it is emptied).
inline std::vector<int> FramesIn(CPacketRingBuffer& ring, std::uint32_t rateHz = 8000) {
  std::vector<int> values;
  std::vector<std::int16_t> frame(rateHz / 50);
  ring.StartOutput();
  for (;;) {
    std::uint32_t bytes = static_cast<std::uint32_t>(frame.size() * 2);
    if (ring.GetFillLevel() < bytes) break;
    ring.Read(frame.data(), bytes);
    values.push_back(frame[0]);
  }
  return values;
}

}  // namespace orun::test
