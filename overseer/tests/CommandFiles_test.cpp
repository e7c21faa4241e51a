// Command files: due times as a table with TZ set and the clock injected;
// the parser and the check as a table; the replies applied (one bit, one
// member); the scheduler on a real folder with a fake link (ties in found
// order, a finished file deleted, a file whose deletion really fails not
// run again, a lost answer asked again); random texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "common/base/LittleEndian.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CommandFileTime.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/ConsoleViewFakes.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

// The test's time zone, restored at the end.
class CTimeZone {
 public:
  explicit CTimeZone(const char* zone) {
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    // The C library's local time conversions take up the changed TZ once tzset has run.
    tzset();
  }
  // Zones nest: destructors run in reverse order, so an inner zone puts back the outer one's value
  // before the outer one puts back the environment's.
  ~CTimeZone() {
    if (m_old.empty()) unsetenv("TZ");
    else setenv("TZ", m_old.c_str(), 1);
    tzset();
  }

 private:
  std::string m_old;
};

// Turns a refused time into the word "invalid", so that one string comparison serves both outcomes
// in the tables.
std::string Text(const std::optional<LocalTime>& t) { return t ? DueTimeText(*t) : "invalid"; }

TEST(CommandFileTime, RelativeAndAbsoluteTimesAsATable) {
  CTimeZone zone("UTC");
  struct Case {
    bool relative;
    LocalTime now;
    const char* rest;
    const char* due;
  };
  // Relative parts may exceed their usual range and carry over: 0:0:90 after 12:00:00 is 12:01:30,
  // and 1:30:0 after 23:00 on 31 December falls in the next year. Absolute parts are range checked
  // instead, and their date reads month-day-year, so 02-03-2026 is 3 February.
  const Case cases[] = {
      {true, {2025, 12, 31, 23, 0, 0, 0}, "1:30:0", "2026-01-01 00:30:00"},
      {true, {2026, 1, 31, 10, 0, 0, 0}, "14:0:0", "2026-02-01 00:00:00"},
      {true, {2028, 2, 28, 20, 0, 0, 0}, "6:0:0", "2028-02-29 02:00:00"},
      {true, {2026, 2, 28, 20, 0, 0, 0}, "6:0:0", "2026-03-01 02:00:00"},
      {true, {2026, 5, 10, 12, 0, 0, 0}, "48:0:0", "2026-05-12 12:00:00"},
      {true, {2026, 5, 10, 12, 0, 0, 0}, "0:0:90", "2026-05-10 12:01:30"},
      {true, {2026, 5, 10, 12, 0, 0, 0}, "1:30", "invalid"},
      {true, {2026, 5, 10, 12, 0, 0, 0}, "-1:0:0", "invalid"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00", "2026-05-10 07:05:00"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00 02-03-2026", "2026-02-03 07:05:00"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00 02-03", "2026-05-10 07:05:00"},  // a partial date: today
      {false, {2026, 5, 10, 12, 0, 0, 0}, "25:00:00", "invalid"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:60:00", "invalid"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00 13-01-2026", "invalid"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00 02-30-2026", "invalid"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "7:05:00 02-29-2028", "2028-02-29 07:05:00"},
      {false, {2026, 5, 10, 12, 0, 0, 0}, "noon", "invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(Text(c.relative ? RelativeDueTime(c.now, c.rest) : AbsoluteDueTime(c.now, c.rest)), c.due);
  }
  // A time the local clock skips (the spring change) cannot be converted.
  CTimeZone berlin("Europe/Berlin");
  // On this date Berlin's clocks go from 2:00 straight to 3:00, so 2:30 does not exist, while 3:30
  // does and must still convert.
  EXPECT_EQ(Text(AbsoluteDueTime({2026, 3, 29, 1, 0, 0, 0}, "2:30:00 03-29-2026")), "invalid");
  EXPECT_EQ(Text(AbsoluteDueTime({2026, 3, 29, 1, 0, 0, 0}, "3:30:00 03-29-2026")), "2026-03-29 03:30:00");
}

// The clock reading for the checks. A file without a usable time line is due at this very moment,
// which is why so many rows expect 12:00:00.
constexpr LocalTime kLocalNow{2026, 5, 10, 12, 0, 0, 0};

class CommandFiles : public ::testing::Test {
 protected:
  CommandFiles() {
    Client(0, 10, "desk");    // a panel
    Client(1, 50, "wire");    // a Portlink device
    Client(2, 100, "phone");  // a SIP device
    (void)store->AllocateLabel(kKindPartyLine, 3);
  }
  void Client(int index, std::uint8_t type, const char* login) {
    const std::int16_t id = store->AllocateLabel(kKindClient, index);
    (void)store->SetClientType(id, type);
    // The credentials carry the login name that commands look up; without them only the
    // "_client.N_" form could find the client.
    tagClientCredentials c{};
    c.index = static_cast<std::int16_t>(index);
    SetWideField(c.loginName, login);
    (void)store->SetClientCredentials(index, &c, sizeof c);
  }
  // Checks a text without any file on disk. SetText must come before Check, which resolves names
  // against the store and works out the due time from kLocalNow.
  CCommandFile Checked(const std::string& text) {
    CCommandFile file("a.txt", {});
    file.SetText(text);
    file.Check(*store, kLocalNow);
    return file;
  }
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  test::CFakeViewLink link;
};

TEST_F(CommandFiles, TheCheckAsATable) {
  struct Case {
    const char* text;
    int refusedLine;  // 0: valid
    const char* due;
  };
  const Case cases[] = {
      {"DESCRIPTION: x\r\nFILE_VERSION: 1\r\nTIME_RELATIVE: 0:0:2\r\nBLOCKED_LISTEN: SET wire from phone\r\n", 0,
       "2026-05-10 12:00:02"},
      {"description: x\ntime_absolute: 13:00:00\nforced_listen: clear _client.1_ x _client.999_\n", 0,
       "2026-05-10 13:00:00"},
      {"; no time line: due at once\r\nPARTY_LINE: ADD TALK&LISTEN x wire x _pl.3_\r\n", 0, "2026-05-10 12:00:00"},
      {"FILE_VERSION: 2\r\n", 1, "2026-05-10 12:00:00"},
      {"BLOCKED_LISTEN: TOGGLE wire from phone\r\n", 0, "2026-05-10 12:00:00"},  // ignored
      {"BLOCKED_LISTEN: SET nobody from phone\r\n", 1, "2026-05-10 12:00:00"},
      // Any run of blanks and tabs separates words.
      {"BLOCKED_LISTEN: SET wire  from phone \r\n", 0, "2026-05-10 12:00:00"},
      {"BLOCKED_LISTEN:\tSET\twire\tfrom\t\tphone\r\nPARTY_LINE:\tADD\tTALK x wire x _pl.3_\r\n", 0,
       "2026-05-10 12:00:00"},
      {"BLOCKED_LISTEN:\r\n", 1, "2026-05-10 12:00:00"},
      {"PARTY_LINE: ADD SHOUT x wire x _pl.3_\r\n", 1, "2026-05-10 12:00:00"},
      {"PARTY_LINE: ADD TALK x wire x _pl.4_\r\n", 1, "2026-05-10 12:00:00"},  // no such party line
      {"PARTY_LINE: ADD TALK x wire x _pl.3\r\n", 1, "2026-05-10 12:00:00"},
      {"TIME_ABSOLUTE: 25:00:00\r\n", 1, "2026-05-10 12:00:00"},
      {"UNKNOWN: whatever\r\n", 0, "2026-05-10 12:00:00"},
      {"DESCRIPTION: 0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0123\r\n",
       0, "2026-05-10 12:00:00"},
      {"BLOCKED_LISTEN: SET wire from phone 012345678901234567890123456789012345678901234567890123456789012345678901234"
       "567890123456789\r\n",
       1, "2026-05-10 12:00:00"},
      // The first refusing line is named, counted in the file's lines (comments and empty ones too).
      {"; night\r\n\r\nFILE_VERSION: 1\nBLOCKED_LISTEN: SET wire from phone\rPARTY_LINE: ADD TALK x nobody x _pl.3_\r\n"
       "FILE_VERSION: 2\r\n",
       5, "2026-05-10 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CCommandFile file = Checked(c.text);
    EXPECT_EQ(file.IsValid(), c.refusedLine == 0);
    EXPECT_EQ(file.RefusedLine(), c.refusedLine);
    // A refused file still has a due time, so the value is compared for the invalid rows as well.
    EXPECT_EQ(DueTimeText(file.DueTime()), c.due);
  }
  // Row 14 is the overlong description: it is cut to 99 characters and leaves the file valid. The
  // index is fixed, so a row inserted above it must move this number too.
  EXPECT_EQ(Checked(cases[14].text).Description().size(), 99u);
  // Without a byte-order mark every byte is a character; with FF FE the text is UTF-16LE.
  const std::string wide = Utf16ToLeBytes(u"\uFEFFDESCRIPTION: \u00e9t\u00e9\r\n");
  EXPECT_EQ(Checked(wide).Description(), "\u00e9t\u00e9");
  EXPECT_EQ(Checked("DESCRIPTION: \xE9t\xE9\r\n").Description(), "\u00e9t\u00e9");
}

// Walks one file through its commands: Next gives the request for the current state, and
// ApplyReply merges the command into the reply and gives the update to send, or nothing if the
// state needs no change.
TEST_F(CommandFiles, RequestsAndRepliesChangeOneBitOrOneMember) {
  CCommandFile file = Checked(
      "BLOCKED_LISTEN: SET wire from phone\r\nFORCED_LISTEN: CLEAR phone x _client.1_\r\n"
      "PARTY_LINE: ADD TALK x desk x _pl.3_\r\nPARTY_LINE: ADD LISTEN x wire x _pl.3_\r\n"
      "PARTY_LINE: ADD TALK x phone x _pl.3_\r\nPARTY_LINE: REMOVE LISTEN x wire x _pl.3_\r\n");
  ASSERT_TRUE(file.IsValid());
  const std::int16_t line = store->GetLabelId(kKindPartyLine, 3);

  std::optional<CommandRequest> request = file.Next(*store);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request, MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST);
  // The settings asked for are those of client 1, "wire", the listener being blocked; "phone" only
  // decides which bit changes.
  EXPECT_EQ(request->parameter, 1);
  EXPECT_EQ(request->key, 1);
  std::vector<std::uint8_t> bits(kClientBitSetBytes, 0);
  bits[0] = 0x01;
  std::optional<CommandUpdate> update = file.ApplyReply({0, 1, bits});
  ASSERT_TRUE(update);
  EXPECT_EQ(update->id, MessageId::ADMIN_BLOCKED_LISTEN_UPDATE);
  // The reply's 0x01 must survive: 0x01 with bit 2 added is 0x05.
  EXPECT_EQ(update->payload[0], 0x05);  // client 2's bit joins client 0's

  request = file.Next(*store);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request, MessageId::ADMIN_FORCED_LISTEN_REQUEST);
  bits.assign(kClientBitSetBytes, 0xFF);
  update = file.ApplyReply({0, 2, bits});
  ASSERT_TRUE(update);
  EXPECT_EQ(update->parameter, 2);
  // With all bits set in the reply, clearing client 1 leaves 0xFF - 0x02 = 0xFD, so the other
  // clients' bits are untouched.
  EXPECT_EQ(update->payload[0], 0xFD);

  // The panel's line is passed over: the next request is the device's.
  request = file.Next(*store);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST);
  // The request carries the party line's label id from the store, not the index 3 written in the
  // command.
  EXPECT_EQ(request->parameter, static_cast<std::uint16_t>(line));
  // Builds a membership list: the label id and the entry count in two bytes each, then ten bytes
  // per entry with the client index first and the mode in its third byte. In this test's commands
  // mode 1 is TALK and 2 is LISTEN.
  const auto members = [&](std::vector<std::pair<int, int>> entries) {
    std::vector<std::uint8_t> list(4 + entries.size() * 10, 0);
    PutLe16(list.data(), static_cast<std::uint16_t>(line));
    PutLe16(list.data() + 2, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      PutLe16(&list[4 + i * 10], static_cast<std::uint16_t>(entries[i].first));
      list[4 + i * 10 + 2] = static_cast<std::uint8_t>(entries[i].second);
    }
    return list;
  };
  // The same client with another mode is a second entry.
  update = file.ApplyReply({0, 0, members({{1, 1}})});
  ASSERT_TRUE(update);
  EXPECT_EQ(update->payload, members({{1, 1}, {1, 2}}));
  // An existing member: no update.
  ASSERT_TRUE(file.Next(*store));
  // "phone" already talks on the line as {2, 1}. The command counts as done all the same, and the
  // following Next moves on to the removal.
  EXPECT_FALSE(file.ApplyReply({0, 0, members({{2, 1}})}));
  // Removing the first of three: the third takes its place.
  ASSERT_TRUE(file.Next(*store));
  update = file.ApplyReply({0, 0, members({{1, 2}, {5, 3}, {7, 1}})});
  ASSERT_TRUE(update);
  // The last entry is moved into the gap and the count drops to two, so a removal does not keep
  // the order of the members.
  EXPECT_EQ(update->payload, members({{7, 1}, {5, 3}}));
  EXPECT_FALSE(file.Next(*store));  // finished

  // A list of 1,000 members takes no more.
  CCommandFile full = Checked("PARTY_LINE: ADD TALK x wire x _pl.3_\r\n");
  ASSERT_TRUE(full.Next(*store));
  std::vector<std::pair<int, int>> thousand;
  // Gives 1,000 different entries: clients 100 to 899 with mode 1, then 100 to 299 with mode 2.
  // Client 1 is not among them, so the missing update comes from the full list and not from an
  // existing member.
  for (int i = 0; i < 1000; ++i) thousand.emplace_back(100 + i % 800, 1 + i / 800);
  EXPECT_FALSE(full.ApplyReply({0, 0, members(thousand)}));
}

TEST_F(CommandFiles, TheSchedulerRunsDueFilesInOrderAndDeletesThem) {
  CTimeZone zone("UTC");
  test::CTempFolder temp;
  const std::string folder = temp / "Command Files/";
  ASSERT_TRUE(CreateFolders(folder));
  LocalTime now = kLocalNow;
  // The clock is read through a reference to `now`, so changing `now` below moves the scheduler's
  // time without waiting.
  CCommandFiles files(folder, link, *store, [&] { return now; });
  EXPECT_TRUE(files.HasCommandFolder());
  ASSERT_TRUE(WriteFileAtomic(folder + "later.txt", "TIME_RELATIVE: 0:0:5\r\nBLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomic(folder + "b.TXT", "TIME_RELATIVE: 0:0:2\r\nFORCED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomic(folder + "bad.txt", "FILE_VERSION: 2\r\n", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomic(folder + "other.dat", "BLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  // Differs from the accepted files in its permissions: the group may write to it. The scan leaves
  // it out.
  ASSERT_TRUE(WriteFileAtomic(folder + "shared.txt", "BLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0620));
  ASSERT_TRUE(CreateFolders(folder + "folder.txt"));
  files.CheckFileUpdates();
  // Left are later.txt, b.TXT and bad.txt: the extension is matched in either case, and an invalid
  // file stays listed. The .dat file, the group-writable one and the folder named like a text file
  // are passed over.
  ASSERT_EQ(files.Files().size(), 3u);
  // The list is ordered by due time: bad.txt at 12:00:00, b.TXT two seconds later, later.txt after
  // five.
  EXPECT_EQ(files.Files().front()->Name(), "bad.txt");  // due at once, never run
  EXPECT_TRUE(files.TakeListChanged());
  EXPECT_FALSE(files.CheckFileProcessing());
  EXPECT_TRUE(link.sent.empty());

  now.second = 5;  // both due: b first, then later
  EXPECT_TRUE(files.CheckFileProcessing());
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].id, Id(MessageId::ADMIN_FORCED_LISTEN_REQUEST));
  // Still true while a request waits for its answer, but nothing more is sent: two updates built
  // from the same old state could undo each other.
  EXPECT_TRUE(files.CheckFileProcessing());  // one command in flight
  EXPECT_EQ(link.sent.size(), 1u);
  // The answer: the update, b deleted, and the next file's request at once.
  ASSERT_TRUE(link.Answer(0, std::vector<std::uint8_t>(kClientBitSetBytes, 0)));
  // One answer leads to two sends, since finishing b.TXT starts later.txt without waiting for
  // another pass.
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(link.sent[1].id, Id(MessageId::ADMIN_FORCED_LISTEN_UPDATE));
  EXPECT_EQ(link.sent[2].id, Id(MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST));
  EXPECT_FALSE(FileExists(folder + "b.TXT"));
  // No answer in time: asked again at the next pass, and the update is built from that answer.
  ASSERT_TRUE(link.Answer(nullptr));
  EXPECT_TRUE(files.CheckFileProcessing());
  // The first request and its repetition; the command was kept when its answer was lost.
  EXPECT_EQ(link.Count(MessageId::ADMIN_CLIENT_BLOCKING_SETTINGS_REQUEST), 2);
  ASSERT_TRUE(link.Answer(0, std::vector<std::uint8_t>(kClientBitSetBytes, 0)));
  EXPECT_EQ(link.sent.back().id, Id(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE));
  EXPECT_FALSE(FileExists(folder + "later.txt"));
  // Only bad.txt remains, which is neither run nor deleted.
  EXPECT_EQ(files.Files().size(), 1u);

  // Equal due times run in the order the scan found them.
  for (const char* name : {"t1.txt", "t2.txt"})
    ASSERT_TRUE(WriteFileAtomic(folder + name, "BLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  files.CheckFileUpdates();
  std::vector<std::string> order;
  // The order in which a folder lists its entries is not fixed, so the test reads the order from
  // the scheduler instead of expecting t1 before t2.
  for (const auto& f : files.Files()) order.push_back(f->Name());
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[2].substr(0, 1), "t");
  const std::string first = order[1];
  EXPECT_TRUE(files.CheckFileProcessing());
  ASSERT_TRUE(link.Answer(0, std::vector<std::uint8_t>(kClientBitSetBytes, 0)));
  EXPECT_FALSE(FileExists(folder + first));
  // The second file's request may be out by now, but its answer has not come, and a file is
  // deleted only after its commands are done.
  EXPECT_TRUE(FileExists(folder + order[2]));
}

TEST_F(CommandFiles, AFileThatCannotBeDeletedDoesNotRunAgainUntilItChangesAndOneThatCannotBeReadWaits) {
  test::CTempFolder temp;
  const std::string folder = temp / "Command Files";
  const std::string other = temp / "Other";
  ASSERT_TRUE(CreateFolders(folder));
  ASSERT_TRUE(CreateFolders(other));
  ASSERT_TRUE(WriteFileAtomic(folder + "/once.txt", "BLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomic(other + "/locked.txt", "BLOCKED_LISTEN: SET wire x phone\r\n", nullptr, 0600));
  // Root passes over permission bits, so the two chmod cases would not fail as intended if the
  // body ran with such rights.
  EXPECT_TRUE(test::RunWithoutPrivileges(temp.Path(), {folder, other}, [&] {
    // A file its owner cannot read is not taken (nor deleted) until it can
    // be; the scans every second trace it once.
    ASSERT_EQ(chmod((other + "/locked.txt").c_str(), 0200), 0);
    test::CFakeViewLink unread;
    CCommandFiles locked(other + "/", unread, *store, [] { return kLocalNow; });
    {
      // The capture covers just these three scans, so the count shows that the repeats stay
      // silent.
      test::CTraceCapture trace;
      for (int scan = 0; scan < 3; ++scan) locked.CheckFileUpdates();
      EXPECT_EQ(trace.Count("Unable to open command file"), 1);
    }
    EXPECT_TRUE(locked.Files().empty());
    EXPECT_FALSE(locked.CheckFileProcessing());
    EXPECT_TRUE(FileExists(other + "/locked.txt"));
    ASSERT_EQ(chmod((other + "/locked.txt").c_str(), 0600), 0);
    locked.CheckFileUpdates();
    EXPECT_EQ(locked.Files().size(), 1u);

    // Removing a file needs write permission on its folder, not on the file. With 0555 once.txt
    // can be read and run, but its deletion fails.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);  // the folder's entries cannot go
    test::CFakeViewLink own;
    CCommandFiles files(folder + "/", own, *store, [] { return kLocalNow; });
    for (int pass = 0; pass < 3; ++pass) {
      files.CheckFileUpdates();
      // Only the first pass should send a request; answering inside the condition lets a wrong
      // second run go through and show up in the update count below.
      if (files.CheckFileProcessing()) {
        ASSERT_TRUE(own.Answer(0, std::vector<std::uint8_t>(kClientBitSetBytes, 0)));
      }
    }
    EXPECT_TRUE(FileExists(folder + "/once.txt"));
    EXPECT_EQ(own.Count(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE), 1);
    // The file is still on disk but no longer listed, which is what keeps the later scans from
    // running it again.
    EXPECT_TRUE(files.Files().empty());
  }));
}

TEST_F(CommandFiles, RandomTextsNeverCrash) {
  std::mt19937 random(88);
  // Fragments of real commands get the random texts past the keyword check and into the time, name
  // and mode parsing, which random bytes alone would rarely reach.
  const char* pieces[] = {"BLOCKED_LISTEN: ", "PARTY_LINE: ", "ADD ", "SET ", "TALK ", "_client.", "_pl.", "wire ",
                          "TIME_RELATIVE: ", "TIME_ABSOLUTE: ", ":", "-", "\r", "\n", " ", ";", "9", "x"};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    const int n = static_cast<int>(random() % 30);
    for (int k = 0; k < n; ++k) {
      if (random() % 4 == 0) text += static_cast<char>(random());
      else text += pieces[random() % std::size(pieces)];
    }
    CCommandFile file = Checked(text);
    // Replies of 0 to 199 random bytes reach the update building with wrong sizes and counts.
    // Results are ignored: the test fails only by crashing.
    for (int step = 0; step < 10; ++step) {
      if (!file.Next(*store)) break;
      std::vector<std::uint8_t> reply(random() % 200);
      for (auto& b : reply) b = static_cast<std::uint8_t>(random());
      (void)file.ApplyReply({0, 0, reply});
    }
  }
}

}  // namespace
}  // namespace orun
