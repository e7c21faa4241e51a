// A GET of the selector-activity and party-line-activity lists with 1,000
// active clients, each talking to ten labels (nine clients and a party
// line) and listening to another party line: the time one request takes to
// walk the rows and write its answer, without the HTTP exchange.
#include <benchmark/benchmark.h>

#include <memory>

#include "server/session/tests/SessionTestSupport.h"
#include "server/web/CPartylineActivityApiResource.h"
#include "server/web/CSelectorActivityApiResource.h"
#include "server/services/ServerStatus.h"

namespace {

using namespace orun;

constexpr int kClients = 1000;
constexpr int kTalksPerClient = 10;

// Constant answers keep the cost of gathering server status out of the measured request.
class CQuietServer final : public IServerStatus {
 public:
  std::int64_t UpTimeSeconds() const override { return 3600; }
  ProcessorLoad Load() const override { return {}; }
  int FailoverStatus() const override { return 1; }
  const ITrunkingStatus& Trunking() const override { return m_trunking; }

 private:
  CNoTrunkingStatus m_trunking;
};

class CBenchWorld : public test::CSessionWorld {
 public:
  // All labels are made before the first talk is set, because the clients' targets wrap round:
  // client 999 talks to clients 0 to 8.
  CBenchWorld() {
    for (int pl = 0; pl < kMaxPartyLines; ++pl) partyLines[pl] = AddPartyLine();
    for (int c = 0; c < kClients; ++c) labels[c] = AddClient(c, 10, "C" + std::to_string(c));
    for (int c = 0; c < kClients; ++c) {
      Connected(c);
      // Starting at 1 keeps a client from talking to itself and leaves nine client targets; the
      // party line below is the tenth.
      for (int k = 1; k < kTalksPerClient; ++k) Talk(c, labels[(c + k) % kClients]);
      const int talkLine = c % kMaxPartyLines;
      const int listenLine = (c + 1) % kMaxPartyLines;
      Talk(c, partyLines[talkLine]);
      // The state tables count labels from zero, hence the subtraction of kFirstLabelId, as in
      // Talk.
      tables->ListenStates().SetLabel(c, partyLines[listenLine] - kFirstLabelId);
      // The same party-line activity is entered from the line's side: one row per line, one bit
      // per client. This constructor runs no data-processing pass, so both sides are set by hand
      // and must agree.
      tables->Talkers().Row(kPartyLineRowBase + talkLine)->SetBit(static_cast<std::uint16_t>(c));
      tables->Listeners().Row(kPartyLineRowBase + listenLine)->SetBit(static_cast<std::uint16_t>(c));
    }
    tokens.CreateAccessToken(kAccessMaster, "bench", token);
  }
  void Talk(int client, int label) { tables->TalkStates().SetLabel(client, label - kFirstLabelId); }
  // The context holds pointers into this world, so the world must outlive every resource made from
  // it.
  ApiContext Context() { return ApiContext{configuration.get(), &tokens, ApiServer{nullptr, &environment, &status}}; }

  std::int16_t partyLines[kMaxPartyLines] = {};
  std::int16_t labels[kClients] = {};
  CQuietServer status;
  CAccessTokenTable tokens;
  std::string token;
};

// Both benchmarks share one world, built on the first call and kept until exit, so its set-up
// falls outside the timed loops.
CBenchWorld& World() {
  static const std::unique_ptr<CBenchWorld> world = std::make_unique<CBenchWorld>();
  return *world;
}

// The resource and the request are made once, while each iteration gets a fresh response, so no
// body carries over. The token from the world's own table goes in as the authorization. The
// counter reports the size of the last body.
template <typename Resource>
void RunGet(benchmark::State& state) {
  CBenchWorld& world = World();
  Resource resource(world.Context());
  ApiRequest request;
  request.method = "GET";
  request.authorization = world.token;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ApiResponse response;
    resource.handleRequest(request, response);
    bytes = response.body.size();
    benchmark::DoNotOptimize(response.body.data());
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

void BM_SelectorActivityList(benchmark::State& state) { RunGet<CSelectorActivityApiResource>(state); }
BENCHMARK(BM_SelectorActivityList)->Unit(benchmark::kMillisecond);

void BM_PartyLineActivityList(benchmark::State& state) { RunGet<CPartylineActivityApiResource>(state); }
BENCHMARK(BM_PartyLineActivityList)->Unit(benchmark::kMillisecond);

}  // namespace
