// The update table from ApplicationUpdate.txt and the answers built from it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CMessageFifo.h"
#include "common/net/ControlFrame.h"
#include "common/net/MessageCatalogue.h"
#include "platform/File.h"
#include "server/app/ApplicationUpdateFile.h"
#include "server/app/CApplicationUpdateService.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// The parts go through CSoftwareVersion, so these tests hold no packing rule of their own. The
// platform is the same for each version made here.
std::uint32_t Packed(std::uint16_t major, std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) {
  return CSoftwareVersion(major, minor, third, fourth, SoftwarePlatform::WindowsX86).GetPacked();
}

// Each byte follows from its offset as i * 7 + 3 cut to 8 bits, so a test can check that a piece
// of the file came from the right place. Offset 0 holds 3 and offset 16350 holds 114453 mod 256 =
// 21; ServesComponentsInBlocks relies on this.
void WriteBytes(const std::string& path, std::size_t bytes) {
  std::string data(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 7 + 3);
  ASSERT_TRUE(WriteFileAtomic(path, data));
}

// Holds the files that DIRECTORY = "pkg" in kDeskset points to. The constructor checks with EXPECT
// because gtest's ASSERT macros leave by a return statement that a constructor does not allow.
struct Package {
  test::CTempFolder folder;
  Package() {
    EXPECT_TRUE(CreateFolders(folder / "pkg"));
    WriteBytes(folder / "pkg/setup.bin", 40000);
    WriteBytes(folder / "pkg/notes.txt", 100);
  }
};

// Nothing is added after keys, so keys must end its own lines; sections can then be joined with +.
std::string Section(const std::string& name, const std::string& keys) { return "[" + name + "]\r\n" + keys; }

// Tests append lines to this body to change it. A repeated DIRECTORY, VERSION or BUILD_VERSION
// takes the place of the earlier one, while a further FILE line adds a component.
const std::string kDeskset =
    "ENABLE = YES\r\nDESCRIPTION = \"Deskset 4.4\"\r\nDIRECTORY = \"pkg\"\r\nVERSION = 0x40000000-0x4FFFFF00\r\n"
    "BUILD_VERSION = 0x44000100\r\nFILE = \"setup.bin\" 1\r\nFILE = \"notes.txt\" 0\r\n";

TEST(ApplicationUpdateFile, ReadsSectionsKeysAndComponents) {
  Package package;
  struct Row {
    const char* what;
    std::string text;
    std::size_t entries;
    std::uint32_t id;   // of the first entry
    bool valid;
    bool enabled;
    std::uint32_t first, last;
  };
  // A bad component or directory does not remove the entry: it stays in the table with its id,
  // switch and range, marked not valid. An unknown section is dropped together with its keys, so
  // the OVERSEER section after TOASTER still shows the defaults. A VERSION without an end leaves
  // the last version at 0, not at the default 0xFFFFFF00.
  const Row rows[] = {
      {"plain", Section("DESKSET_FOR_WINDOWS", kDeskset), 1, kApplicationIdDeskset, true, true, 0x40000000u, 0x4FFFFF00u},
      {"partner brand", Section("DESKSET_FOR_WINDOWS", "BRAND = PTN\r\n" + kDeskset), 1, 0xF1A9ACDCu, true, true,
       0x40000000u, 0x4FFFFF00u},
      {"other brand", Section("OVERSEER", "BRAND = PELLITON\r\n" + kDeskset), 1, kApplicationIdOverseer, true, true,
       0x40000000u, 0x4FFFFF00u},
      {"missing component", Section("PORTLINK", kDeskset + "FILE = \"gone.bin\" 0\r\n"), 1, kApplicationIdPortlink,
       false, true, 0x40000000u, 0x4FFFFF00u},
      {"escaping component", Section("PORTLINK", kDeskset + "FILE = \"../x\" 0\r\n"), 1, kApplicationIdPortlink,
       false, true, 0x40000000u, 0x4FFFFF00u},
      {"escaping directory", Section("PORTLINK", kDeskset + "DIRECTORY = \"../pkg\"\r\n"), 1, kApplicationIdPortlink,
       false, true, 0x40000000u, 0x4FFFFF00u},
      {"absolute directory", Section("PORTLINK", kDeskset + "DIRECTORY = \"/tmp\"\r\n"), 1, kApplicationIdPortlink,
       false, true, 0x40000000u, 0x4FFFFF00u},
      {"defaults", Section("DESKSET_FOR_JAVA", "ENABLE = NO\r\n"), 1, 0x7F6B5873u, true, false, 0, 0xFFFFFF00u},
      {"range without end", Section("DESKSET_FOR_JAVA", "VERSION = 0x40000000\r\n"), 1, 0x7F6B5873u, true, false,
       0x40000000u, 0},
      {"unknown section", Section("TOASTER", kDeskset) + Section("OVERSEER", ""), 1, kApplicationIdOverseer, true,
       false, 0, 0xFFFFFF00u},
      {"comments", ";[DESKSET_FOR_WINDOWS]\r\n" + Section("OVERSEER", ";ENABLE = YES\r\n"), 1, kApplicationIdOverseer,
       true, false, 0, 0xFFFFFF00u},
      {"end marker", Section("OVERSEER", "") + "[EOF]\r\n" + Section("PORTLINK", ""), 1, kApplicationIdOverseer, true,
       false, 0, 0xFFFFFF00u},
      {"empty", "", 0, 0, false, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const UpdateTable table = ParseApplicationUpdateText(row.text, package.folder.Path());
    // Fatal on a mismatch, because the checks below read the first entry.
    ASSERT_EQ(table.size(), row.entries);
    if (row.entries == 0) continue;
    EXPECT_EQ(table[0].applicationId, row.id);
    EXPECT_EQ(table[0].valid, row.valid);
    EXPECT_EQ(table[0].enabled, row.enabled);
    EXPECT_EQ(table[0].firstVersion, row.first);
    EXPECT_EQ(table[0].lastVersion, row.last);
  }
}

TEST(ApplicationUpdateFile, KeepsTenEntriesTenComponentsAndTenThousandBytes) {
  Package package;
  std::string text;
  // Eleven sections of the same name: duplicates are kept as entries of their own, so it is the
  // limit of ten that drops the last.
  for (int i = 0; i < 11; ++i) text += Section("OVERSEER", "DESCRIPTION = \"" + std::to_string(i) + "\"\r\n");
  EXPECT_EQ(ParseApplicationUpdateText(text, package.folder.Path()).size(), 10u);

  std::string files;
  // The same file listed again counts as another component, so one file on disk is enough to reach
  // the limit.
  for (int i = 0; i < 12; ++i) files += "FILE = \"notes.txt\" 0\r\n";
  EXPECT_EQ(ParseApplicationUpdateText(Section("OVERSEER", files), package.folder.Path())[0].components.size(), 10u);

  // The padding takes 9992 bytes with its line end and the section header 12, 10004 together. The
  // first 10,000 bytes end inside the header, at "[OVERSEE", so no section is found.
  const std::string padded = std::string(9990, ';') + "\r\n" + Section("OVERSEER", "");
  EXPECT_TRUE(ParseApplicationUpdateText(padded, package.folder.Path()).empty());
}

TEST(ApplicationUpdateFile, SurvivesRandomInput) {
  Package package;
  // With a fixed seed and plain modulo instead of a distribution, each run builds the same texts,
  // so a failing round can be repeated.
  std::mt19937 random(21);
  const std::string pieces[] = {"[", "]", "\"", "=", " ", "\r\n", "\n", ";", "[EOF]", "FILE", "VERSION", "0x",
                                "-", "DESKSET_FOR_WINDOWS", "PORTLINK", "DIRECTORY", "..", "/", "BRAND", "\xff"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    const UpdateTable table = ParseApplicationUpdateText(text, package.folder.Path());
    // What the random text means is not judged; the parser has to return, and within its limits.
    EXPECT_LE(table.size(), kMaxUpdateEntries);
    for (const UpdateEntry& entry : table) EXPECT_LE(entry.components.size(), kMaxUpdateComponents);
  }
}

// The package is declared before the service, so its folder is there first and is removed only
// after the service is gone.
struct Service {
  Package package;
  CApplicationUpdateService service;
  // The file has to exist and its path be set before the read, which reports success as 0. A
  // failed ASSERT leaves only Load, not the test that called it.
  void Load(const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic(package.folder / "ApplicationUpdate.txt", text));
    service.SetUpdateFile(package.folder.Path(), package.folder / "ApplicationUpdate.txt");
    ASSERT_EQ(service.ReadApplicationUpdateFile(), 0);
  }
};

TEST(ApplicationUpdateService, OffersNewerPackagesAndMandatoryOnes) {
  Service s;
  s.Load(Section("DESKSET_FOR_WINDOWS", kDeskset) +
         Section("OVERSEER", "MANDATORY = YES\r\n" + kDeskset) +
         Section("PORTLINK", kDeskset + "VERSION = 0x20000000-0x2FFFFF00\r\n"));
  const std::uint32_t package = 0x44000100u;
  EXPECT_TRUE(s.service.IsUpdateAvailable(kApplicationIdDeskset, Packed(4, 3, 3, 1)));
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdDeskset, package));
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdDeskset, Packed(3, 9, 0, 0)));  // out of range
  // MANDATORY offers the package even to a client that already has this version.
  EXPECT_TRUE(s.service.IsUpdateAvailable(kApplicationIdOverseer, package));
  // These three versions all lie in the entry's second range and below the package, so neither
  // rule explains the two refusals. 0x2101F420 and 0x2101F421 differ in the last bit alone, and
  // that turns the answer.
  EXPECT_TRUE(s.service.IsUpdateAvailable(kApplicationIdPortlink, 0x2101F420u));
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdPortlink, 0x2101F421u));
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdPortlink, 0x2101FD21u));

  const ApplicationInfoResponsePayload info = s.service.GetApplicationUpdateInfo(kApplicationIdDeskset, 0x43000000u);
  EXPECT_EQ(info.packedVersion, package);
  // setup.bin with 40000 bytes and notes.txt with 100.
  EXPECT_EQ(info.totalBytes, 40100u);
  EXPECT_EQ(info.fileCount, 2);
  // A version out of range gets an answer with version 0 rather than an error.
  EXPECT_EQ(s.service.GetApplicationUpdateInfo(kApplicationIdDeskset, 0x30000000u).packedVersion, 0u);

  // Component 0 is the first FILE line; the 1 after its name comes back as launch.
  const ApplicationComponentInfoResponsePayload component = s.service.GetComponentInfo(kApplicationIdDeskset, 0,
                                                                                      0x43000000u);
  EXPECT_EQ(std::u16string(component.fileName), u"setup.bin");
  EXPECT_EQ(component.fileBytes, 40000u);
  EXPECT_EQ(component.launch, 1);
  // Index 2 is one past the two components and yields an empty answer.
  EXPECT_EQ(s.service.GetComponentInfo(kApplicationIdDeskset, 2, 0x43000000u).fileBytes, 0u);
}

TEST(ApplicationUpdateService, ServesComponentsInBlocks) {
  Service s;
  s.Load(Section("DESKSET_FOR_WINDOWS", kDeskset));
  std::vector<std::uint8_t> data;
  // 40000 bytes make two full blocks of 16350 and a rest of 7300.
  const std::size_t sizes[] = {16350, 16350, 7300};
  for (std::uint16_t block = 0; block < 3; ++block) {
    // The same vector is used for each block, so the call must set its size and not append to it.
    ASSERT_TRUE(s.service.GetComponentData(kApplicationIdDeskset, 0, block, 0x43000000u, data));
    EXPECT_EQ(data.size(), sizes[block]);
    // The blocks start at offsets 0, 16350 and 32700, where WriteBytes put 3, 21 and 39.
    EXPECT_EQ(data[0], static_cast<std::uint8_t>(block * 16350u * 7 + 3));
  }
  // Block 3 would start at 49050, past the end of the file.
  EXPECT_FALSE(s.service.GetComponentData(kApplicationIdDeskset, 0, 3, 0x43000000u, data));
  EXPECT_FALSE(s.service.GetComponentData(kApplicationIdDeskset, 5, 0, 0x43000000u, data));
  EXPECT_FALSE(s.service.GetComponentData(kApplicationIdDeskset, 0, 0, 0x30000000u, data));
}

TEST(ApplicationUpdateService, RefusesShortRequestsAndFailsBlocksWithZeros) {
  Service s;
  s.Load(Section("DESKSET_FOR_WINDOWS", kDeskset));
  CMessageFifo queue(8);
  queue.Enable();
  std::uint8_t request[8] = {};
  PutLe32(request, kApplicationIdDeskset);
  // Two bytes cannot even hold the application id, so nothing is queued.
  s.service.AnswerRequest("test", Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST), request, 2, 0x43000000u, queue);
  EXPECT_FALSE(queue.HasMessages());

  // Block 3 does not exist, since the last one is 2. This request has its full length, so it is
  // answered.
  PutLe16(request + 6, 3);
  s.service.AnswerRequest("test", Id(MessageId::APPLICATION_COMPONENT_DATA_REQUEST), request, 8, 0x43000000u, queue);
  ASSERT_TRUE(queue.HasMessages());
  // Sized for a full block with 16 bytes to spare; the written count below shows that a failed
  // block is as long as a good one.
  std::vector<std::uint8_t> frame(FrameBytes(FrameForm::Legacy, 4 + kMaxUpdateBlockBytes) + 16);
  int written = 0;
  queue.PopFrame(FrameForm::Legacy, frame.data(), static_cast<int>(frame.size()), &written);
  ASSERT_EQ(static_cast<std::uint64_t>(written), FrameBytes(FrameForm::Legacy, 4 + kMaxUpdateBlockBytes));
  // Counted back from the end of the frame, so the test needs no knowledge of the header's size.
  const std::uint8_t* payload = frame.data() + written - 4 - kMaxUpdateBlockBytes;
  EXPECT_EQ(GetLe16(payload), 0xFFFF);
  EXPECT_EQ(GetLe16(payload + 2), kMaxUpdateBlockBytes);
  for (std::size_t i = 0; i < kMaxUpdateBlockBytes; ++i) ASSERT_EQ(payload[4 + i], 0) << i;
}

TEST(ApplicationUpdateService, StampedPackageOrNothing) {
  Service s;
  const std::string unstamped = Section("DESKSET_FOR_WINDOWS", kDeskset + "BUILD_VERSION = 0\r\n");
  s.Load(unstamped);
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdDeskset, Packed(4, 0, 0, 1)));
  EXPECT_EQ(s.service.GetComponentVersion(kApplicationIdDeskset, Packed(4, 0, 0, 1)), 0u);
}

TEST(ApplicationUpdateService, ReloadsWithinFiveSecondsOfAChangeAndSecondaryOffersNothing) {
  Service s;
  s.Load(Section("OVERSEER", ""));
  EXPECT_FALSE(s.service.CheckApplicationUpdateFileChanged());  // arms the timer
  // The first table had no DESKSET_FOR_WINDOWS entry, so an offer for it can only come from the
  // new file.
  ASSERT_TRUE(WriteFileAtomic(s.package.folder / "ApplicationUpdate.txt", Section("DESKSET_FOR_WINDOWS", kDeskset)));
  // Eight seconds leave room beyond the five in which a change has to be noticed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  bool reloaded = false;
  while (!reloaded && std::chrono::steady_clock::now() < deadline) {
    reloaded = s.service.CheckApplicationUpdateFileChanged();
    if (!reloaded) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(s.service.IsUpdateAvailable(kApplicationIdDeskset, Packed(4, 3, 3, 1)));

  // With no file set the read still returns 0, and the entries loaded before are dropped.
  s.service.SetUpdateFile({}, {});
  EXPECT_EQ(s.service.ReadApplicationUpdateFile(), 0);
  EXPECT_FALSE(s.service.IsUpdateAvailable(kApplicationIdDeskset, Packed(4, 3, 3, 1)));
}

}  // namespace
}  // namespace orun
