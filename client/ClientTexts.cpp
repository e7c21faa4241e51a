#include "client/ClientTexts.h"

namespace orun {

const char* const kProductShortName = "Orun";
const char* const kMakerName = "Pelliton";

namespace {

constexpr const char* kLegalText =
    "Warning: this computer program is protected by copyright law and international treaties. Unauthorized "
    "reproduction or distribution of this program, or any portion of it, may result in severe civil and criminal "
    "penalties, and will be prosecuted to the maximum extent possible under the law.";
constexpr const char* kCopyrightFormat = "Copyright (C) %s. All rights reserved.";
constexpr const char* kSupportText =
    "For help with this program, contact the support desk of your intercom system's supplier, or visit the "
    "maker's support pages.";

std::string Filled(std::string_view format, std::string_view value) {
  std::string text(format);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

AboutBoxTexts MakeAboutBoxTexts(std::string_view programName, std::string_view versionText) {
  const std::string product = std::string(kProductShortName) + " " + std::string(programName);
  return {Filled("About %s " + std::string(programName), kProductShortName),
          product + " " + std::string(versionText), kLegalText, Filled(kCopyrightFormat, kMakerName), kSupportText};
}

}  // namespace orun
