/*
 * Turns the command line of the administration client into an AdminOptions, and loads the payloads
 * of its --send options. ParseAdminOptions starts from the defaults, walks the arguments once, and
 * checks combinations of options only after the walk, so their order does not matter. The smaller
 * parsers report failure by returning false, and the reason ends up in the error string. Files
 * named by --send are not opened during parsing; LoadAdminSendPayload reads them later.
 */
#include "tools/admin/AdminOptions.h"

#include <fstream>
#include <iterator>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"
#include "tools/station/OptionValues.h"

namespace orun {
namespace {

// Both the upper limit of --login-bytes and the value --console requires it to keep.
constexpr int kAdminLoginBytes = 108;
// 1 << 20 is 1048576 bytes. The limit holds for hex typed on the command line and for payload
// files alike.
constexpr std::size_t kMaxHexPayloadBytes = 1 << 20;

// Returns the digit's value, so 'b' gives 1 + 10 = 11, or -1 for other characters. Callers must
// test for the negative value before combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits in pairs; spaces between pairs are allowed.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
  // An empty text is valid and leaves no bytes. On failure the pairs read before the bad one stay
  // in the vector, so callers must go by the result.
  bytes.clear();
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A lone last digit is refused. "0A ff" gives the bytes 10 and 255, while "A B" fails because
    // the space falls inside a pair.
    if (i + 1 >= text.size()) return false;
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0 || bytes.size() >= kMaxHexPayloadBytes) return false;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  return true;
}

// Sets the id and the kind of login together, so a later --app fully replaces an earlier one. An
// id given in hex gets the administration login, whatever its value; only the word panel selects
// the panel login.
bool ParseApplication(const std::string& value, AdminOptions& options) {
  if (value == "admin") {
    options.applicationId = kApplicationIdOverseer;
    options.panel = false;
    return true;
  }
  if (value == "panel") {
    options.applicationId = kApplicationIdDeskset;
    options.panel = true;
    return true;
  }
  // A length of 3 to 10 means 0x and one to eight digits, which cannot overflow the 32-bit id
  // below. For example, 0x1F gives 1 * 16 + 15 = 31.
  if (value.size() < 3 || value.size() > 10 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
  std::uint32_t id = 0;
  for (std::size_t i = 2; i < value.size(); ++i) {
    const int digit = HexDigit(value[i]);
    if (digit < 0) return false;
    id = id * 16 + static_cast<std::uint32_t>(digit);
  }
  options.applicationId = id;
  options.panel = false;
  return true;
}

// "ID[:N]" with ID 0..65535 and N within [low, high]; N defaults to fallback.
bool ParseIdAndNumber(const std::string& text, long long low, long long high, long long fallback, std::uint16_t& id,
                      long long& number) {
  // Without a colon, find returns npos and substr(0, npos) takes the whole text, so "12" gives id
  // 12 and the fallback, while "12:5" gives id 12 and number 5.
  const std::size_t colon = text.find(':');
  long long value = 0;
  if (!ParseOptionNumber(text.substr(0, colon), 0, 65535, value)) return false;
  id = static_cast<std::uint16_t>(value);
  number = fallback;
  return colon == std::string::npos || ParseOptionNumber(text.substr(colon + 1), low, high, number);
}

}  // namespace

bool ParseAdminSend(const std::string& text, AdminSend& send, std::string& error) {
  send = AdminSend{};
  // The first = or @ decides the form, and later ones belong to the value: "300:2@a=b.bin" is
  // message 300 with parameter 2 and the file a=b.bin.
  const std::size_t split = text.find_first_of("=@");
  long long parameter = 0;
  if (split == std::string::npos || !ParseIdAndNumber(text.substr(0, split), 0, 65535, 0, send.id, parameter)) {
    error = "--send needs ID[:PARAMETER]=HEX or ID[:PARAMETER]@FILE (numbers 0 to 65535): " + text;
    return false;
  }
  send.parameter = static_cast<std::uint16_t>(parameter);
  const std::string rest = text.substr(split + 1);
  if (text[split] == '@') {
    if (rest.empty()) {
      error = "--send needs a file name after @";
      return false;
    }
    // Only the name is kept here. A file that cannot be read shows up when LoadAdminSendPayload
    // runs, not as a parsing error.
    send.file = rest;
    return true;
  }
  if (!ParseHex(rest, send.payload)) {
    error = "--send needs pairs of hex digits after =: " + text;
    return false;
  }
  return true;
}

// Leaves packed untouched on failure. The result always carries the Windows x86 platform, whatever
// this program itself runs on.
bool ParseAdminVersion(const std::string& text, std::uint32_t& packed) {
  long long numbers[4] = {};
  const long long highs[4] = {15, 15, 15, 4095};
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? text.find('.', from) : text.size();
    if (dot == std::string::npos || !ParseOptionNumber(text.substr(from, dot - from), 0, highs[i], numbers[i]))
      return false;
    from = dot + 1;
  }
  packed = CSoftwareVersion(static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint16_t>(numbers[1]),
                            static_cast<std::uint16_t>(numbers[2]), static_cast<std::uint16_t>(numbers[3]),
                            SoftwarePlatform::WindowsX86)
               .GetPacked();
  return true;
}

bool ParseAdminOptions(const std::vector<std::string>& arguments, AdminOptions& options, std::string& error) {
  // Begins from the defaults so that nothing of an earlier parse survives. The application id and
  // version have their real defaults set here, because the struct only holds 0 for them.
  options = AdminOptions{};
  options.applicationId = kApplicationIdOverseer;
  (void)ParseAdminVersion("4.3.3.1", options.packedVersion);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& key = arguments[i];
    // These options take no value and must be handled before the test for a missing one, or a flag
    // at the end of the line would be refused.
    if (key == "--domain" || key == "--no-login" || key == "--print-burst" || key == "--console") {
      if (key == "--domain") options.domain = true;
      if (key == "--console") options.console = true;
      if (key == "--no-login") options.login = false;
      if (key == "--print-burst") options.printBurst = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      error = "missing value after " + key;
      return false;
    }
    // The next argument is the value whatever it looks like, so "--name --port" sets the name to
    // "--port". A repeated option replaces the earlier value, except --send, which adds to the
    // list.
    const std::string& value = arguments[++i];
    long long number = 0;
    if (key == "--port") {
      if (!ParseOptionNumber(value, 1, 65535, number)) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      options.port = static_cast<std::uint16_t>(number);
    } else if (key == "--host") {
      if (!IsIpv4Text(value)) {
        error = "--host needs an IPv4 address such as 127.0.0.1";
        return false;
      }
      options.host = value;
    } else if (key == "--app") {
      if (!ParseApplication(value, options)) {
        error = "--app needs admin, panel or an application id such as 0x4D2735EF";
        return false;
      }
    } else if (key == "--version") {
      if (!ParseAdminVersion(value, options.packedVersion)) {
        error = "--version needs A.B.C.D (A, B, C up to 15, D up to 4095)";
        return false;
      }
    } else if (key == "--name" || key == "--password") {
      if (!FitsLoginField(value)) {
        error = key + " takes at most 20 characters";
        return false;
      }
      (key == "--name" ? options.name : options.password) = value;
    } else if (key == "--login-bytes") {
      if (!ParseOptionNumber(value, 1, kAdminLoginBytes, number)) {
        error = "--login-bytes needs a number from 1 to 108";
        return false;
      }
      options.loginBytes = static_cast<int>(number);
    } else if (key == "--attempts") {
      if (!ParseOptionNumber(value, 1, 10, number)) {
        error = "--attempts needs a number from 1 to 10";
        return false;
      }
      options.attempts = static_cast<int>(number);
    } else if (key == "--send") {
      AdminSend send;
      if (!ParseAdminSend(value, send, error)) return false;
      options.sends.push_back(std::move(send));
    } else if (key == "--save-burst") {
      const std::size_t at = value.find('@');
      std::uint16_t id = 0;
      // The fallback of -1 lies outside the parameter's range and so stands for a message with
      // whatever parameter. ID 0 is refused because a saveBurstId of 0 means that the option was
      // not given, which the --console check below relies on.
      if (at == std::string::npos || at + 1 >= value.size() ||
          !ParseIdAndNumber(value.substr(0, at), 0, 65535, -1, id, number) || id == 0) {
        error = "--save-burst needs ID[:PARAMETER]@FILE (ID from 1 to 65535)";
        return false;
      }
      options.saveBurstId = id;
      options.saveBurstParameter = static_cast<int>(number);
      options.saveBurstFile = value.substr(at + 1);
    } else if (key == "--wait-for") {
      // The count is at least 1, which leaves 0 in waitForCount to mean that the option was not
      // given.
      if (!ParseIdAndNumber(value, 1, 100000, 1, options.waitForId, number)) {
        error = "--wait-for needs ID[:COUNT] (COUNT from 1 to 100000)";
        return false;
      }
      options.waitForCount = static_cast<int>(number);
    } else if (key == "--listen-ms" || key == "--timeout-ms") {
      // A listening time of 0 means no listening, while the limit for waits must be at least 100
      // ms.
      const long long low = key == "--listen-ms" ? 0 : 100;
      if (!ParseOptionNumber(value, low, 600000, number)) {
        error = key + " needs a number from " + std::to_string(low) + " to 600000";
        return false;
      }
      (key == "--listen-ms" ? options.listenMs : options.timeoutMs) = static_cast<int>(number);
    } else {
      error = "unknown option " + key;
      return false;
    }
  }
  // Port 0 cannot come from --port, whose lowest value is 1, so it shows that the option was left
  // out.
  if (options.port == 0) {
    error = "--port is required";
    return false;
  }
  if (options.domain && options.panel) {
    error = "--domain is for administration logins";
    return false;
  }
  // Compares values with their defaults instead of noting which options were typed. "--attempts 1"
  // or "--app admin" therefore passes together with --console, while "--attempts 2" does not.
  if (options.console && (options.panel || options.applicationId != kApplicationIdOverseer ||
                          options.loginBytes != kAdminLoginBytes || options.attempts != 1 || !options.login ||
                          options.printBurst || options.saveBurstId != 0 || options.waitForCount != 0)) {
    error = "--console takes only --name, --password, --domain, --host, --port, --version, --send, --listen-ms "
            "and --timeout-ms";
    return false;
  }
  return true;
}

bool LoadAdminSendPayload(const AdminSend& send, std::vector<std::uint8_t>& payload, std::string& error) {
  // The hex bytes are the answer unless a file is named, in which case its contents replace them.
  payload = send.payload;
  if (send.file.empty()) return true;
  // Binary mode keeps the bytes as they are; text mode would change line ends on Windows.
  std::ifstream file(send.file, std::ios::binary);
  if (!file) {
    error = "cannot read " + send.file;
    return false;
  }
  payload.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A file of exactly 1048576 bytes still passes.
  if (payload.size() > kMaxHexPayloadBytes) {
    error = send.file + " is larger than " + std::to_string(kMaxHexPayloadBytes) + " bytes";
    return false;
  }
  return true;
}

}  // namespace orun
