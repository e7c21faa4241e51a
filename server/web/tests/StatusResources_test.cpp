// The status resources on a test environment of their own: the figures'
// texts and severities, the array framing byte for byte, and the voice,
// selector and party-line activity answers, each parsed as JSON.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <string>

#include "server/session/tests/SessionTestSupport.h"
#include "server/web/tests/WebTestSupport.h"
#include "server/web/AdministratorCredentials.h"
#include "server/web/ApiResultStatus.h"
#include "server/web/CPartylineActivityApiResource.h"
#include "server/web/CSelectorActivityApiResource.h"
#include "server/web/CSystemStatusApiResource.h"
#include "server/web/CVoiceActivityApiResource.h"
#include "server/web/StatusArrayText.h"
#include "server/web/SystemStatusEntries.h"

namespace orun {
namespace {

// All four fixture clients are added with this one value, so they differ only in slot, name and
// connection.
constexpr std::uint8_t kPanel = 10;

// Scans in order and returns a pointer into the caller's vector, which must outlive it; nullptr
// means no entry has the key. The string_view makes the comparison one of characters, not of
// pointer addresses.
const SystemStatusEntry* Find(const std::vector<SystemStatusEntry>& entries, std::string_view key) {
  for (const SystemStatusEntry& entry : entries)
    if (key == entry.key) return &entry;
  return nullptr;
}

// One expected entry, looked up by key. When text is nullptr the status is never read, so rows for
// absent entries pass nullptr for both.
struct Expected {
  const char* key;
  const char* text;  // nullptr: the entry is absent
  const char* status;
};

// Builds the full entry list from the figures and checks a single key in it. The list is kept in a
// local because the pointer from Find points into it.
void ExpectEntry(const SystemStatusFigures& figures, int configured, const Expected& expected) {
  const auto entries = MakeSystemStatusEntries(figures, configured);
  const SystemStatusEntry* entry = Find(entries, expected.key);
  if (expected.text == nullptr) {
    EXPECT_EQ(entry, nullptr) << expected.key;
    return;
  }
  // A fatal assertion leaves only this helper: the dereferences below are skipped, and the
  // caller's loop still goes on to its next case.
  ASSERT_NE(entry, nullptr) << expected.key;
  EXPECT_EQ(entry->text, expected.text) << expected.key;
  EXPECT_STREQ(entry->status, expected.status) << expected.key << " " << expected.text;
}

// Each row sets one figure and checks one entry. The values sit on both sides of the severity
// limits, so moving a limit in the code breaks a row here.
TEST(SystemStatusEntries, UpTimeLoadFailoverConnectionsAndTrunking) {
  struct Case {
    // Takes the configured count by reference as well, because the connections text needs both
    // numbers: 1 active and 8 configured give "1 of 8".
    std::function<void(SystemStatusFigures&, int&)> set;
    Expected expected;
  };
  // Each helper returns a setter that runs later, in the loop. The inner lambda captures the value
  // by copy, since the helper's own parameter is gone by then.
  const auto upTime = [](std::int64_t s) { return [s](SystemStatusFigures& f, int&) { f.upTimeSeconds = s; }; };
  const auto load = [](int p) { return [p](SystemStatusFigures& f, int&) { f.load = {p, 3}; }; };
  const auto failover = [](int s) { return [s](SystemStatusFigures& f, int&) { f.failoverStatus = s; }; };
  const auto connections = [](int a) { return [a](SystemStatusFigures& f, int& c) { f.activeConnections = a; c = 8; }; };
  // The counts 2 and 6 are set in every trunking state, so the rows without ACTIVE_TRUNKS show
  // that the state hides the entry, not missing numbers.
  const auto trunking = [](TrunkingState s) {
    return [s](SystemStatusFigures& f, int&) { f.telex = {s, 2, 6}; };
  };
  // Up time drops the seconds and pads each number to three places: 2 * 86400 + 5 * 3600 + 7 * 60
  // is 191220 s and reads "  2d,  5h,  7m", while 59 s reads as 0m. Load turns to WARNING at 60
  // and to ERROR at 80. Failover status 0 leaves the entry out, whereas the number 7, which has no
  // text of its own, shows "?" with WARNING.
  const Case cases[] = {
      {upTime(59), {"SYSTEM_UP_TIME", "  0d,  0h,  0m", "ERROR"}},
      {upTime(60), {"SYSTEM_UP_TIME", "  0d,  0h,  1m", "ERROR"}},
      {upTime(9 * 60), {"SYSTEM_UP_TIME", "  0d,  0h,  9m", "WARNING"}},
      {upTime(10 * 60), {"SYSTEM_UP_TIME", "  0d,  0h, 10m", "NORMAL"}},
      {upTime(3600), {"SYSTEM_UP_TIME", "  0d,  1h,  0m", "NORMAL"}},
      {upTime(2 * 86400 + 5 * 3600 + 7 * 60), {"SYSTEM_UP_TIME", "  2d,  5h,  7m", "NORMAL"}},
      {upTime(2 * 86400), {"SYSTEM_UP_TIME", "  2d,  0h,  0m", "NORMAL"}},
      {load(59), {"PROCESSOR_UTILIZATION", "59 (3)", "NORMAL"}},
      {load(60), {"PROCESSOR_UTILIZATION", "60 (3)", "WARNING"}},
      {load(79), {"PROCESSOR_UTILIZATION", "79 (3)", "WARNING"}},
      {load(80), {"PROCESSOR_UTILIZATION", "80 (3)", "ERROR"}},
      {failover(0), {"FAILOVER_STATUS", nullptr, nullptr}},
      {failover(1), {"FAILOVER_STATUS", "Not Configured", "INFORMATION"}},
      {failover(2), {"FAILOVER_STATUS", "PRIMARY ACTIVE, Secondary Off-line", "WARNING"}},
      {failover(3), {"FAILOVER_STATUS", "PRIMARY ACTIVE, Secondary Standby", "NORMAL"}},
      {failover(4), {"FAILOVER_STATUS", "Primary off-line, SECONDARY ACTIVE", "ERROR"}},
      {failover(5), {"FAILOVER_STATUS", "Primary Standby, SECONDARY ACTIVE", "WARNING"}},
      {failover(6), {"FAILOVER_STATUS", "Primary off-line, SECONDARY ACTIVE without the primary's configuration", "ERROR"}},
      {failover(7), {"FAILOVER_STATUS", "?", "WARNING"}},
      {connections(0), {"ACTIVE_CONNECTIONS", "0 of 8", "ERROR"}},
      {connections(1), {"ACTIVE_CONNECTIONS", "1 of 8", "WARNING"}},
      {connections(2), {"ACTIVE_CONNECTIONS", "2 of 8", "NORMAL"}},
      {trunking(TrunkingState::NotConfigured), {"TRUNKING_STATUS", "Not Configured", "WARNING"}},
      {trunking(TrunkingState::NotConfigured), {"ACTIVE_TRUNKS", nullptr, nullptr}},
      {trunking(TrunkingState::OffLine), {"TRUNKING_STATUS", "Trunk Master Off-Line", "ERROR"}},
      {trunking(TrunkingState::OffLine), {"ACTIVE_TRUNKS", nullptr, nullptr}},
      {trunking(TrunkingState::OnLine), {"TRUNKING_STATUS", "Trunk Master On-Line", "NORMAL"}},
      {trunking(TrunkingState::OnLine), {"ACTIVE_TRUNKS", "2 of 6", "INFORMATION"}},
  };
  for (const Case& c : cases) {
    // Figures and count start fresh for every row, so a value set by one case cannot colour the
    // next.
    SystemStatusFigures figures;
    int configured = 0;
    c.set(figures, configured);
    ExpectEntry(figures, configured, c.expected);
  }
}

// Compares whole strings, since a JSON parser would accept other line breaks and could not show a
// change in the framing.
TEST(StatusFraming, ArraysAndTheStatusObjectAreFramedByteForByte) {
  std::string empty;
  CStatusArrayText emptyArray(empty);
  emptyArray.Open();
  emptyArray.Close();
  // Opening writes "[\n" and closing writes "\n]\n", so an array without elements holds an empty
  // line between its brackets.
  EXPECT_EQ(empty, "[\n\n]\n");

  std::string filled;
  // Open is not called here: the expected text still begins with "[\n", so the first Add has to
  // supply it.
  CStatusArrayText filledArray(filled);
  // The argument true keeps the fields in the order they are added. Without it cpprest sorts them
  // by name, and ALIAS would come before ID.
  web::json::value first = web::json::value::object(true);
  first["ID"] = web::json::value::number(10001);
  first["ALIAS"] = web::json::value::string("a");
  filledArray.Add(first);
  filledArray.Add(first);
  filledArray.Close();
  // The separator ",\n" stands between elements only; nothing follows the last one but the closing
  // frame.
  EXPECT_EQ(filled, "[\n{\"ID\":10001,\"ALIAS\":\"a\"},\n{\"ID\":10001,\"ALIAS\":\"a\"}\n]\n");

  SystemStatusFigures figures;
  figures.upTimeSeconds = 60;
  const std::string status = SystemStatusText(MakeSystemStatusEntries(figures, 0));
  // Up time must be the first member. Only the head and the tail are compared, so entries in
  // between may change without touching this test.
  const std::string head = "[\n{\n\"SYSTEM_UP_TIME\":\n{\"TEXT\":\"  0d,  0h,  1m\",\"STATUS\":\"ERROR\"},\n";
  EXPECT_EQ(status.substr(0, head.size()), head);
  // The last six bytes close the last entry, the object around all entries and the array, each
  // with its own line break.
  EXPECT_EQ(status.substr(status.size() - 6), "}\n}\n]\n");
  for (const std::string* body : std::initializer_list<const std::string*>{&empty, &filled, &status}) {
    std::error_code error;
    (void)web::json::value::parse(*body, error);
    // This overload of parse reports a syntax error through the error code instead of throwing, so
    // a bad body fails here and the loop goes on to the next.
    EXPECT_FALSE(error) << *body;
  }
}

// Clients A (0), B (1), C (2) online and D (3) offline; party line P; fixed
// group G of A and B.
class StatusResources : public ::testing::Test {
 protected:
  // Clients 0 to 2 go through Connected; client 3 only gets a Session call, so D is configured but
  // counts as offline. The index tables are rebuilt after the last label is added, as they have to
  // cover all of them. The master token is made directly in the table, so no login is needed.
  StatusResources() {
    a = world.AddClient(0, kPanel, "alpha");
    b = world.AddClient(1, kPanel, "bravo");
    c = world.AddClient(2, kPanel, "charlie");
    d = world.AddClient(3, kPanel, "delta");
    partyLine = world.AddPartyLine();
    idleLine = world.AddPartyLine();
    group = world.configuration->CreateLocalLabel(kKindFixedGroup);
    for (int client : {0, 1}) world.configuration->Memberships().FixedGroup(0)->SetBit(static_cast<std::uint16_t>(client));
    for (int client : {0, 1, 2}) world.Connected(client);
    world.Session(3);
    world.configuration->RebuildIndexTables();  // the counts the file reader keeps
    tokens.CreateAccessToken(kAccessMaster, "test", token, -1, AdministratorRights(*world.configuration, -1));
  }
  // The context only borrows pointers to fixture members, so it must not be used after the fixture
  // is gone.
  ApiContext Context() { return ApiContext{world.configuration.get(), &tokens, ApiServer{nullptr, &world.environment, &server}}; }
  // Calls the resource's handler directly, with no server or socket between. A new resource serves
  // each call, so what carries over from one request to the next lies in the fixture's tables. An
  // empty path asks for the whole list, "/id" for chosen labels.
  template <typename Resource>
  ApiResponse Get(const std::string& pathInfo) {
    Resource resource(Context());
    ApiRequest request;
    request.method = "GET";
    request.pathInfo = pathInfo;
    // The bare token, without the "Bearer " word that an HTTP header carries.
    request.authorization = token;
    ApiResponse response;
    resource.handleRequest(request, response);
    return response;
  }
  // Records a failure on malformed text but still returns a value: a fatal assertion cannot be
  // used in a function that returns something.
  static web::json::value Parse(const std::string& body) {
    std::error_code error;
    web::json::value value = web::json::value::parse(body, error);
    EXPECT_FALSE(error) << body;
    return value;
  }
  // The client is a slot number, the label an id. The state tables count labels from zero, so the
  // first label id is taken off: Talk(0, b) marks B's label in A's row.
  void Talk(int client, int label) { world.tables->TalkStates().SetLabel(client, label - kFirstLabelId); }
  void Listen(int client, int label) { world.tables->ListenStates().SetLabel(client, label - kFirstLabelId); }

  test::CSessionWorld world;
  test::CFixedServerStatus server;
  CAccessTokenTable tokens;
  std::string token;
  int a = 0, b = 0, c = 0, d = 0, partyLine = 0, idleLine = 0, group = 0;
};

// Voice is tracked apart for each client and for the group label, and the group's answer needs
// both: the group must carry voice, and then only its members with voice are listed.
TEST_F(StatusResources, VoiceActivityListsVoicedLabelsAndAGroupOnlyWhileItCarriesVoice) {
  EXPECT_EQ(Get<CVoiceActivityApiResource>("").body, "[\n\n]\n");
  world.tables->SetClientVoiceActivity(0, a, true);
  world.tables->SetClientVoiceActivity(2, c, true);
  const web::json::value list = Parse(Get<CVoiceActivityApiResource>("").body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.at(0).at("ID").as_integer(), a);
  // The alias is built from the slot number; it is not the name "alpha" given to AddClient.
  EXPECT_EQ(list.at(0).at("ALIAS").as_string(), "_client.0_");
  EXPECT_EQ(list.at(1).at("ID").as_integer(), c);

  const std::string groupPath = "/" + std::to_string(group);
  EXPECT_EQ(Get<CVoiceActivityApiResource>(groupPath).body, "[\n\n]\n") << "members talk elsewhere";
  world.tables->SetLabelVoiceActivity(group, true);
  // C has voice too but is no member, and B is a member without voice, so A alone remains.
  const web::json::value members = Parse(Get<CVoiceActivityApiResource>(groupPath).body);
  ASSERT_EQ(members.size(), 1u) << "only A of the members has voice";
  EXPECT_EQ(members.at(0).at("ID").as_integer(), a);

  // An id that exists but is of the wrong kind gives 422; an id that belongs to no label gives
  // 404.
  const ApiResponse wrong = Get<CVoiceActivityApiResource>("/" + std::to_string(partyLine));
  EXPECT_EQ(wrong.status, 422);
  EXPECT_NE(wrong.body.find("does not match the expected category"), std::string::npos);
  EXPECT_EQ(Get<CVoiceActivityApiResource>("/29999").status, 404);
}

// Three clients get selector states, but D is offline and drops out, which leaves A and C in slot
// order.
TEST_F(StatusResources, SelectorActivityAnswersActiveClientsAndSkipsTheOthers) {
  Talk(0, b);
  Listen(0, partyLine);
  Talk(2, partyLine);
  Talk(3, a);  // D is offline: its row is not shown
  const web::json::value list = Parse(Get<CSelectorActivityApiResource>("").body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.at(0).at("ID").as_integer(), a);
  EXPECT_EQ(list.at(0).at("ACTIVE_TALKS").at(0).at("ID").as_integer(), b);
  EXPECT_EQ(list.at(0).at("ACTIVE_LISTENS").at(0).at("ID").as_integer(), partyLine);
  EXPECT_FALSE(list.at(1).has_field("ACTIVE_LISTENS")) << "an empty list is left out";

  // Ids can be joined by commas. An offline client among them is no error: its row is skipped and
  // the status stays 200, and asking for D alone gives an empty array.
  const ApiResponse some = Get<CSelectorActivityApiResource>("/" + std::to_string(a) + "," + std::to_string(d));
  EXPECT_EQ(some.status, 200);
  const web::json::value one = Parse(some.body);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.at(0).at("ID").as_integer(), a);
  EXPECT_EQ(Get<CSelectorActivityApiResource>("/" + std::to_string(d)).body, "[\n\n]\n");
  EXPECT_EQ(Get<CSelectorActivityApiResource>("/" + std::to_string(partyLine)).status, 422);
  // The party line alone gives 422, the unknown id gives 404; with both in the path, the later one
  // decides.
  EXPECT_EQ(Get<CSelectorActivityApiResource>("/" + std::to_string(partyLine) + ",29999").status, 404)
      << "the last failing id gives the answer";
}

TEST_F(StatusResources, PartyLineActivityListsLinesInUseAndAnyListedLine) {
  // Party-line rows hold one bit per client slot: bit 2 is C as talker, bit 0 is A as listener.
  // The rows are set directly, without the selector states the previous test uses.
  world.tables->Talkers().Row(kPartyLineRowBase + 0)->SetBit(2);
  world.tables->Listeners().Row(kPartyLineRowBase + 0)->SetBit(0);
  const web::json::value list = Parse(Get<CPartylineActivityApiResource>("").body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0).at("ID").as_integer(), partyLine);
  EXPECT_EQ(list.at(0).at("ALIAS").as_string(), "_pl.0_");
  EXPECT_EQ(list.at(0).at("ACTIVE_TALKS").at(0).at("ID").as_integer(), c);
  EXPECT_EQ(list.at(0).at("ACTIVE_LISTENS").at(0).at("ID").as_integer(), a);

  // The full list leaves out a line nobody uses, but a line asked for by id is answered even when
  // idle, then with no talk or listen lists.
  const std::string idle = Get<CPartylineActivityApiResource>("/" + std::to_string(idleLine)).body;
  EXPECT_EQ(idle, "[\n{\"ID\":" + std::to_string(idleLine) + ",\"ALIAS\":\"_pl.1_\"}\n]\n");
  EXPECT_EQ(Get<CPartylineActivityApiResource>("/" + std::to_string(a)).status, 422);
  // Text that is no number is treated as an unknown label and gets 404, unlike the system status
  // below, where any path tail gives 400.
  const ApiResponse unknown = Get<CPartylineActivityApiResource>("/x");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_NE(unknown.body.find("The requested LABEL ID does not exist!"), std::string::npos);
}

TEST_F(StatusResources, SystemStatusCountsConnectionsAndAudioOfTheOnlineClients) {
  const ApiResponse response = Get<CSystemStatusApiResource>("");
  ASSERT_EQ(response.status, 200);
  const web::json::value status = Parse(response.body);
  // The answer is an array with one object, whose members are the entries by key.
  const web::json::value& entries = status.at(0);
  // A, B and C are connected and D is not, so 3 of the 4 configured clients count.
  EXPECT_EQ(entries.at("ACTIVE_CONNECTIONS").at("TEXT").as_string(), "3 of 4");
  EXPECT_EQ(entries.at("ACTIVE_AUDIO_INPUTS").at("TEXT").as_string(), "0");
  EXPECT_EQ(entries.at("FAILOVER_STATUS").at("STATUS").as_string(), "INFORMATION");
  EXPECT_EQ(entries.at("SYSTEM_UP_TIME").at("TEXT").as_string(), "  0d,  1h,  0m");
  EXPECT_EQ(Get<CSystemStatusApiResource>("/x").status, 400);
}

}  // namespace
}  // namespace orun
