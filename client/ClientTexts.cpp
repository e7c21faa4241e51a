/*
 * Builds the About box's lines from the program's name, its version and the shared maker texts.
 */
#include "client/ClientTexts.h"

#include "common/base/MakerTexts.h"

namespace orun {

const char* const kProductShortName = "Orun";

AboutBoxTexts MakeAboutBoxTexts(std::string_view programName, std::string_view versionText) {
  const std::string product = std::string(kProductShortName) + " " + std::string(programName);
  const MakerLines maker = GetMakerLines();
  // The values must follow the order of AboutBoxTexts' members.
  return {"About " + product, product + " " + std::string(versionText), maker.legal, maker.copyright, maker.support};
}

}  // namespace orun
