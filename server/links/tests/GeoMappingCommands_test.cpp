/*
 * Compares the request text built for the geo-mapping service with whole expected strings, so a
 * change in field order, mission prefix or line ending fails. The mission is set once and prefixes
 * the names in the commands that follow. The second test holds the percent-encoder to fixed
 * examples, then to random bytes that must decode back unchanged.
 */
#include "server/links/GeoMappingCommands.h"

#include <gtest/gtest.h>

#include <random>

namespace orun {
namespace {

TEST(GeoMappingCommands, CommandsEndAsTheServiceExpectsAndHideThePassword) {
  CGeoMappingCommands commands;
  commands.SetMission("Alpha");
  const GeoCommand user = commands.AddUser("Op 1", "p w&");
  // The space in the name becomes %20 and the & in the password %26. This command ends in one CR
  // LF, where AddMissionUser ends in two.
  EXPECT_EQ(user.text, "/geomapping/AddUser?username=Alpha_Op%201&password=p%20w%26&fullName=&admin=0\r\n");
  EXPECT_EQ(user.traceText, "/geomapping/AddUser?username=Alpha_Op%201&password=***&fullName=&admin=0\r\n");
  EXPECT_TRUE(user.readReply);
  EXPECT_EQ(commands.AddMissionUser("Op1").text,
            "/geomapping/AddMissionUser?missionName=Alpha&username=Alpha_Op1\r\n\r\n");
  EXPECT_FALSE(commands.AddMissionUser("Op1").readReply);
  EXPECT_EQ(commands.AddDevice("Op1").text, "/geomapping/AddDevice?name=Alpha_Op1&description=\r\n\r\n");
  EXPECT_TRUE(commands.AddDevice("Op1").readReply);
  EXPECT_EQ(commands.AddMissionDevice("Op1").text,
            "/geomapping/AddMissionDevice?missionName=Alpha&deviceName=Alpha_Op1\r\n\r\n");
  EXPECT_EQ(commands.AddLocationByAddress("Op1", 0x0A000001).text,
            "/geomapping/AddLocation?deviceName=Alpha_Op1&ipAddress=10.0.0.1\r\n\r\n");
  EXPECT_EQ(commands.EditDevice("Op1").text, "/geomapping/EditDevice?name=Alpha_Op1&enabled=false\r\n");
  EXPECT_EQ(GeoRequestLine("/a b c\r\n"), "GET /a%20b%20c\r\n");
  EXPECT_EQ(GeoDeviceName("", 0), "_client.0_");
  EXPECT_EQ(GeoDeviceName("", 999), "_client.999_");
}

// Encoded text holds only unreserved characters and %XX, and decodes back
// to what was given: no name can end its field or add one.
TEST(GeoMappingCommands, EncodedNamesStayInsideTheirField) {
  EXPECT_EQ(GeoPercentEncode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(GeoPercentEncode("a&b=c?d#e/f%g+h"), "a%26b%3Dc%3Fd%23e%2Ff%25g%2Bh");
  EXPECT_EQ(GeoPercentEncode("Zürich"), "Z%C3%BCrich");
  // The seed differs on each run and is printed with a failure, so a failing round can be
  // repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 64, '\0');
    // The cast keeps the low eight bits, so zero bytes and bytes above 127 are tried as well.
    for (char& c : text) c = static_cast<char>(random());
    const std::string encoded = GeoPercentEncode(text);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      const char c = encoded[i];
      if (c == '%') {
        // With i on the percent sign, both hex digits must still lie inside the text.
        ASSERT_LE(i + 2, encoded.size() - 1) << "SEED=" << seed;
        decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~')
            << "SEED=" << seed;
        decoded += c;
      }
    }
    ASSERT_EQ(decoded, text) << "SEED=" << seed;
  }
}

}  // namespace
}  // namespace orun
