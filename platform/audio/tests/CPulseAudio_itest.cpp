/*
 * Exercises CPulseAudio and its streams against a running sound server. Audio enters and leaves
 * through the FIFOs of the daemon object, devices come and go by pactl commands, and destroying
 * the object takes the server away. Samples are judged by the share of their energy at the tone's
 * frequency, not compared one by one. Waits end as soon as the awaited thing happens and give up
 * after kWaitMs.
 */
#include "platform/audio/CPulseAudio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "common/codec/tests/ToneAnalysis.h"
#include "platform/CEvent.h"
#include "tests/support/PulseAudioDaemon.h"

namespace orun {
namespace {

using Daemon = test::CPulseAudioDaemon;
constexpr int kWaitMs = 20000;

// Name and description must match in the same entry, so a device listed with another description
// counts as missing.
bool Holds(const std::vector<AudioDeviceInfo>& devices, const char* name, const char* description) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const AudioDeviceInfo& d) { return d.name == name && d.description == description; });
}

// The count is in samples of two bytes: the 8000 used below make 16000 bytes.
std::vector<std::int16_t> Tone(std::size_t samples) {
  std::vector<std::int16_t> tone(samples);
  test::CToneGenerator(1000, Daemon::kRateHz, 8000).Fill(tone.data(), tone.size());
  return tone;
}

// Collects device events from the sound server's thread.
class CEventLog {
 public:
  void Add(const AudioDeviceEvent& event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
  }
  // The first event of kind and direction, waiting up to kWaitMs for it.
  std::optional<AudioDeviceEvent> WaitFor(AudioDeviceEvent::Kind kind, AudioDirection direction) {
    std::unique_lock lock(m_mutex);
    std::optional<AudioDeviceEvent> found;
    // The predicate is checked before the first sleep, so an event that came before the call is
    // found too. Events stay in the log, so asking again for the same kind and direction gives the
    // same first event.
    m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
      for (const AudioDeviceEvent& e : m_events) {
        if (e.kind == kind && e.direction == direction) return found = e, true;
      }
      return false;
    });
    // Empty when the time ran out without a match.
    return found;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<AudioDeviceEvent> m_events;
};

class CPulseAudioTest : public ::testing::Test {
 protected:
  // Declared before m_audio, so the server is there first and goes last. Optional, so that a test
  // can end the server and start another.
  std::optional<Daemon> m_daemon{std::in_place};
  CPulseAudio m_audio{"orun-test"};
};

TEST_F(CPulseAudioTest, ListsSinksAndSourcesByDescriptionWithoutMonitors) {
  std::vector<AudioDeviceInfo> sinks;
  std::vector<AudioDeviceInfo> sources;
  ASSERT_EQ(m_audio.ListDevices(AudioDirection::Render, sinks), 0);
  ASSERT_EQ(m_audio.ListDevices(AudioDirection::Capture, sources), 0);
  EXPECT_TRUE(Holds(sinks, Daemon::kNullSink, Daemon::kNullSinkDescription));
  EXPECT_TRUE(Holds(sinks, Daemon::kSpeaker, Daemon::kSpeakerDescription));
  EXPECT_TRUE(Holds(sources, Daemon::kMicrophone, Daemon::kMicrophoneDescription));
  // The server gives each sink a monitor source, so an exact count of one fails as soon as a
  // monitor slips through.
  EXPECT_EQ(sources.size(), 1u) << "monitors are no capture devices";
}

TEST_F(CPulseAudioTest, SamplesWrittenIntoThePipeSourceReachARecordStream) {
  std::unique_ptr<IAudioStream> stream;
  // Opened before the tone is written, so that the stream is already recording when the first
  // sample arrives.
  ASSERT_EQ(m_audio.OpenStream({AudioDirection::Capture, Daemon::kMicrophone, Daemon::kRateHz, 1, 640, "record"}, stream), 0);
  CEvent ready;
  stream->SetNotify([&] { ready.Set(); });
  // Opening a FIFO for writing without blocking fails while nobody has it open for reading, so the
  // check below also shows that the server holds the other end.
  const int fifo = open(m_daemon->MicrophoneFifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  const std::vector<std::int16_t> tone = Tone(8000);
  // The 16000 bytes fit into a Linux pipe's default 64 KiB, so one write that does not block can
  // take them all.
  ASSERT_EQ(write(fifo, tone.data(), tone.size() * 2), static_cast<ssize_t>(tone.size() * 2));
  close(fifo);
  std::vector<std::int16_t> recorded(tone.size());
  std::size_t bytes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (bytes < recorded.size() * 2 && std::chrono::steady_clock::now() < deadline) {
    std::size_t got = 0;
    ASSERT_EQ(stream->Read(reinterpret_cast<std::uint8_t*>(recorded.data()) + bytes, recorded.size() * 2 - bytes, got), 0);
    bytes += got;
    // Waits only after an empty read. The 100 ms limit covers data that arrived before the notify
    // function was set.
    if (got == 0) (void)ready.Wait(100);
  }
  ASSERT_EQ(bytes, recorded.size() * 2);
  EXPECT_GT(test::ToneEnergyFraction(recorded, 1000, Daemon::kRateHz), 0.9);
}

TEST_F(CPulseAudioTest, APlaybackStreamsSamplesArriveInThePipeSinkFifo) {
  // Without blocking, the open succeeds before there is a writer, and a read of an empty FIFO
  // returns at once.
  const int fifo = open(m_daemon->SpeakerFifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  // The server's buffer holds the whole tone, and playing starts once it is
  // full, so a busy machine cannot starve the stream midway.
  const std::vector<std::int16_t> tone = Tone(8000);
  const std::uint32_t toneBytes = static_cast<std::uint32_t>(tone.size() * 2);
  std::unique_ptr<IAudioStream> stream;
  ASSERT_EQ(m_audio.OpenStream({AudioDirection::Render, Daemon::kSpeaker, Daemon::kRateHz, 1, toneBytes, "play"}, stream), 0);
  std::size_t written = 0;
  std::vector<std::int16_t> heard;
  std::vector<std::int16_t> chunk(4096);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // The sink plays silence until the stream's samples come; keep what follows the first sound.
  while (heard.size() < 4000 && std::chrono::steady_clock::now() < deadline) {
    // Write must not exceed the writable bytes. Once the whole tone is written the difference is 0
    // and the loop only reads.
    const std::size_t room = std::min(stream->WritableBytes(), toneBytes - written);
    if (room > 0) {
      ASSERT_EQ(stream->Write(reinterpret_cast<const std::uint8_t*>(tone.data()) + written, room), 0);
      written += room;
    }
    pollfd readable{fifo, POLLIN, 0};
    // The limit brings the loop back to writing even when the FIFO stays silent.
    poll(&readable, 1, 100);
    const ssize_t got = read(fifo, chunk.data(), chunk.size() * 2);
    // A failed read gives -1, and -1 / 2 is 0, so the loop body is skipped just as for an empty
    // read.
    for (ssize_t i = 0; i < got / 2; ++i) {
      // Zeros are dropped only ahead of the first sound; later ones belong to the wave and are
      // kept.
      if (!heard.empty() || chunk[static_cast<std::size_t>(i)] != 0) heard.push_back(chunk[static_cast<std::size_t>(i)]);
    }
  }
  close(fifo);
  ASSERT_GE(heard.size(), 4000u);
  // The last read can add up to 4096 samples to 3999, which reaches past the tone's 8000 into
  // silence. The first 4000 lie within it.
  heard.resize(4000);
  EXPECT_GT(test::ToneEnergyFraction(heard, 1000, Daemon::kRateHz), 0.9);
}

TEST_F(CPulseAudioTest, DeviceVolumeSetInDecibelsOrAsAFractionReadsBack) {
  double db = 0;
  ASSERT_EQ(m_audio.SetVolumeDb(AudioDirection::Render, Daemon::kNullSink, -20.0), 0);
  ASSERT_EQ(m_audio.GetVolumeDb(AudioDirection::Render, Daemon::kNullSink, db), 0);
  EXPECT_NEAR(db, -20.0, 0.1);
  ASSERT_EQ(m_audio.SetVolumeFraction(AudioDirection::Capture, Daemon::kMicrophone, 0.15), 0);
  ASSERT_EQ(m_audio.GetVolumeDb(AudioDirection::Capture, Daemon::kMicrophone, db), 0);
  // 20 * log10(0.15) is about -16.48 dB, so the fraction is taken as an amplitude factor. The
  // tolerance leaves room for the rounding to the server's integer volume.
  EXPECT_NEAR(db, -16.5, 0.1);
  EXPECT_LT(m_audio.SetVolumeDb(AudioDirection::Render, "no_such_sink", -3.0), 0);
}

TEST_F(CPulseAudioTest, ADeviceThatComesAndGoesGivesTwoEvents) {
  CEventLog events;
  // Set before Connect, so that no event of the new connection can precede the handler.
  m_audio.SetEventHandler([&](const AudioDeviceEvent& e) { events.Add(e); });
  ASSERT_EQ(m_audio.Connect(), 0);
  // pactl prints the index of the loaded module, which the unload below needs.
  const std::string module = m_daemon->Pactl("load-module module-null-sink sink_name=orun_extra");
  // A null sink brings a monitor source with it, so the direction picks out the sink's own event.
  const std::optional<AudioDeviceEvent> added = events.WaitFor(AudioDeviceEvent::Kind::Added, AudioDirection::Render);
  ASSERT_TRUE(added);
  m_daemon->Pactl("unload-module " + module);
  const std::optional<AudioDeviceEvent> removed = events.WaitFor(AudioDeviceEvent::Kind::Removed, AudioDirection::Render);
  ASSERT_TRUE(removed);
  // The same index ties the removal to the device that was added.
  EXPECT_EQ(removed->index, added->index);
  // The handler refers to the local log, which ends before the fixture's m_audio does.
  m_audio.SetEventHandler(nullptr);
}

// A stream on a named device ends with it: the server does not move it to
// its default device (another card's microphone or speaker).
TEST_F(CPulseAudioTest, AStreamOnANamedDeviceFailsWhenTheDeviceGoesInsteadOfMoving) {
  struct Case {
    AudioDirection direction;
    const char* module;
    const char* device;
  };
  // One case per direction, as recording and playback connect through different calls.
  const Case cases[] = {
      {AudioDirection::Capture, "module-null-source source_name=orun_gone_mic", "orun_gone_mic"},
      {AudioDirection::Render, "module-null-sink sink_name=orun_gone_speaker", "orun_gone_speaker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const std::string module = m_daemon->Pactl(std::string("load-module ") + c.module);
    std::unique_ptr<IAudioStream> stream;
    const AudioStreamSpec spec{c.direction, c.device, Daemon::kRateHz, 1, 640, "orun test"};
    ASSERT_EQ(m_audio.OpenStream(spec, stream), 0);
    CEvent notified;
    stream->SetNotify([&] { notified.Set(); });
    // Still 0 before the unload, so the failure seen later comes from the device's removal.
    EXPECT_EQ(stream->Failure(), 0);
    m_daemon->Pactl("unload-module " + module);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (stream->Failure() == 0 && std::chrono::steady_clock::now() < end) (void)notified.Wait(100);
    EXPECT_LT(stream->Failure(), 0) << "the stream went on, moved to another device";
    std::size_t got = 0;
    std::int16_t samples[8] = {};
    // Read and Write refuse a stream that is no longer ready, so the owner learns of the loss from
    // them as well as from Failure.
    EXPECT_LT(c.direction == AudioDirection::Capture ? stream->Read(samples, sizeof samples, got)
                                                     : stream->Write(samples, sizeof samples),
              0);
  }
}

TEST_F(CPulseAudioTest, ALostServerIsReportedAndTheNextCallConnectsAgain) {
  CEventLog events;
  m_audio.SetEventHandler([&](const AudioDeviceEvent& e) { events.Add(e); });
  ASSERT_EQ(m_audio.Connect(), 0);
  EXPECT_EQ(m_audio.ServiceLossCount(), 0u);
  m_daemon.reset();
  ASSERT_TRUE(events.WaitFor(AudioDeviceEvent::Kind::ServiceLost, AudioDirection::Render));
  // Read right after the event arrives, so the loss has to be counted before the handler is
  // called.
  EXPECT_EQ(m_audio.ServiceLossCount(), 1u) << "counted as the server went";
  std::vector<AudioDeviceInfo> sinks;
  // No server is running now. Both calls try a new connection and fail, and since neither gets
  // ready the count stays at 1.
  EXPECT_LT(m_audio.ListDevices(AudioDirection::Render, sinks), 0);
  EXPECT_LT(m_audio.Connect(), 0);
  EXPECT_EQ(m_audio.ServiceLossCount(), 1u) << "a connection that never came up lost nothing";
  m_daemon.emplace();  // a new server
  // No Connect in between: listing has to replace the dead context by itself.
  ASSERT_EQ(m_audio.ListDevices(AudioDirection::Render, sinks), 0);
  EXPECT_TRUE(Holds(sinks, Daemon::kNullSink, Daemon::kNullSinkDescription));
  EXPECT_EQ(m_audio.ServiceLossCount(), 1u);
  m_audio.SetEventHandler(nullptr);
}

}  // namespace
}  // namespace orun
