// The trunk request list at its largest: a talk request made and given back
// on a list of 1,000 requests, and the remote party-line coupling of 1,000
// clients on one remote party line over one trunk.
#include <benchmark/benchmark.h>

#include "server/links/CTelexRequestCycle.h"
#include "server/links/CTelexTrunkTable.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/ITelexRequestSender.h"
#include "server/links/RemotePartyLineCoupling.h"
#include "server/links/tests/RecordingSessions.h"

namespace orun {
namespace {

class CQuietSender : public ITelexRequestSender {
 public:
  void SendTrunkAllocationRequest(int, int, int, int, int, int, bool, bool) override {}
  void SendTrunkDeallocationRequest(int, int, int, int, int, int) override {}
  void SendFunctionActive(int, int, bool) override {}
  void SendLocalAlphas(int, int, int) override {}
};

constexpr int kRemotePartyLine = 21005;

// Clients 0-999, each talking and listening to the remote party line over trunk 9.
void Fill(CTrunkAllocationRequestList& list) {
  tagTrunkAllocationRequestListItem item;
  item.talk = item.listen = 1;
  item.state = 3;
  item.trunkNumber = 9;
  for (int client = 0; client < 1000; ++client) list.Set(client, kRemotePartyLine, item);
}

void BM_TalkRequestOnAFullList(benchmark::State& state) {
  test::CRecordingSessions sessions;
  CQuietSender sender;
  CTrunkAllocationRequestList list;
  Fill(list);
  CTelexTrunkTable trunks(sessions);
  CTelexRequestCycle cycle(list, trunks, sessions, sender);
  for (auto _ : state) {
    cycle.ProcessTalkListenRequest(999, kTalkOn, 20007, true);  // the last client, a remote port
    cycle.ProcessTalkListenRequest(999, kTalkOff, 20007, true);
    sessions.calls.clear();
  }
}
BENCHMARK(BM_TalkRequestOnAFullList)->Unit(benchmark::kMicrosecond);

void BM_RemotePartyLineCouplingOfAThousandClients(benchmark::State& state) {
  test::CRecordingSessions sessions;
  CTrunkAllocationRequestList list;
  Fill(list);
  for (auto _ : state) {
    CheckRemotePartyLine(list, 500, kRemotePartyLine, 1, true, sessions);
    sessions.calls.clear();
  }
}
BENCHMARK(BM_RemotePartyLineCouplingOfAThousandClients)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orun
