/*
 * Maps the numeric fields of a trace code to display names by table lookup. Numbers outside a
 * table give an empty string rather than null, and that includes the "any" values 7 for a target
 * and 1023 for a category.
 */
#include "common/log/TraceCode.h"

namespace orun {

const char* TraceTypeName(std::uint32_t type) {
  static const char* const kNames[] = {"ERROR", "WARNING", "INFO", "DETAIL"};
  return type < 4 ? kNames[type] : "";
}

const char* TraceTargetName(std::uint32_t target) {
  static const char* const kNames[] = {"OXB", "DSK4Windows", "PTX", "OVR", "Application Update"};
  return target < 5 ? kNames[target] : "";
}

const char* TraceCategoryName(std::uint32_t category) {
  // Indexed by TraceCategory, so the order must follow the enum: entry 7 is kTraceClientHandler. A
  // new category needs its name at the same place; the fixed size rejects a surplus name, but a
  // missing one would leave a null pointer at the end.
  static const char* const kNames[kTraceCategoryCount] = {
      "Application Update",
      "Telex Trunking Thread",
      "Telex Trunking Connection Handler",
      "Audio Receive Buffering Thread",
      "Audio Receive Processing Thread",
      "Audio Transmit Processing Thread",
      "Overseer Connection Handler",
      "Client Connection Handler",
      "Audio Mixer Thread",
      "Data Processing Thread",
      "Delec Trunking Thread",
      "Delec Connection Handler",
      "Performance Monitoring",
      "Connection Handler",
      "Client State Handler",
      "RTSP Client Handler",
      "SIP Client Thread",
      "Resiprocate",
      "GeoMapping Thread",
      "Dudurov Udivoradoza Connection Handler",
      "Telex Telephone Interface Thread",
      "Telex Telephone Interface Connection Handler",
      "Web Server Thread",
  };
  return category < kTraceCategoryCount ? kNames[category] : "";
}

}  // namespace orun
