/*
 * Checks how the settings and the debug filter words become the registrar's argument list, and how
 * that list is read back. What BuildReproArguments returns is compared with a whole golden list
 * and then handed to ParseReproArguments, so the two must agree on every spelling. A second test
 * gives the parser one bad argument at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/log/CDebugFilter.h"
#include "server/sip/CRepro.h"
#include "server/sip/ReproOptions.h"

namespace orun {
namespace {

// The order counts, since whole vectors are compared. LogLevel must stay at index 11, which the
// table test prints to tell its cases apart.
std::vector<std::string> Golden(const std::string& level, const std::string& routeHost, const std::string& auth) {
  return {"/data/",
          "--DatabasePath=/data/",
          "--UDPPort=5070",
          "--TCPPort=5070",
          "--EnableIPv6=false",
          "--TLSPort=0",
          "--WSPort=0",
          "--WSSPort=0",
          "--DTLSPort=0",
          "--HttpPort=0",
          "--LoggingType=file",
          "--LogLevel=" + level,
          "--LogFilename=/data/SIP Logs/SIP_Log_2026-03-04_05-06.txt",
          "--RecordRouteUri=sip:" + routeHost + ":5070",
          "--DisableAuth=" + auth,
          "--AllowBadReg=true"};
}

TEST(ReproArguments, FollowTheSettingsAndTheDebugFilter) {
  // Filter words: type in bits 29-30; 0x0011FC00 is the SIP stack's code.
  constexpr std::uint32_t kSipDetail = 0x6011FC00 | 0x3FF;
  constexpr std::uint32_t kSipInfo = 0x4011FC00 | 0x3FF;
  constexpr std::uint32_t kSipWarning = 0x2011FC00 | 0x3FF;
  // Type 3 like kSipDetail, but under another code: detail asked for elsewhere must leave the SIP
  // log at ERR.
  constexpr std::uint32_t kOtherDetail = 0x6010FC00 | 0x3FF;
  struct Case {
    std::string domain;
    bool authentication;
    std::vector<std::uint32_t> words;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", false, {kSipDetail}, Golden("DEBUG", "192.0.2.1", "true")},
      {"sip.example", true, {kSipInfo}, Golden("INFO", "sip.example", "false")},
      {"", true, {kSipWarning}, Golden("WARNING", "192.0.2.1", "false")},
      {"", false, {kOtherDetail}, Golden("ERR", "192.0.2.1", "true")},
  };
  // The 7 seconds must not show: the log file name ends with the minute, 05-06.
  const LocalTime at{2026, 3, 4, 5, 6, 7, 0};
  for (const Case& c : cases) {
    CDebugFilter filter;
    filter.SetFilters(static_cast<int>(c.words.size()), c.words.data(), false);
    ReproSettings settings;
    settings.databasePath = "/data/";
    settings.serverAddress = "192.0.2.1";
    settings.sipDomainName = c.domain;
    settings.sipPort = 5070;
    settings.domainAuthentication = c.authentication;
    const std::vector<std::string> arguments = BuildReproArguments(settings, filter, "/data/SIP Logs/", at);
    EXPECT_EQ(arguments, c.expected) << c.expected[11];

    const auto options = ParseReproArguments(arguments);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->udpPort, 5070);
    EXPECT_EQ(options->disableAuth, !c.authentication);
    EXPECT_TRUE(options->allowBadRegistration);
    EXPECT_EQ(options->logFilename, "/data/SIP Logs/SIP_Log_2026-03-04_05-06.txt");
  }
}

// The bad argument stands second because the first place is the program's own: the golden list
// opens with a bare "/data/" and still parses. 65536 is one above the highest port.
TEST(ReproArguments, RefuseWhatTheRegistrarDoesNotServe) {
  for (const char* bad : {"--EnableIPv6=true", "--TLSPort=5061", "--UDPPort=65536", "--UDPPort=x", "--LogLevel=TRACE",
                          "--DisableAuth=yes", "--Unknown=1", "UDPPort=5060", "--UDPPort", "--RecordRouteUri=tel:1"}) {
    EXPECT_FALSE(ParseReproArguments({"prog", bad}).has_value()) << bad;
  }
}

}  // namespace
}  // namespace orun
