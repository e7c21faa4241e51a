#include <gtest/gtest.h>

#include <string>

#include "server/sip/CSipDialogs.h"

namespace orun {
namespace {

// A call from the caller (tag "a", Contact 10.0.0.1) answered by the callee
// (tag "b", Contact 10.0.0.2); requests as (method, from tag, to tag, next
// hop, ms since the answer): each admitted or not.
TEST(SipDialogs, AdmitsOnlyRequestsOfALiveDialogToTheOtherSidesHopAsATable) {
  struct Step {
    const char* what;
    const char* method;
    const char* fromTag;
    const char* toTag;
    const char* hop;
    std::uint64_t atMs;
    bool admitted;
  };
  const std::string caller = CSipDialogs::Target("10.0.0.1", 0);
  const std::string callee = CSipDialogs::Target("10.0.0.2", 5070);
  EXPECT_EQ(caller, "10.0.0.1:5060");
  EXPECT_EQ(CSipDialogs::Target("Phone.Example", 5070), "phone.example:5070");
  const Step unanswered[] = {
      {"the caller to the callee", "OPTIONS", "a", "b", "10.0.0.2:5070", 1000, true},
      {"the callee back to the caller", "INFO", "b", "a", "10.0.0.1:5060", 2000, true},
      {"the caller to another host", "OPTIONS", "a", "b", "10.9.9.9:5060", 3000, false},
      {"the caller to its own Contact", "MESSAGE", "a", "b", "10.0.0.1:5060", 3000, false},
      {"another To tag", "OPTIONS", "a", "x", "10.0.0.2:5070", 3000, false},
      {"no hop", "OPTIONS", "a", "b", "", 3000, false},
      {"no To tag", "OPTIONS", "a", "", "10.0.0.2:5070", 3000, false},
      {"never ACKed, 64*T1 on", "OPTIONS", "a", "b", "10.0.0.2:5070", CSipDialogs::kUnconfirmedLifeMs, false},
  };
  CSipDialogs dialogs;
  dialogs.NoteAnswer("c1", "a", "b", {caller, false}, {callee, false}, false, true, 0);
  for (const Step& s : unanswered) {
    EXPECT_EQ(dialogs.Admit(s.method, "c1", s.fromTag, s.toTag, s.hop, s.atMs) != nullptr, s.admitted) << s.what;
  }
  EXPECT_EQ(dialogs.Size(), 0u) << "a dialog past its life is forgotten";

  const Step confirmed[] = {
      {"the ACK", "ACK", "a", "b", "10.0.0.2:5070", 1000, true},
      {"an hour on", "INFO", "b", "a", "10.0.0.1:5060", 3'600'000, true},
      {"the BYE", "BYE", "b", "a", "10.0.0.1:5060", 3'600'001, true},
      {"the BYE again", "BYE", "b", "a", "10.0.0.1:5060", 3'601'000, true},
      {"64*T1 after the BYE", "INFO", "a", "b", "10.0.0.2:5070", 3'600'001 + CSipDialogs::kUnconfirmedLifeMs, false},
  };
  dialogs.NoteAnswer("c2", "a", "b", {caller, false}, {callee, false}, false, true, 0);
  for (const Step& s : confirmed) {
    EXPECT_EQ(dialogs.Admit(s.method, "c2", s.fromTag, s.toTag, s.hop, s.atMs) != nullptr, s.admitted) << s.what;
  }
}

TEST(SipDialogs, KeepsTheRouteSetAndFollowsContactsOnlyWhereNoProxyIsTheHop) {
  CSipDialogs dialogs;
  // An early dialog, then its 2xx with another Contact.
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.0.0.2:5060", false}, true, true, 0);
  EXPECT_NE(dialogs.Admit("PRACK", "c", "a", "b", "10.0.0.2:5060", 100'000), nullptr) << "rings as long as Timer C";
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.0.0.3:5060", false}, false, true, 100'000);
  EXPECT_EQ(dialogs.Admit("ACK", "c", "a", "b", "10.0.0.2:5060", 100'001), nullptr);
  EXPECT_NE(dialogs.Admit("ACK", "c", "a", "b", "10.0.0.3:5060", 100'001), nullptr);
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.9.9.9:5060", false}, false, true, 100'002);
  EXPECT_EQ(dialogs.Admit("INFO", "c", "a", "b", "10.9.9.9:5060", 100'003), nullptr) << "a late answer changes nothing";

  // A re-INVITE from the caller moves both Contacts.
  dialogs.Refresh("c", "a", "b", "10.0.0.4:5060", "10.0.0.5:5060", 200'000);
  EXPECT_NE(dialogs.Admit("INFO", "c", "b", "a", "10.0.0.4:5060", 200'001), nullptr);
  EXPECT_NE(dialogs.Admit("INFO", "c", "a", "b", "10.0.0.5:5060", 200'002), nullptr);

  // The callee behind a proxy: requests go to the proxy whatever Contact it gives.
  dialogs.NoteAnswer("p", "a", "b", {"10.0.0.1:5060", false}, {"proxy.example:5060", true}, false, true, 0);
  dialogs.Refresh("p", "b", "a", "10.9.9.9:5060", "", 1);
  EXPECT_NE(dialogs.Admit("ACK", "p", "a", "b", "proxy.example:5060", 2), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "p", "a", "b", "10.9.9.9:5060", 3), nullptr);
}

TEST(SipDialogs, MakesRoomFromDialogsNotConfirmedBeforeConfirmedOnes) {
  CSipDialogs dialogs;
  const CSipDialogs::Side caller{"10.0.0.1:5060", false};
  const CSipDialogs::Side callee{"10.0.0.2:5060", false};
  dialogs.NoteAnswer("confirmed", "a", "b", caller, callee, false, true, 0);
  ASSERT_NE(dialogs.Admit("ACK", "confirmed", "a", "b", callee.hop, 1), nullptr);
  for (std::size_t i = 1; i <= CSipDialogs::kMaxDialogs; ++i) {
    dialogs.NoteAnswer("early" + std::to_string(i), "a", "b", caller, callee, true, true, 10 + i);
  }
  EXPECT_EQ(dialogs.Size(), CSipDialogs::kMaxDialogs);
  EXPECT_NE(dialogs.Admit("INFO", "confirmed", "b", "a", caller.hop, 100'000), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "early1", "a", "b", callee.hop, 100'000), nullptr) << "the oldest early one made room";
  EXPECT_NE(dialogs.Admit("INFO", "early2", "a", "b", callee.hop, 100'000), nullptr);
}

}  // namespace
}  // namespace orun
