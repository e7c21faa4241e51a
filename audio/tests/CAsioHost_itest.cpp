#include "audio/CAsioHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "common/codec/tests/ToneAnalysis.h"
#include "platform/CEvent.h"
#include "platform/audio/CJackClient.h"
#include "tests/support/JackDaemon.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr std::uint32_t kJackRateHz = 48000;
constexpr std::uint32_t kNetworkRateHz = 16000;
constexpr std::uint32_t kWaitMs = 20000;
#if defined(__SANITIZE_ADDRESS__)
// A sanitizer slows our periods past the server's deadlines: the server then
// skips them, so what the probe hears says nothing about our audio. The path
// still runs, for the sanitizer's sake.
constexpr bool kPeriodsKeepTime = false;
#else
constexpr bool kPeriodsKeepTime = true;
#endif

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The server makes a connection visible to other clients at its next
// period, which a loaded machine delays.
bool ConnectedSoon(const CJackClient& client, const std::string& port, const std::string& ours) {
  return test::WaitFor([&] { return Contains(client.ConnectionsOf(port), ours); });
}

// Checks a 1 kHz tone block by block: 2 ms blocks (two whole periods of
// the tone) that carry sound must carry the tone. A server without real-time
// scheduling skips late periods (on a loaded machine, under a sanitizer),
// which leaves silence or a phase jump in a few blocks, not a wrong pitch in
// all of them. Returns the share of sounding blocks that are tonal; sets
// soundingShare to the share of blocks that sound at all.
double TonalShare(const std::vector<std::int16_t>& signal, std::uint32_t rateHz, double& soundingShare) {
  const std::size_t block = rateHz / 500;
  int blocks = 0;
  int sounding = 0;
  int tonal = 0;
  for (std::size_t start = 0; start + block <= signal.size(); start += block, ++blocks) {
    const std::vector<std::int16_t> part(signal.begin() + static_cast<std::ptrdiff_t>(start),
                                         signal.begin() + static_cast<std::ptrdiff_t>(start + block));
    if (test::Rms(part) < 2000) continue;
    ++sounding;
    tonal += test::ToneEnergyFraction(part, 1000, rateHz) > 0.9;
  }
  soundingShare = blocks ? static_cast<double>(sounding) / blocks : 0.0;
  return sounding ? static_cast<double>(tonal) / sounding : 0.0;
}

// A second JACK client standing for the sound card: it hears what our
// output port plays and speaks a 1 kHz tone into our input port.
class CProbe final : public IJackEvents {
 public:
  static constexpr std::size_t kFrames = 24000;  // 0.5 s at 48 kHz

  explicit CProbe(const std::string& server) : m_heard(kFrames), m_tone(kFrames) {
    test::CToneGenerator(1000, kJackRateHz, 8000).Fill(m_tone.data(), m_tone.size());
    if (!m_client.Open(server, "probe", *this)) throw std::runtime_error("probe cannot reach jackd");
    m_listen = m_client.RegisterPort("listen", JackPortDirection::Input);
    m_speak = m_client.RegisterPort("speak", JackPortDirection::Output);
    // libjack's own hand-over to its thread is invisible to ThreadSanitizer.
    m_ready.store(true, std::memory_order_release);
    if (m_listen < 0 || m_speak < 0 || !m_client.Activate()) throw std::runtime_error("probe has no ports");
  }
  ~CProbe() override { m_client.Close(); }

  CJackClient& Client() { return m_client; }
  bool Connect() {
    return m_client.Connect("orun:out_1", m_client.PortName(m_listen)) && m_client.Connect(m_client.PortName(m_speak), "orun:in_1");
  }
  // What it heard from the first sound on, once it has kFrames of that.
  std::vector<std::int16_t> Heard(std::uint32_t waitMs) {
    if (!m_full.Wait(waitMs)) return {};
    return m_heard;
  }

  void OnProcess(std::uint32_t frames) override {
    if (!m_ready.load(std::memory_order_acquire)) return;
    const float* in = m_client.PortBuffer(m_listen, frames);
    float* out = m_client.PortBuffer(m_speak, frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
      out[i] = static_cast<float>(m_tone[m_spoken++ % m_tone.size()]) / 32767.5f;
      if (m_count == kFrames || (m_count == 0 && in[i] == 0.0f)) continue;
      m_heard[m_count++] = static_cast<std::int16_t>(in[i] * 32767.5f);
      if (m_count == kFrames) m_full.Set();
    }
  }
  void OnShutdown() override {}
  void OnBufferSize(std::uint32_t) override {}
  void OnSampleRate(std::uint32_t) override {}

 private:
  CJackClient m_client;
  int m_listen = -1;
  int m_speak = -1;
  std::vector<std::int16_t> m_heard;  // the process thread's until m_full
  std::vector<std::int16_t> m_tone;
  std::size_t m_count = 0;
  std::size_t m_spoken = 0;
  CEvent m_full;
  std::atomic<bool> m_ready{false};
};

// Detaches a ring from the host however the test ends.
class CAttachment {
 public:
  CAttachment(CAsioHost& host, int index) : m_host(host), m_index(index) {}
  ~CAttachment() { m_host.ReleaseRingBuffer(m_index); }
  CAttachment(const CAttachment&) = delete;
  CAttachment& operator=(const CAttachment&) = delete;
  int Index() const { return m_index; }

 private:
  CAsioHost& m_host;
  int m_index;
};

class CAsioHostJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    // libjack stops its threads by cancelling them, and ThreadSanitizer's
    // runtime deadlocks on that. The host's thread contract is checked under
    // ThreadSanitizer with the fake client instead.
    GTEST_SKIP() << "libjack's thread cancellation deadlocks ThreadSanitizer";
#endif
    m_daemon.emplace(kJackRateHz, 1024);  // long periods: few overruns without real-time scheduling
    m_host.emplace(m_client, m_daemon->Name());
    ASSERT_TRUE(m_host->CreateDriverList());
    ASSERT_TRUE(m_host->LoadDriver("JACK"));
    m_host->StartDriverWithReferenceCount();
    ASSERT_TRUE(m_host->IsStarted());
  }
  void TearDown() override {
    if (IsSkipped()) return;
    m_host->StopDriverWithReferenceCount();
    m_host->UnloadDriver();
  }

  std::optional<test::CJackDaemon> m_daemon;
  CJackClient m_client;
  std::optional<CAsioHost> m_host;
};

TEST_F(CAsioHostJackTest, OurPortsAreConnectedToThePhysicalPortsTheirChannelsAreNamedAfter) {
  EXPECT_EQ(m_host->GetDriverInputNames(10), (std::vector<std::string>{"system:capture_1", "system:capture_2"}));
  EXPECT_EQ(m_host->GetDriverOutputNames(10), (std::vector<std::string>{"system:playback_1", "system:playback_2"}));
  CProbe probe(m_daemon->Name());
  EXPECT_TRUE(ConnectedSoon(probe.Client(), "system:capture_2", "orun:in_2"));
  EXPECT_TRUE(ConnectedSoon(probe.Client(), "system:playback_1", "orun:out_1"));
  std::uint32_t rate = 0;
  ASSERT_TRUE(m_host->GetSampleRate(rate));
  EXPECT_EQ(rate, kJackRateHz);
}

TEST_F(CAsioHostJackTest, ToneCrossesBetweenNetworkRateRingsAndTheServerRate) {
  CPacketRingBuffer playback(64000, "playback");
  CPacketRingBuffer capture(64000, "capture");
  std::vector<std::int16_t> tone(kNetworkRateHz);  // 1 s at 16 kHz
  test::CToneGenerator(1000, kNetworkRateHz, 8000).Fill(tone.data(), tone.size());
  playback.Write(tone.data(), static_cast<std::uint32_t>(tone.size() * 2));
  CProbe probe(m_daemon->Name());
  ASSERT_TRUE(probe.Connect());
  CAttachment in(*m_host, m_host->SetStreamingRingBuffer("system:capture_1", &capture, kNetworkRateHz));
  CAttachment out(*m_host, m_host->SetPlaybackRingBuffer("system:playback_1", &playback, kNetworkRateHz));
  ASSERT_GE(in.Index(), 0);
  ASSERT_GE(out.Index(), 0);
  std::vector<std::int16_t> heard = probe.Heard(kPeriodsKeepTime ? kWaitMs : 1000);
  if (!kPeriodsKeepTime) return;
  ASSERT_EQ(heard.size(), CProbe::kFrames);
  double sounding = 0;
  EXPECT_GT(TonalShare(heard, kJackRateHz, sounding), 0.8);
  EXPECT_GT(sounding, 0.1);

  m_host->ReleaseRingBuffer(in.Index());  // no period adds to what is read below
  std::vector<std::int16_t> spoken(capture.GetFillLevel() / 2);
  std::uint32_t bytes = static_cast<std::uint32_t>(spoken.size() * 2);
  capture.Read(spoken.data(), bytes);
  ASSERT_GT(spoken.size(), 4000u);  // at least the 0.5 s the probe listened
  EXPECT_GT(TonalShare(spoken, kNetworkRateHz, sounding), 0.8);
  EXPECT_GT(sounding, 0.1);
}

TEST_F(CAsioHostJackTest, ARestartedServerRaisesTheResetRequestAndTheHostReconnects) {
  m_daemon->Restart();
  for (std::uint32_t waited = 0; waited < kWaitMs && !m_host->IsResetRequested(); waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(m_host->IsResetRequested());
  m_host->ProcessResetRequest();
  EXPECT_FALSE(m_host->IsResetRequested());
  EXPECT_TRUE(m_host->IsStarted());
  CProbe probe(m_daemon->Name());
  EXPECT_TRUE(ConnectedSoon(probe.Client(), "system:capture_1", "orun:in_1"));
  EXPECT_TRUE(ConnectedSoon(probe.Client(), "system:playback_2", "orun:out_2"));
}

}  // namespace
}  // namespace orun
