/*
 * Creates a uniquely named folder with three subfolders, exports their paths through the
 * environment, and deletes the whole tree on destruction.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace orun::test {

CTempFolder::CTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orun-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern + "/";
  std::filesystem::create_directories(m_path + "data");
  std::filesystem::create_directories(m_path + "system");
  std::filesystem::create_directories(m_path + "user");
  setenv("ORUN_DATA_DIR", (m_path + "data/").c_str(), 1);
  setenv("ORUN_SYSTEM_DIR", (m_path + "system/").c_str(), 1);
  setenv("ORUN_USER_DIR", (m_path + "user/").c_str(), 1);
}

CTempFolder::~CTempFolder() {
  // Taking an error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace orun::test
