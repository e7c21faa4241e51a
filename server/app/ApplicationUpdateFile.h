#pragma once
// The software-update table read from "ApplicationUpdate.txt": for each client
// program (by section) the version range to update, whether the update is
// enabled, prompted or mandatory, and the component files of its package.
//
// The parser keeps no state and checks the files it names against the update
// folder; a table, once built, is never changed (a reload builds a new one).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

inline constexpr std::size_t kMaxUpdateEntries = 10;
inline constexpr std::size_t kMaxUpdateComponents = 10;
inline constexpr std::size_t kMaxUpdateFileBytes = 10000;
// The partner brand word of the BRAND key: it turns a section's id into the
// partner edition's id.
inline constexpr std::string_view kPartnerBrandWord = "PTN";

struct UpdateComponent {
  std::string fileName;
  std::uint8_t launch = 0;
};

struct UpdateEntry {
  bool valid = true;  // false when a component file is missing, empty or badly named
  bool enabled = false;
  bool prompt = false;
  bool mandatory = false;
  std::uint32_t applicationId = 0;
  std::string description;
  std::string directory;  // below the update folder
  std::uint32_t firstVersion = 0;
  std::uint32_t lastVersion = 0xFFFFFF00u;
  std::uint32_t buildVersion = 0;  // 0: read from the first component file
  std::vector<UpdateComponent> components;

  bool InRange(std::uint32_t version) const { return firstVersion <= version && version <= lastVersion; }
};

using UpdateTable = std::vector<UpdateEntry>;

// The application id a section name describes; 0 for any other name.
std::uint32_t UpdateSectionApplicationId(std::string_view sectionName);

// "<updateFolder>/<directory>/<fileName>"; empty when the directory leaves the
// update folder (absolute, "..") or the file name is not one plain component.
std::string UpdateComponentPath(const std::string& updateFolder, const UpdateEntry& entry, std::size_t index);

// Parses the file's text (at most kMaxUpdateFileBytes are looked at) and
// checks each entry's component files below updateFolder, tracing each
// missing one.
UpdateTable ParseApplicationUpdateText(std::string_view text, const std::string& updateFolder);

}  // namespace orun
