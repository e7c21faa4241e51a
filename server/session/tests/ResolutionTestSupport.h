#pragma once
// A session world with data processing attached: a few clients, two party
// lines and a fixed group, control mutexes of its own, and helpers that run
// passes until the resolution has settled.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <vector>

#include "common/log/TraceCode.h"
#include "platform/Clock.h"
#include "server/session/CDataProcessingPass.h"
#include "server/session/ControlMutexes.h"
#include "server/session/tests/SessionTestSupport.h"

namespace orun::test {

constexpr std::uint8_t kPanel = 10;
constexpr std::uint8_t kRtsTrunk = 53;
constexpr std::uint8_t kSip = 100;
constexpr std::uint8_t kPortlink = 50;

// A world's first clients by letter, as the cases name them.
namespace clients {
inline constexpr int A = 0, B = 1, C = 2, D = 3;
}  // namespace clients

class CResolutionWorld : public CSessionWorld {
 public:
  // Clients 0..n-1 as panels named C<i>; party lines pl[0], pl[1]; fixed group fg with no members.
  explicit CResolutionWorld(int clients = 5) {
    for (int i = 0; i < clients; ++i) ids.push_back(AddClient(i, kPanel, "C" + std::to_string(i)));
    pl = {AddPartyLine(), AddPartyLine()};
    fixedGroupLabel = configuration->CreateLocalLabel(kKindFixedGroup);
    LabelIdentity identity;
    configuration->GetLabelIdentity(fixedGroupLabel, identity);
    fixedGroup = identity.number;
    EXPECT_TRUE(ownControl.Create());
    EXPECT_TRUE(mixerControl.Create());
    pass.Start();
  }
  ~CResolutionWorld() { pass.Stop(); }

  void SetType(int client, std::uint8_t type) { configuration->SetClientType(ids[static_cast<std::size_t>(client)], type); }
  void ConnectAll() {
    for (std::size_t i = 0; i < ids.size(); ++i) Connected(static_cast<int>(i));
  }
  void Talk(int client, int labelId, bool on = true) {
    EXPECT_TRUE(Session(client).SetTalkListen(on ? kTalkOn : kTalkOff, labelId));
  }
  void Listen(int client, int labelId, bool on = true) {
    EXPECT_TRUE(Session(client).SetTalkListen(on ? kListenOn : kListenOff, labelId));
  }
  // Passes until no session has a resolution flag up (at most 4).
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(pass.Run(), PassResult::Done);
      if (!AnyFlagUp()) return;
    }
    ADD_FAILURE() << "resolution did not settle";
  }
  bool AnyFlagUp() {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      CClientSession& s = Session(static_cast<int>(i));
      if (s.TalkChanged().load() || s.ListenChanged().load() || s.ResolveAudio().load() || s.MixSetChanged().load())
        return true;
    }
    return tables->MixerUpdate().load() != 0;
  }
  // The sources the mixer mixes for a listener.
  std::vector<int> MixerSources(int listener) {
    std::vector<int> out;
    const CBitSet& set = Session(listener).MixerMixSet();
    for (std::uint16_t b = set.FindSetBitFrom(0); b != CBitSet::kNone; b = set.FindSetBitFrom(static_cast<std::uint16_t>(b + 1)))
      out.push_back(b);
    return out;
  }
  int Id(int client) const { return ids[static_cast<std::size_t>(client)]; }

  std::vector<std::int16_t> ids;
  std::vector<std::int16_t> pl;
  std::int16_t fixedGroupLabel = -1;
  int fixedGroup = -1;
  CControlMutex ownControl{"Test Data Processing", kTraceDataProcessing};
  CControlMutex mixerControl{"Test Mixer", kTraceAudioMixer};
  std::atomic<bool> filterChanged{false};
  CDataProcessingPass pass{environment, ownControl, mixerControl, filterChanged};
};

}  // namespace orun::test
