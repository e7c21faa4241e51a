#pragma once
// The texts the client programs' small windows show: product names, the
// About box's lines and the window captions' short name. One table, so
// Deskset, Portlink and Overseer show the same box with their own names.
#include <string>
#include <string_view>

namespace orun {

// "Orun", the short name every caption starts with.
extern const char* const kProductShortName;

struct AboutBoxTexts {
  std::string caption;      // "About Orun Deskset"
  std::string productLine;  // "Orun Deskset 4.3.3-1 (...)"
  std::string legal;        // the legal warning
  std::string copyright;    // the copyright line with the maker's name
  std::string support;      // how to reach support
};

// programName: "Deskset", "Portlink" or "Overseer"; versionText: the
// program's own version as CSoftwareVersion(true).Format() gives it.
AboutBoxTexts MakeAboutBoxTexts(std::string_view programName, std::string_view versionText);

}  // namespace orun
