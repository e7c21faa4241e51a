// Reading a log in chunks: backwards from its end to the byte-order mark,
// text written meanwhile first, a shrunk log, and the error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/net/MessageSend.h"
#include "platform/Text.h"
#include "server/admin/CAdministrationLogReader.h"
#include "server/admin/tests/DrivenConsole.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// A decoded chunk: offset is the file position of its first text byte, and first stays 0 when the
// chunk holds no text.
struct Chunk {
  std::int64_t offset = -1;
  std::size_t textBytes = 0;
  char first = 0;
};

// A chunk is laid out as an 8-byte offset, the text and two zero bytes, so 10 bytes are overhead:
// a payload of 5000 bytes carries 4990 of text. The offset is copied out because the buffer need
// not be aligned for a 64-bit read.
Chunk Parse(const BuiltPayload& payload) {
  Chunk chunk;
  EXPECT_GE(payload.length, 10u);
  std::memcpy(&chunk.offset, payload.bytes.get(), 8);
  chunk.textBytes = payload.length - 10;
  if (chunk.textBytes > 0) chunk.first = static_cast<char>(payload.bytes[8]);
  EXPECT_EQ(payload.bytes[payload.length - 1], 0);
  EXPECT_EQ(payload.bytes[payload.length - 2], 0);
  return chunk;
}

// Error answers have no offset in front: the whole payload is UTF-16 text with its terminator,
// which is checked and then removed.
std::string Text(const BuiltPayload& payload) {
  std::u16string wide(payload.length / 2, u'\0');
  std::memcpy(wide.data(), payload.bytes.get(), payload.length);
  EXPECT_EQ(wide.back(), u'\0');
  wide.pop_back();
  return Utf16ToUtf8(wide);
}

class AdministrationLogReader : public ::testing::Test {
 protected:
  // A log of `bytes` bytes: the mark, then letters that tell where they are.
  void Write(std::size_t bytes, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream file(path, std::ios::binary | mode);
    // A new file counts the two mark bytes in its size, so Write(12000) puts 11998 letters after
    // them. Appending adds no second mark and writes all the bytes asked for.
    if (mode == std::ios::trunc) {
      file.put('\xFF').put('\xFE');
      bytes -= 2;
    }
    for (std::size_t i = 0; i < bytes; ++i) file.put(static_cast<char>('a' + i % 26));
  }

  // Declared before path, whose initialiser uses it.
  test::CTempFolder folder;
  std::string path = folder / "Activity_Log.txt";
  CAdministrationLogReader reader{"Activity"};
};

TEST_F(AdministrationLogReader, ReadsBackwardsFromTheEndToTheMark) {
  Write(12000);
  // The steps are 12000 - 4990 = 7010, then 7010 - 4990 = 2020, then the 2018 bytes left above the
  // mark at 0 and 1. Further calls keep answering with an empty chunk at 2.
  const struct {
    std::int64_t offset;
    std::size_t bytes;
  } expected[] = {{7010, 4990}, {2020, 4990}, {2, 2018}, {2, 0}, {2, 0}};
  for (const auto& e : expected) {
    const Chunk chunk = Parse(reader.Next(path));
    EXPECT_EQ(chunk.offset, e.offset);
    EXPECT_EQ(chunk.textBytes, e.bytes);
  }
}

TEST_F(AdministrationLogReader, TextWrittenMeanwhileComesFirstThenTheWayBackGoesOn) {
  Write(12000);
  EXPECT_EQ(Parse(reader.Next(path)).offset, 7010);
  // The log now ends at 18000. The new part is read forwards, 12000 to 16990 and on to 18000,
  // before the way back resumes below 7010.
  Write(6000, std::ios::app);
  Chunk chunk = Parse(reader.Next(path));
  EXPECT_EQ(chunk.offset, 12000);
  EXPECT_EQ(chunk.textBytes, 4990u);
  chunk = Parse(reader.Next(path));
  EXPECT_EQ(chunk.offset, 16990);
  EXPECT_EQ(chunk.textBytes, 1010u);
  chunk = Parse(reader.Next(path));
  EXPECT_EQ(chunk.offset, 2020);
  EXPECT_EQ(chunk.textBytes, 4990u);
}

TEST_F(AdministrationLogReader, AShrunkLogSendsNothingThenStartsAfresh) {
  Write(12000);
  (void)reader.Next(path);
  Write(3000);
  // The reader's place lies beyond the new end, so it reports the new size and no text. After
  // Close it starts from the end again, and 3000 - 2 = 2998 bytes fit in one chunk.
  const Chunk chunk = Parse(reader.Next(path));
  EXPECT_EQ(chunk.textBytes, 0u);
  EXPECT_EQ(chunk.offset, 3000);
  reader.Close();
  const Chunk again = Parse(reader.Next(path));
  EXPECT_EQ(again.offset, 2);
  EXPECT_EQ(again.textBytes, 2998u);
}

TEST_F(AdministrationLogReader, AMissingLogAnswersWithTheErrorText) {
  EXPECT_EQ(Text(reader.Next(folder / "none.txt")), "Error accessing Activity Log file");
  EXPECT_FALSE(reader.IsOpen());
  CAdministrationLogReader debug("Debug");
  EXPECT_EQ(Text(debug.Next(folder / "none.txt")), "Error accessing Debug Log file");
}

TEST_F(AdministrationLogReader, AConsoleAsksForChunksAndClosesTheFile) {
  test::CClientWorld world;
  SetWideField(world.configuration->Credentials().Get(-1)->loginName, "admin");
  SetWideField(world.configuration->Credentials().Get(-1)->loginPassword, "masterpw");
  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  // Command 0 asks for a chunk and gets one response; 1 and 7 must stay unanswered.
  for (const std::uint16_t command : {0, 1, 7}) {
    console.Send(MessageId::ADMIN_DEBUG_LOG_REQUEST, 0, &command, sizeof command);
    const std::vector<test::QueuedMessage> replies = console.Run();
    ASSERT_EQ(replies.size(), command == 0 ? 1u : 0u) << command;
    if (command == 0) {
      EXPECT_EQ(replies[0].id, Id(MessageId::ADMIN_DEBUG_LOG_RESPONSE));
    }
  }
}

}  // namespace
}  // namespace orun
