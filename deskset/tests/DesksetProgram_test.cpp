/*
 * Starts the whole program state in a temporary data folder, once with valid settings and once
 * with an unusable one. The first test follows the command line into the profile, the panel model
 * and the log file, then ends the program and puts the shared state back. The second checks that a
 * refused start leaves the profile unwritten.
 */
#include "deskset/DesksetProgram.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/base/SystemTimerResolution.h"
#include "deskset/PanelModel.h"
#include "platform/registry/CRegistryKey.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Skips names that begin with a dot, which covers "." and "..". A folder that cannot be opened
// gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

TEST(DesksetProgram, TheStartMakesTheFolderWritesTheProfileAndTheEndUndoesItsRequests) {
  test::CTempFolder temp;
  // Set before the start, because the program's data folder is made below this path.
  setenv("XDG_DATA_HOME", (temp.Path() + "xdg").c_str(), 1);
  std::string error;
  ASSERT_TRUE(StartDesksetProgram({"/usr/bin/deskset", "/DEBUG", "/profile", "Studio", "/QX20", "/login_name",
                                   "alice", "/ip_address", "10.9.8.7", "/ipc_enable"},
                                  "fromUpdate", error))
      << error;
  const DesksetProgram& program = TheDesksetProgram();
  EXPECT_EQ(program.dataFolder, temp.Path() + "xdg/orun/deskset/");
  EXPECT_TRUE(program.imposed.fixedCredentials);
  EXPECT_TRUE(program.imposed.fixedServer);
  ASSERT_TRUE(program.ipcMessages);
  EXPECT_EQ(CProfileSettings::GetProfileName(), "Studio");
  CProfileSettings profile;
  std::string name, password;
  profile.GetLoginCredentials(name, password);
  // The password comes from the second argument, as it would from the environment, and the name
  // from the options.
  EXPECT_EQ(name + "/" + password, "alice/fromUpdate");
  EXPECT_EQ(profile.GetServerIPAddress(), "10.9.8.7");
  EXPECT_EQ(GetPanelModel(), 13);
  EXPECT_NE(profile.GetAudioHardware(), 0u) << "the model's defaults were written";
  EXPECT_EQ(SystemTimerResolution(), 4);
  const std::vector<std::string> files = FilesIn(program.dataFolder);
  ASSERT_EQ(files.size(), 1u);
  // rfind() with position 0 looks only at the start of the name, so this tests for the prefix.
  EXPECT_EQ(files[0].rfind("Debug_Log_", 0), 0u);

  EndDesksetProgram();
  // The 4 seen while the program ran is back to 0, so the end has withdrawn the request made by
  // the start.
  EXPECT_EQ(SystemTimerResolution(), 0);
  // The model, the profile name and the variable belong to the process, so they are reset for the
  // tests that follow.
  SetPanelModel(kDesktopClientType);
  CProfileSettings::SelectProfile("");
  unsetenv("XDG_DATA_HOME");
}

TEST(DesksetProgram, AKeySettingItCannotUseStopsTheStartBeforeAnythingIsWritten) {
  test::CTempFolder temp;
  setenv("XDG_DATA_HOME", (temp.Path() + "xdg").c_str(), 1);
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::User, "Software\\Pelliton\\Deskset\\Default"));
  // A 32-byte key takes two hexadecimal digits per byte, hence 64; these 4 characters must be
  // refused with that count in the message.
  ASSERT_TRUE(key.SetString("AudioPayloadKey", "5e7d"));
  std::string error;
  EXPECT_FALSE(StartDesksetProgram({"/usr/bin/deskset", "/ip_address", "10.9.8.7"}, std::nullopt, error));
  EXPECT_EQ(error,
            "The setting AudioPayloadKey cannot be used: it holds 4 characters, not the 64 hexadecimal digits of a "
            "32-byte key");
  // Still empty although the arguments gave an address, so the key was checked before the imposed
  // settings were written.
  EXPECT_EQ(CProfileSettings().GetServerIPAddress(), "");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace orun
