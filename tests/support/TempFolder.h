#pragma once
// A private temporary folder for one test, removed with its contents afterwards.
// Also points ORUN_DATA_DIR, ORUN_SYSTEM_DIR and ORUN_USER_DIR into it, so
// nothing a test does reaches the user's real data or registry.
#include <string>

namespace orun::test {

class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  // Ends with '/'.
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + name; }

 private:
  std::string m_path;
};

}  // namespace orun::test
