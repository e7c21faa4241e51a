// Every line of [SYSTEM_SETTINGS] a file gives is kept: read, written by a
// save and read again, each comes back as given, with the addresses it goes
// with and without them (a port given alone).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "server/config/tests/ConfigurationReaderFixture.h"

namespace orun {
namespace {

// One setting as text. The value is compared literally with the saved file, so a quoted string
// carries its quotes inside the value.
struct Line {
  const char* key;
  const char* value;  // as the writer writes it
};

// Every key of the section at a value other than what a file without it reads.
const std::vector<Line> kEveryKey = {
    {"SYSTEM_ADMINISTRATOR_LOGIN_NAME", "\"chief\""},
    {"SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD", "\"chiefpw\""},
    {"AUDIO_MIX_SAMPLE_RATE_IN_HZ", "48000"},
    {"IP_ADDRESS_FOR_PRIMARY_SERVER", "10.1.2.3"},
    {"IP_ADDRESS_OF_NAT_FOR_PRIMARY_SERVER", "10.9.9.9"},
    {"IP_PORT_FOR_PRIMARY_SERVER_DATA", "2100"},
    {"IP_PORT_FOR_PRIMARY_SERVER_AUDIO", "2101"},
    {"IP_PORT_FOR_PRIMARY_SERVER_SIP", "5070"},
    {"IP_PORT_FOR_RTP_AUDIO_BASE", "30000"},
    {"IP_ADDRESS_FOR_SECONDARY_SERVER", "10.1.2.4"},
    {"IP_ADDRESS_OF_NAT_FOR_SECONDARY_SERVER", "10.9.9.8"},
    {"IP_PORT_FOR_SECONDARY_SERVER_DATA", "2200"},
    {"IP_PORT_FOR_SECONDARY_SERVER_AUDIO", "2201"},
    {"IP_PORT_FOR_FAILOVER_DATA", "2202"},
    {"IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER", "10.4.4.4"},
    {"IP_ADDRESS_FOR_TELEX_TRUNK_MASTER", "10.4.4.5"},
    {"IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA", "27500"},
    {"IP_ADDRESS_FOR_TELEX_TRUNK_MASTER_BACKUP", "10.4.4.6"},
    {"IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP", "27501"},
    {"IGNORE_8_CHARACTER_UNICODE_ALPHAS", "ON"},
    {"IP_ADDRESS_OF_INTERFACE_FOR_DELEC_ORATIS", "10.5.5.5"},
    {"IP_ADDRESS_FOR_DELEC_ORATIS_3", "10.5.5.6"},
    {"IP_PORT_FOR_DELEC_ORATIS_DATA_3", "6600"},
    {"IP_ADDRESS_FOR_GEO_MAPPING_SERVER", "10.8.8.8"},
    {"IP_PORT_FOR_GEO_MAPPING_SERVER", "8100"},
    {"GEO_MAPPING_MISSION_NAME", "\"m1\""},
    {"IP_ADDRESS_FOR_LUMICAST", "10.3.3.3"},
    {"IP_PORT_FOR_LUMICAST_RTSP", "8600"},
    {"IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP", "8081"},
    {"IP_PORT_FOR_WEB_SERVER_HTTP", "8088"},
    {"IP_PORT_FOR_WEB_SERVER_HTTPS", "8443"},
    {"IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER", "10.6.6.6"},
    {"IP_ADDRESS_FOR_TELEX_TIF_MASTER", "10.6.6.7"},
    {"IP_PORT_FOR_TELEX_TIF_MASTER_DATA", "27502"},
    {"IP_ADDRESS_FOR_TELEX_TIF_MASTER_BACKUP", "10.6.6.8"},
    {"IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP", "27503"},
    {"VOICE_ACTIVITY_INDICATION_TEXT_COLOR", "0x00112233"},
    {"VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR", "0x00445566"},
    {"AUDIO_OUTPUT_LEVEL_GAIN_STEP", "2"},
    {"SIP_DOMAIN_NAME", "example.net"},
    {"SIP_DOMAIN_AUTHENTICATION", "OFF"},
    {"SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS", "30"},
    {"FAILOVER_ACTIVATION_DELAY", "7"},
    {"FAILOVER_AUTOMATIC_FAILBACK_TYPE", "Relative"},
    {"FAILOVER_AUTOMATIC_FAILBACK_TIME", "4:15"},
    {"CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS", "12"},
    {"BATTERY_LEVEL_MESSAGE_5_PERCENT", "ON"},
    {"BATTERY_LEVEL_MESSAGE_30_PERCENT", "ON"},
    {"ALLOW_ASSIGNMENT_OF_SELECTOR_FOR_SELF", "ON"},
};

// The lines that go with an address, given without it: no partner, no
// trunk or telephone-interface master, no Delec link, no geo server. (The
// Lumicast ports are always written, a stored 0 as the port it stands for.)
const std::vector<Line> kPortsAlone = {
    {"IP_PORT_FOR_LUMICAST_RTSP", "8554"},
    {"IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP", "8080"},
    {"IP_ADDRESS_OF_NAT_FOR_SECONDARY_SERVER", "10.9.9.8"},
    {"IP_PORT_FOR_SECONDARY_SERVER_DATA", "2200"},
    {"IP_PORT_FOR_SECONDARY_SERVER_AUDIO", "2201"},
    {"IP_PORT_FOR_FAILOVER_DATA", "2202"},
    {"IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA", "27500"},
    {"IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP", "27501"},
    {"IP_PORT_FOR_DELEC_ORATIS_DATA_3", "6600"},
    {"IP_PORT_FOR_GEO_MAPPING_SERVER", "8100"},
    {"IP_PORT_FOR_TELEX_TIF_MASTER_DATA", "27502"},
    {"IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP", "27503"},
};

// Builds a whole configuration file around the given lines. An entry with key
// FAILOVER_ACTIVATION_DELAY and value 7 becomes "FAILOVER_ACTIVATION_DELAY = 7" under
// [SYSTEM_SETTINGS], closed by a CR LF like the other lines.
std::string FileOf(const std::vector<Line>& lines) {
  std::string text = "[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n[SYSTEM_SETTINGS]\r\n";
  for (const Line& line : lines) text += std::string(line.key) + " = " + line.value + "\r\n";
  return text + "[EOF]\r\n";
}

class SystemSettingsRoundTrip : public test::ConfigurationReader {
 protected:
  // Checks the round trip twice over. The text search shows that each line is written as given,
  // and the byte comparison shows that reading the saved file gives the same options. Either check
  // alone could miss a loss: a value could be written well but read back differently, or be lost
  // on the first read and then be equally absent from both objects.
  void ExpectKept(const std::vector<Line>& lines) {
    auto first = ReadBytes(test::Utf16File(FileOf(lines)));
    const std::string bytes = Written(*first);
    // The first two bytes, the place of the byte order mark in a UTF-16 file, are skipped before
    // decoding. The view only borrows from bytes, which therefore has to be a named string that
    // outlives this statement.
    const std::string saved = Utf16ToUtf8(LeBytesToUtf16(std::string_view(bytes).substr(2)));
    // The search covers the whole saved text, so neither the order of the lines nor additional
    // lines written by the save matter. EXPECT lets the loop go on, so one run names each line
    // that was lost.
    for (const Line& line : lines)
      EXPECT_NE(saved.find(test::KeyLine(line.key, line.value)), std::string::npos)
          << line.key << " = " << line.value << " not written back as given";
    // This has to come after Written: the second read takes the file at m_path, not the text built
    // by FileOf.
    auto again = ReadBytes(ReadWholeFile(m_path).value());
    // Comparing the raw record also covers options that have no line in the list, so a save that
    // disturbs an unrelated field fails here too.
    const auto* a = reinterpret_cast<const unsigned char*>(&first->System().Options());
    const auto* b = reinterpret_cast<const unsigned char*>(&again->System().Options());
    // Each differing byte is reported by its offset in tagSystemOptions, which leads to the field.
    // One wrong 32-bit field can give up to four failures.
    for (std::size_t at = 0; at < sizeof(tagSystemOptions); ++at)
      EXPECT_EQ(a[at], b[at]) << "the options read again differ at byte " << at;
  }
};

// With the addresses present, the lines that depend on them are written in the ordinary way. This
// run covers the full list of keys.
TEST_F(SystemSettingsRoundTrip, EveryKeyComesBackAsGiven) { ExpectKept(kEveryKey); }

// A writer that puts out a port only when its address is set passes the test above but fails here:
// IP_PORT_FOR_SECONDARY_SERVER_DATA = 2200 must survive although no
// IP_ADDRESS_FOR_SECONDARY_SERVER is given.
TEST_F(SystemSettingsRoundTrip, PortsGivenWithoutTheirAddressesComeBack) { ExpectKept(kPortsAlone); }

}  // namespace
}  // namespace orun
