#pragma once
// The value forms of a REST label body (the JSON object whose keys are those
// of a label's section of the configuration file): how a member's JSON value
// is checked and turned into what the store takes. Each function gives false
// when the value does not have its form; the key then changes nothing.
//
// Threads: no state; the store lookups need the store's read or edit lock
// (ConfigurationLock.h) when other threads may change it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <cpprest/json.h>

namespace orun {

class CConfigurationData;

// A JSON integer (a number written without fraction or exponent).
bool BodyNumber(const web::json::value& v, std::int64_t& number);
// A JSON number that carries a fraction or an exponent.
bool BodyFraction(const web::json::value& v, double& fraction);
// A JSON string, as UTF-8.
bool BodyText(const web::json::value& v, std::string& text);
// A JSON string holding a decimal number, read as the file reads numbers
// (leading blanks and sign, then the leading digits; no digits gives 0).
bool BodyStringNumber(const web::json::value& v, std::int64_t& number);

// The value between double quotes, as the file holds it: after a leading
// quote up to the next one (or the end). A text that does not begin with a
// quote is taken whole: GET writes these values unquoted, and cutting a
// character off each time would change them on every round trip.
std::string_view UnquoteBodyText(std::string_view text);
// text cut to at most maxUnits UTF-16 code units, never inside a character.
std::string_view CutToUnits(std::string_view text, std::size_t maxUnits);
// text cut to at most maxBytes bytes, never inside a UTF-8 sequence.
std::string_view CutToBytes(std::string_view text, std::size_t maxBytes);
// Whether text holds a control character (below 0x20, or 0x7F). Such values
// never reach SIP or RTSP messages.
bool HasControlCharacter(std::string_view text);
// Whether text is an IPv4 address in dotted decimal; its value (network
// byte order, first byte lowest) in address.
bool ParseDottedAddress(std::string_view text, std::uint32_t& address);

// The label id of the first local client (in the store's label order)
// whose login name (its first 20 characters) equals name exactly; false and
// -1 when none does. An empty name names no client.
bool FindClientByLoginName(const CConfigurationData& config, std::string_view name, int& labelId);
// Whether a local label other than ownLabel carries name as its talk/listen
// name or its listen-only name (exact comparison); an empty name never is.
bool IsSelectorNameTaken(const CConfigurationData& config, std::string_view name, int ownLabel);
// The client number of a local client of system 0 given by label id or by
// client index below 10000; -1 when the label is no such client.
int LocalClientNumberOf(const CConfigurationData& config, int label);

}  // namespace orun
