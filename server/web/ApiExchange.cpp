/*
 * Turns a method name into its ApiMethod number by linear search; the table order must match that
 * enum.
 */
#include "server/web/ApiExchange.h"

namespace orun {

int ApiMethodIndex(std::string_view method) {
  static constexpr std::string_view kMethods[] = {"GET", "PUT", "POST", "DELETE", "OPTIONS"};
  for (int index = 0; index < 5; ++index)
    if (method == kMethods[index]) return index;
  return -1;
}

}  // namespace orun
