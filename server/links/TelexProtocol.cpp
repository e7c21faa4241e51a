/*
 * Turns the Trunk Master link's message ids into trace names and subcategories by expanding the
 * header's lists into switch cases, one switch per direction, so a new list entry needs no edit
 * here.
 */
#include "server/links/TelexProtocol.h"

namespace orun {

#define ORUN_TELEX_NAME(id, name, sub) \
  case id:                             \
    return #name;
#define ORUN_TELEX_SUB(id, name, sub) \
  case id:                            \
    return sub;

const char* Tm2mcName(std::uint8_t id) {
  switch (id) {
    ORUN_TM2MC_MESSAGES(ORUN_TELEX_NAME)
    default:
      return "";
  }
}

const char* Mc2tmName(std::uint8_t id) {
  switch (id) {
    ORUN_MC2TM_MESSAGES(ORUN_TELEX_NAME)
    default:
      return "";
  }
}

std::uint32_t Mc2tmSubcategory(std::uint8_t id) {
  switch (id) {
    ORUN_MC2TM_MESSAGES(ORUN_TELEX_SUB)
    default:
      return kTelexAnySubcategory;
  }
}

#undef ORUN_TELEX_NAME
#undef ORUN_TELEX_SUB

}  // namespace orun
