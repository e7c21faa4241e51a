/*
 * Builds the dial-drop requests that the simulator sends and names the messages it receives, both
 * without touching the link.
 */
#include "tools/mastercontroller/CMasterController.h"

namespace orun::mastercontroller {

Bytes CMasterController::DialDrop(std::uint16_t line, const char* text) {
  Bytes message{1, static_cast<std::uint8_t>(line >> 8), static_cast<std::uint8_t>(line), 0};
  for (const char* c = text; *c != '\0'; ++c) {
    std::uint8_t code;
    switch (*c) {
      case '>': code = 0x3E; break;
      case '?': code = 0x3F; break;
      case '=': code = 0x3D; break;
      case '0': code = 10; break;
      case '*': code = 11; break;
      case '#': code = 12; break;
      default:
        if (*c < '1' || *c > '9') continue;
        code = static_cast<std::uint8_t>(*c - '0');
    }
    message.push_back(code);
  }
  // Filled in last, because skipped characters must not be counted.
  message[3] = static_cast<std::uint8_t>(message.size() - 4);
  return message;
}

const char* CMasterController::MessageName(std::uint8_t id) {
  switch (id) {
    case 0: return "NUMBER_OF_SIP_LINES";
    case 1: return "SIP_LINE_STATUS";
    case 2: return "SIP_LINE_NAMES";
    case 3: return "ALPHA_CHANGE_COUNTERS_REQUEST";
    case 4: return "QUERY_ALPHAS";
    default: return "";
  }
}

}  // namespace orun::mastercontroller
