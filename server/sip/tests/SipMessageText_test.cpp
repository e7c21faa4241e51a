/*
 * Checks EscapedSipUser against a table: the tested letters, digits and marks such as + and ; pass
 * unchanged, while a space, @, quotes and non-ASCII bytes each become % and two uppercase hex
 * digits.
 */
#include <gtest/gtest.h>

#include "server/sip/SipMessageText.h"

namespace orun {
namespace {

TEST(SipMessageText, EscapesWhatAUserPartMayNotCarry) {
  struct Case {
    const char* user;
    const char* escaped;
  };
  for (const Case& c : {Case{"alice", "alice"}, Case{"desk 7", "desk%207"}, Case{"a@b:c", "a%40b%3Ac"},
                        Case{"<\"%>", "%3C%22%25%3E"}, Case{"+49;x=1?/$,&!~*'()-_.", "+49;x=1?/$,&!~*'()-_."},
                        Case{"J\xC3\xBCrgen", "J%C3%BCrgen"}, Case{"", ""}}) {
    EXPECT_EQ(EscapedSipUser(c.user), c.escaped) << c.user;
  }
}

}  // namespace
}  // namespace orun
