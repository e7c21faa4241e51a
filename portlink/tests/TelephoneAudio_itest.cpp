// Audio between the rings and the simulated board: what the playback ring
// holds is played to the line, then the 0x7F fill; the line's audio reaches
// the capture ring in order and in real time.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/net/CPacketRingBuffer.h"
#include "portlink/CTelephoneBoard.h"
#include "portlink/tests/BoardChild.h"

namespace orun {
namespace {

using boardtest::Failures;

// Byte i is i * step modulo 256: with step 7, byte 37 is 259 - 256 = 3. Both steps used are odd,
// so the sequence repeats only after 256 bytes and a lost or swapped byte shows in a comparison.
std::vector<char> Pattern(std::size_t size, int step) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * static_cast<std::size_t>(step)) & 0xFF);
  return bytes;
}

// A file that does not exist yet reads as empty, which lets the wait for the recording poll before
// anything is written.
std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(TelephoneAudio, PlaysTheRingThenFillAndCapturesTheLineInRealTime) {
  boardtest::ExpectInChild("board", "1", [] {
    Failures f;
    const std::string folder = testing::TempDir() + "boardaudio-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string feedPath = folder + "/line.raw";
    const std::string recordPath = folder + "/played.raw";
    const std::vector<char> line = Pattern(4000, 7);  // half a second
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // feed command names it.
    std::ofstream(feedPath, std::ios::binary).write(line.data(), static_cast<std::streamsize>(line.size()));
    const std::vector<char> played = Pattern(800, 3);

    CTelephoneBoard& board = CTelephoneBoard::Instance();
    f.Expect(board.Initialize() == 0, "Initialize");
    CTelephoneChannel& channel = *board.GetChannel(0);
    // The sizes exceed what the test puts in: 800 bytes to play, and 4,000 to capture, which are
    // read only once they are all there.
    CPacketRingBuffer playback(4096, "playback");
    CPacketRingBuffer capture(16000, "capture");
    // Filled before the call is answered, so that the recording starts with these bytes and not
    // with fill.
    playback.Write(played.data(), static_cast<std::uint32_t>(played.size()));
    channel.SetRings(&playback, &capture);
    f.Expect(channel.Open() == 0, "Open");
    f.Expect(boardtest::Control("feed dxxxB1C1 " + feedPath) == "OK\n", "feed");
    f.Expect(boardtest::Control("record dxxxB1C1 " + recordPath) == "OK\n", "record");
    const auto start = std::chrono::steady_clock::now();
    channel.Answer();

    f.Expect(boardtest::WaitFor([&] { return capture.GetFillLevel() >= line.size(); }), "the line's audio never arrived");
    // 4,000 bytes take 500 ms, so the bound of 480 ms leaves 20 ms of slack.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 4,000 bytes at 8,000 bytes/s: never sooner than the line gives them.
    f.Expect(elapsed >= std::chrono::milliseconds(480),
             "captured in " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) + " ms");
    std::vector<char> captured(line.size());
    // Passed in as the number of bytes wanted and checked afterwards as the number read.
    std::uint32_t length = static_cast<std::uint32_t>(captured.size());
    capture.Read(captured.data(), length);
    f.Expect(length == line.size() && captured == line, "captured bytes differ from the line's");

    // Waits for 800 + 320 = 1,120 bytes, so at least 320 bytes of fill, 40 ms, follow the pattern.
    // The file is then read again and may have grown; all bytes after the first 800 must be fill.
    f.Expect(boardtest::WaitFor([&] { return ReadFile(recordPath).size() >= played.size() + 320; }), "nothing played");
    const std::vector<char> recording = ReadFile(recordPath);
    f.Expect(std::equal(played.begin(), played.end(), recording.begin()), "played bytes out of order");
    f.Expect(std::all_of(recording.begin() + static_cast<std::ptrdiff_t>(played.size()), recording.end(),
                         [](char c) { return c == 0x7F; }),
             "an empty ring did not play 0x7F");
    // The channel was given pointers to the two rings, which are locals of this callback, so it is
    // closed before they are destroyed.
    channel.Close();
    std::filesystem::remove_all(folder);
    return f.Text();
  });
}

}  // namespace
}  // namespace orun
