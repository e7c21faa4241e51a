// Helper of the main-road test: feeds speech into a microphone of the
// private sound server, records speakers, and compares what was heard with
// what was spoken. Files are raw 16-bit mono little-endian samples.
//   speech_check run RATE MS LEAD_MS SPEECH MIC_FIFO [SPEAKER_FIFO OUT]...
//       writes LEAD_MS of silence, SPEECH, then silence to MIC_FIFO in 20 ms
//       blocks paced in real time for MS ms, while every SPEAKER_FIFO is
//       read into its OUT (emptied first, so nothing from before counts;
//       laid on the feed's time line, see OnFeedTimeLine);
//       at the lowest real-time priority where the system permits it (see
//       KeepTime)
//   speech_check compare RATE HEARD SPEECH LEAD_MS MIN_SIMILARITY MAX_DELAY_MS
//       prints "delay: D ms, similarity: S, clean blocks: C %": the peak of
//       the normalised cross-correlation of HEARD with SPEECH (taken a
//       quarter second at a time, see Similarity), where it lies after the
//       speech went in, and the share of 100 ms blocks of speech heard whole
//       (CleanShare); fails below MIN_SIMILARITY or beyond MAX_DELAY_MS
//   speech_check absent RATE HEARD SPEECH MAX_SIMILARITY
//       prints the similarity; fails when HEARD holds SPEECH more alike
//       than MAX_SIMILARITY (silence holds nothing)
//   speech_check levels RATE MAX_SPREAD_DB HEARD...
//       prints each HEARD's speech level (ActiveLevelDb), peak and samples
//       at full scale; fails when the levels lie more than MAX_SPREAD_DB
//       apart, when one holds nothing, or when any sample is at full scale
//       (clipped)
// Exit code 0 when the check holds, 1 when not, 2 for a usage error.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;
using Clock = std::chrono::steady_clock;

bool ReadRaw(const char* path, Samples& samples) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  samples.resize(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  return true;
}

bool WriteRaw(const std::string& path, const Samples& samples) {
  std::ofstream file(path, std::ios::binary);
  for (std::int16_t sample : samples) {
    const auto value = static_cast<std::uint16_t>(sample);
    file.put(static_cast<char>(value & 0xFF)).put(static_cast<char>(value >> 8));
  }
  return static_cast<bool>(file);
}

struct Speaker {
  int fd = -1;
  std::string out;
  Samples heard;
  long rate = 0;
  bool arrived = false;
  // When the first sample kept would have come, had every later one come at
  // the rate: the earliest of each read's time less the samples before it,
  // so one read the scheduler woke late does not move it.
  Clock::time_point origin;
};

void Drain(Speaker& speaker, bool keep) {
  std::int16_t buffer[4096];
  for (;;) {
    const ssize_t got = read(speaker.fd, buffer, sizeof buffer);
    if (got <= 0) return;
    if (!keep) continue;
    const Clock::time_point origin =
        Clock::now() - std::chrono::microseconds(static_cast<long>(speaker.heard.size()) * 1000000 / speaker.rate);
    if (!speaker.arrived || origin < speaker.origin) speaker.origin = origin;
    speaker.arrived = true;
    speaker.heard.insert(speaker.heard.end(), buffer, buffer + got / 2);
  }
}

// Records every speaker until the deadline, waking as samples come, so each
// read is timed when they come.
void Listen(std::vector<Speaker>& speakers, Clock::time_point deadline) {
  std::vector<pollfd> fds;
  for (const Speaker& speaker : speakers) fds.push_back({speaker.fd, POLLIN, 0});
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) Drain(speakers[i], true);
      else if (fds[i].revents != 0) fds[i].fd = -1;  // gone: stop waking for it
    }
  }
}

// A speaker's recording on the feed's time line. A pipe speaker releases a
// buffer of samples each time the first of them falls due: 5 ms while a
// panel plays into it, but 128 ms while idle, and the panels start playing
// just before the feed starts, so after emptying the next release can still
// be up to 128 ms away; from then on the speaker keeps real time. Counted
// from the start of the feed, the recording would run ahead by that wait and
// the delay read from it come out short by as much, even below zero; so it
// is laid from its origin, silence before.
Samples OnFeedTimeLine(const Speaker& speaker, Clock::time_point start) {
  if (!speaker.arrived) return speaker.heard;
  const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(speaker.origin - start).count();
  const long shift = static_cast<long>(waited * speaker.rate / 1000000);
  if (shift < 0)  // released ahead of the start, as a speaker may by a buffer
    return Samples(speaker.heard.begin() + std::min(static_cast<long>(speaker.heard.size()), -shift), speaker.heard.end());
  Samples placed(static_cast<std::size_t>(shift), 0);
  placed.insert(placed.end(), speaker.heard.begin(), speaker.heard.end());
  return placed;
}

// The feed stands in for a microphone's clock: on a loaded machine a feed
// woken late by the scheduler gives the pipe microphone nothing for a while
// and then a burst, which the panels and Crossbar must then carry as a delay
// (Crossbar's ring trims it a frame at a time) or drop, so the check would
// measure the load on this helper rather than the road. The lowest real-time
// priority puts it ahead of every ordinary process and behind every real-time
// thread of the road; where it is not permitted the feed runs as before.
void KeepTime() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  (void)sched_setscheduler(0, SCHED_FIFO, &param);
}

int Run(int argc, char** argv) {
  if (argc < 7 || (argc - 7) % 2 != 0) return 2;
  const long rate = std::atol(argv[2]);
  const long ms = std::atol(argv[3]);
  const long leadMs = std::atol(argv[4]);
  Samples speech;
  if (rate <= 0 || ms <= 0 || leadMs < 0 || !ReadRaw(argv[5], speech)) return 2;
  KeepTime();
  const int microphone = open(argv[6], O_WRONLY | O_CLOEXEC);  // blocks until the daemon reads
  if (microphone < 0) return 2;
  std::vector<Speaker> speakers;
  for (int i = 7; i < argc; i += 2) {
    Speaker speaker;
    speaker.fd = open(argv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    speaker.out = argv[i + 1];
    speaker.rate = rate;
    if (speaker.fd < 0) return 2;
    Drain(speaker, false);
    speakers.push_back(std::move(speaker));
  }
  Samples feed(static_cast<std::size_t>(rate * ms / 1000), 0);
  const auto lead = static_cast<std::size_t>(rate * leadMs / 1000);
  for (std::size_t i = 0; i < speech.size() && lead + i < feed.size(); ++i) feed[lead + i] = speech[i];
  const auto block = static_cast<std::size_t>(rate / 50);
  const Clock::time_point start = Clock::now();
  for (std::size_t at = 0, n = 0; at < feed.size(); at += block, ++n) {
    Listen(speakers, start + std::chrono::milliseconds(20 * n));
    const std::size_t count = std::min(block, feed.size() - at);
    if (write(microphone, feed.data() + at, count * 2) < 0) return 1;
  }
  close(microphone);
  int result = 0;
  for (Speaker& speaker : speakers) {
    Drain(speaker, true);
    close(speaker.fd);
    if (!WriteRaw(speaker.out, OnFeedTimeLine(speaker, start))) result = 1;
  }
  return result;
}

// Peak of the normalised cross-correlation of heard with speech over the
// lags in [from, to] of step; sets the lag.
double Peak(const std::vector<double>& heard, const std::vector<double>& speech, long from, long to, long step,
            long& lag) {
  double energy = 0;
  for (double s : speech) energy += s * s;
  double best = 0;
  lag = from;
  for (long l = std::max(0L, from); l <= to && l + static_cast<long>(speech.size()) <= static_cast<long>(heard.size());
       l += step) {
    double product = 0;
    double heardEnergy = 0;
    for (std::size_t i = 0; i < speech.size(); ++i) {
      const double h = heard[static_cast<std::size_t>(l) + i];
      product += h * speech[i];
      heardEnergy += h * h;
    }
    if (heardEnergy <= 0 || energy <= 0) continue;
    const double value = product / std::sqrt(heardEnergy * energy);
    if (value > best) {
      best = value;
      lag = l;
    }
  }
  return best;
}

std::vector<double> Decimated(const Samples& samples, std::size_t factor) {
  std::vector<double> out(samples.size() / factor);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double sum = 0;
    for (std::size_t k = 0; k < factor; ++k) sum += samples[i * factor + k];
    out[i] = sum / static_cast<double>(factor);
  }
  return out;
}

// The similarity and the lag (in samples) of speech in heard. A coarse
// search on quarter-rate copies finds the lag of the whole; then each
// quarter second of speech that is not near silence finds its own peak
// within 100 ms of it at the full rate, since the receive side's rate
// stabilisation moves the delay by a few milliseconds during a talk. The
// similarity is the energy-weighted mean of those peaks, the lag their median.
double Similarity(const Samples& heard, const Samples& speech, long rate, long& lag) {
  constexpr std::size_t kFactor = 4;
  lag = 0;
  if (speech.empty() || heard.size() < speech.size()) return 0;
  long coarse = 0;
  (void)Peak(Decimated(heard, kFactor), Decimated(speech, kFactor), 0,
             static_cast<long>((heard.size() - speech.size()) / kFactor), 1, coarse);
  const long centre = coarse * static_cast<long>(kFactor);
  const auto window = static_cast<std::size_t>(rate / 4);
  const long reach = rate / 10;
  double total = 0;
  for (std::int16_t v : speech) total += static_cast<double>(v) * v;
  const double quiet = total / static_cast<double>(speech.size()) * static_cast<double>(window) * 0.05;
  double weighted = 0;
  double weights = 0;
  std::vector<long> lags;
  const std::vector<double> fullHeard(heard.begin(), heard.end());
  for (std::size_t at = 0; at + window <= speech.size(); at += window) {
    const std::vector<double> piece(speech.begin() + static_cast<long>(at), speech.begin() + static_cast<long>(at + window));
    double energy = 0;
    for (double v : piece) energy += v * v;
    if (energy < quiet) continue;
    long found = 0;
    const long from = centre + static_cast<long>(at);
    const double peak = Peak(fullHeard, piece, from - reach, from + reach, 1, found);
    weighted += peak * energy;
    weights += energy;
    lags.push_back(found - static_cast<long>(at));
  }
  if (lags.empty()) return 0;
  std::nth_element(lags.begin(), lags.begin() + static_cast<long>(lags.size() / 2), lags.end());
  lag = lags[lags.size() / 2];
  return weighted / weights;
}

// The share (percent) of the 100 ms blocks of speech that are not near
// silence and that heard holds whole: a peak of the normalised
// cross-correlation of at least 0.9 within 20 ms of the lag (in samples).
// A dropped or repeated frame, a gap or a stretch inside a block brings its
// peak well below; PCM heard whole gives 0.97 and more.
double CleanShare(const Samples& heard, const Samples& speech, long rate, long lag) {
  const auto block = static_cast<std::size_t>(rate / 10);
  const long reach = rate / 50;
  double total = 0;
  for (std::int16_t v : speech) total += static_cast<double>(v) * v;
  const double quiet = total / static_cast<double>(speech.size()) * static_cast<double>(block) * 0.05;
  const std::vector<double> fullHeard(heard.begin(), heard.end());
  int blocks = 0;
  int clean = 0;
  for (std::size_t at = 0; at + block <= speech.size(); at += block) {
    const std::vector<double> piece(speech.begin() + static_cast<long>(at), speech.begin() + static_cast<long>(at + block));
    double energy = 0;
    for (double v : piece) energy += v * v;
    if (energy < quiet) continue;
    ++blocks;
    long found = 0;
    const long from = lag + static_cast<long>(at);
    if (Peak(fullHeard, piece, from - reach, from + reach, 1, found) >= 0.9) ++clean;
  }
  return blocks > 0 ? 100.0 * clean / blocks : 0;
}

int Compare(int argc, char** argv) {
  if (argc != 8) return 2;
  const long rate = std::atol(argv[2]);
  Samples heard;
  Samples speech;
  if (rate <= 0 || !ReadRaw(argv[3], heard) || !ReadRaw(argv[4], speech)) return 2;
  const long leadMs = std::atol(argv[5]);
  const double minimum = std::atof(argv[6]);
  const long maxDelayMs = std::atol(argv[7]);
  long lag = 0;
  const double similarity = Similarity(heard, speech, rate, lag);
  const long delayMs = lag * 1000 / rate - leadMs;
  std::printf("delay: %ld ms, similarity: %.3f, clean blocks: %.0f %%\n", delayMs, similarity,
              CleanShare(heard, speech, rate, lag));
  return similarity >= minimum && delayMs >= 0 && delayMs <= maxDelayMs ? 0 : 1;
}

int Absent(int argc, char** argv) {
  if (argc != 6) return 2;
  Samples heard;
  Samples speech;
  const long rate = std::atol(argv[2]);
  if (rate <= 0 || !ReadRaw(argv[3], heard) || !ReadRaw(argv[4], speech)) return 2;
  long lag = 0;
  const double similarity = Similarity(heard, speech, rate, lag);
  std::printf("similarity: %.3f\n", similarity);
  return similarity <= std::atof(argv[5]) ? 0 : 1;
}

// The level of the speech in samples, in dB below full scale: the mean
// power of its 20 ms blocks within 40 dB of the loudest one, so pauses and
// a recording's silence before and after do not count, whatever the level.
double ActiveLevelDb(const Samples& samples, long rate) {
  const std::size_t block = static_cast<std::size_t>(std::max(1L, rate / 50));
  std::vector<double> powers;
  for (std::size_t start = 0; start + block <= samples.size(); start += block) {
    double sum = 0;
    for (std::size_t i = start; i < start + block; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    powers.push_back(sum / static_cast<double>(block));
  }
  const double loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
  if (loudest <= 0) return -200;
  double sum = 0;
  int count = 0;
  for (double power : powers) {
    if (power < loudest * 1e-4) continue;
    sum += power;
    ++count;
  }
  return 10 * std::log10(sum / count / (32768.0 * 32768.0));
}

int Levels(int argc, char** argv) {
  if (argc < 5) return 2;
  const long rate = std::atol(argv[2]);
  const double maxSpreadDb = std::atof(argv[3]);
  if (rate <= 0) return 2;
  double lowest = 0;
  double highest = -200;
  bool clean = true;
  for (int i = 4; i < argc; ++i) {
    Samples heard;
    if (!ReadRaw(argv[i], heard)) return 2;
    const double level = ActiveLevelDb(heard, rate);
    int peak = 0;
    long full = 0;
    for (std::int16_t sample : heard) {
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
      if (sample == 32767 || sample == -32768) ++full;
    }
    std::printf("%s: level %.1f dBFS, peak %d, %ld samples at full scale\n", argv[i], level, peak, full);
    lowest = std::min(i == 4 ? level : lowest, level);
    highest = std::max(highest, level);
    if (full > 0 || peak == 0) clean = false;
  }
  std::printf("spread: %.1f dB\n", highest - lowest);
  return clean && highest - lowest <= maxSpreadDb ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  int result = 2;
  if (mode == "run") result = Run(argc, argv);
  else if (mode == "compare") result = Compare(argc, argv);
  else if (mode == "absent") result = Absent(argc, argv);
  else if (mode == "levels") result = Levels(argc, argv);
  if (result == 2)
    std::fprintf(stderr,
                 "usage: speech_check run RATE MS LEAD_MS SPEECH MIC_FIFO [SPEAKER_FIFO OUT]...\n"
                 "       speech_check compare RATE HEARD SPEECH LEAD_MS MIN_SIMILARITY MAX_DELAY_MS\n"
                 "       speech_check absent RATE HEARD SPEECH MAX_SIMILARITY\n"
                 "       speech_check levels RATE MAX_SPREAD_DB HEARD...\n");
  return result;
}
