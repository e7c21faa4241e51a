// Graphics and sound files through a console: uploads land in their folder
// only under a plain name and the size they announce, and the lists carry
// regular files the console can show, without the system sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/base/DataFile.h"
#include "common/base/LittleEndian.h"
#include "platform/Text.h"
#include "server/admin/tests/DrivenConsole.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Announced size and real size are separate arguments so that a case can make them disagree:
// Upload("short.wav", 11, 10) carries a head saying 11 with 10 bytes of 0x5A behind it. The vector
// is filled first and the head is then copied over its front.
std::vector<std::uint8_t> Upload(const std::string& name, std::uint32_t announced, std::size_t bytes) {
  std::vector<std::uint8_t> payload(sizeof(AdminFileUploadHead) + bytes, 0x5A);
  AdminFileUploadHead head{};
  Utf8ToField(name, head.fileName, kAdminFileNameUnits);
  head.fileBytes = announced;
  std::memcpy(payload.data(), &head, sizeof head);
  return payload;
}

// Walks the entries at a fixed stride from the end of the list head, trusting the count in the
// first two bytes, so the payload must be a complete list response. Each name is copied out
// because the payload is a plain byte buffer with no alignment promised for char16_t.
std::vector<std::string> Names(const test::QueuedMessage& list) {
  std::vector<std::string> names;
  const std::uint16_t count = GetLe16(list.payload.data());
  for (std::uint16_t i = 0; i < count; ++i) {
    char16_t name[kAdminFileNameUnits];
    std::memcpy(name, list.payload.data() + kAdminFileListHeadBytes + i * kAdminFileListEntryBytes, sizeof name);
    names.push_back(FieldToUtf8(name, kAdminFileNameUnits));
  }
  return names;
}

class AdministrationFiles : public ::testing::Test {
 protected:
  AdministrationFiles() {
    const char* previous = std::getenv("ORUN_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (previous) m_previous = previous;
    setenv("ORUN_DATA_DIR", data.Path().c_str(), 1);
    // Index -1 is the master record; without a name and password in it the LogIn below would have
    // nothing to match.
    tagClientCredentials* master = world.configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    console.LogIn("admin", "masterpw");
  }
  // An empty saved value counts as "was not set". This body runs before the members are destroyed,
  // so the folder still exists while the variable is put back.
  ~AdministrationFiles() override {
    if (m_previous.empty())
      unsetenv("ORUN_DATA_DIR");
    else
      setenv("ORUN_DATA_DIR", m_previous.c_str(), 1);
  }
  // Ends in a slash so that tests can append a bare file name.
  std::string Sounds() const { return SoundFolderIn(data.Path()) + "/"; }
  std::string Graphics() const { return GraphicsFolderIn(data.Path()) + "/"; }

  test::CTempFolder data;
  test::CClientWorld world;
  // Built from the configuration in world, so it must stay declared after it: members are made in
  // this order and destroyed in reverse.
  test::CDrivenConsole console{*world.configuration};
  std::string m_previous;
};

TEST_F(AdministrationFiles, UploadsAreStoredOnlyUnderAPlainNameAndTheirOwnSize) {
  struct Case {
    const char* name;
    std::uint32_t announced;
    std::size_t bytes;
    bool stored;
  };
  // The sizes sit on both sides of each limit: 11 announced for 10 sent, 9 for 10, and 480001
  // against the 480000 that is still stored.
  const Case cases[] = {
      {"chime.wav", 1000, 1000, true},
      {"../y", 10, 10, false},
      {"..", 10, 10, false},
      {"a/b.wav", 10, 10, false},
      {"bell\x01.wav", 10, 10, false},
      {"short.wav", 11, 10, false},
      {"long.wav", 9, 10, false},
      {"huge.wav", 480001, 480001, false},
      {"big.wav", 480000, 480000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> payload = Upload(c.name, c.announced, c.bytes);
    console.Send(MessageId::ADMIN_SOUND_FILE_UPLOAD, 0, payload.data(), payload.size());
    // Stored and refused uploads alike get no reply, so the folder's contents are what tells them
    // apart.
    EXPECT_TRUE(console.Run().empty());
  }
  std::vector<std::string> stored;
  // Listing the whole folder also catches a refused upload that was stored under some altered
  // name. The iteration order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(Sounds())) stored.push_back(entry.path().filename());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"big.wav", "chime.wav"}));
  // Exactly 1000 bytes means the upload head was not written into the file.
  EXPECT_EQ(std::filesystem::file_size(Sounds() + "chime.wav"), 1000u);
  EXPECT_FALSE(std::filesystem::exists(data.Path() + "y"));
  // Graphics have their own, smaller cap.
  const std::vector<std::uint8_t> picture = Upload("logo.png", 80001, 80001);
  console.Send(MessageId::ADMIN_GRAPHICS_FILE_UPLOAD, 0, picture.data(), picture.size());
  EXPECT_FALSE(std::filesystem::exists(Graphics() + "logo.png"));
}

TEST_F(AdministrationFiles, ListsCarryRegularFilesTheConsoleCanShowWithoutTheSystemSounds) {
  // A directory with a sound's name must not be listed. Creating it also makes the sound folder
  // that the streams below write into.
  std::filesystem::create_directories(Sounds() + "folder.wav");
  // One name here may come back, mine.wav. The bytes ff fe are not valid UTF-8, so the last name
  // has no faithful form in the list's 16-bit characters.
  for (const char* name : {"mine.wav", "BatteryLevel@05.wav", "LowBatteryAlertDisplayed.wav",
                           "a name of twenty-one.w", "\xff\xfe.wav"})
    std::ofstream(Sounds() + name) << "x";
  console.Send(MessageId::ADMIN_SOUND_FILE_LIST_REQUEST, 0, nullptr, 0);
  std::vector<test::QueuedMessage> reply = console.Run();
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].id, Id(MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE));
  // The count travels in the parameter as well as in the payload, where Names reads it.
  EXPECT_EQ(reply[0].parameter, 1);
  EXPECT_EQ(Names(reply[0]), std::vector<std::string>{"mine.wav"});

  // At most 50 names: the console's list buffer.
  std::filesystem::create_directories(Graphics());
  // p0.png to p59.png, ten more than one list holds.
  for (int i = 0; i < 60; ++i) std::ofstream(Graphics() + "p" + std::to_string(i) + ".png") << "x";
  console.Send(MessageId::ADMIN_GRAPHICS_FILE_LIST_REQUEST, 0, nullptr, 0);
  reply = console.Run();
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].parameter, kMaxAdminFileListNames);
  // A single reply of exactly this size shows that the surplus names are cut off and not sent in a
  // further message.
  EXPECT_EQ(reply[0].payload.size(), kAdminFileListHeadBytes + kMaxAdminFileListNames * kAdminFileListEntryBytes);
}

}  // namespace
}  // namespace orun
