/*
 * Reads a subscription's remaining seconds from header text, using ParseSipNumber so that a value
 * such as "60s" counts as no number.
 */
#include "server/sip/SipSubscriptionLife.h"

#include "server/sip/CSipDialogs.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipMessageText.h"

namespace orun {

std::uint32_t GrantedSubscriptionS(const std::string& expires) {
  pl text{};
  pl_set_str(&text, expires.c_str());
  std::uint32_t expiresS = 0;
  return ParseSipNumber(text, expiresS) ? expiresS : CSipDialogs::kDefaultSubscriptionS;
}

bool NotifiedSubscriptionS(const std::string& subscriptionState, std::uint32_t& expiresS) {
  pl text{};
  pl_set_str(&text, subscriptionState.c_str());
  sipevent_substate state{};
  if (text.l == 0 || sipevent_substate_decode(&state, &text) != 0) return false;
  // Tested before the expiry, so a terminated subscription gives 0 even if its header still
  // carries an expires value.
  if (state.state == SIPEVENT_TERMINATED) {
    expiresS = 0;
    return true;
  }
  return ParseSipNumber(state.expires, expiresS);
}

}  // namespace orun
