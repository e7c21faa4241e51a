#pragma once
// How long a subscription lives by what its messages say, for the dialog
// table (CSipDialogs), which bounds it.
#include <cstdint>
#include <string>

namespace orun {

// The life a 2xx to SUBSCRIBE or REFER gives by its Expires value: that
// number, else (none, or unreadable; a REFER's seldom has one, its NOTIFYs
// will tell) CSipDialogs::kDefaultSubscriptionS.
std::uint32_t GrantedSubscriptionS(const std::string& expires);
// The life a NOTIFY gives its subscription by its Subscription-State value:
// 0 once "terminated", else its expires; false when it tells none.
bool NotifiedSubscriptionS(const std::string& subscriptionState, std::uint32_t& expiresS);

}  // namespace orun
