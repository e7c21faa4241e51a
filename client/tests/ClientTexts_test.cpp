/*
 * Checks the about box texts for three program names: the program and version must appear in them,
 * and no format placeholder may be left over.
 */
#include "client/ClientTexts.h"

#include <gtest/gtest.h>

#include "common/base/CSoftwareVersion.h"

namespace orun {
namespace {

TEST(AboutBoxTexts, NameTheProgramItsVersionAndTheMaker) {
  const std::string version = CSoftwareVersion(true).Format();
  for (const char* program : {"Deskset", "Portlink", "Overseer"}) {
    const AboutBoxTexts texts = MakeAboutBoxTexts(program, version);
    EXPECT_EQ(texts.caption, std::string("About Orun ") + program);
    EXPECT_EQ(texts.productLine, std::string("Orun ") + program + " " + version);
    EXPECT_NE(texts.copyright.find("Pelliton"), std::string::npos);
    EXPECT_EQ(texts.copyright.find('%'), std::string::npos);
    EXPECT_FALSE(texts.legal.empty());
    EXPECT_FALSE(texts.support.empty());
  }
  // Searching backwards from position 0 can match just at the start, so this tests the prefix and
  // leaves the rest of the version text open.
  EXPECT_EQ(version.rfind("4.3.3-1 (", 0), 0u) << version;
}

}  // namespace
}  // namespace orun
