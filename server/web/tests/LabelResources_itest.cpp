// The label resources over real HTTP with curl, on a store of 600 labels
// (clients, party lines, fixed groups, trunk and Delec labels): the list
// and id forms of GET, PUT, POST and DELETE with their refusals, what a
// change marks, the saved file after GET bodies are sent back, the access
// levels of every resource and method, master rights (and suspending or
// locking out their holders) kept from standard administrators, and a
// bounded loop of malformed bodies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cpprest/json.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "common/records/RecordFields.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/config/CConfigurationTextSink.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/web/tests/WebTestSupport.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::Curl;
using test::HttpAnswer;
using test::JsonString;
using test::LoginArguments;
using test::Url;

// Starts a web server on a loopback port over a configuration built in memory and talks to it
// through curl. SetUp fills the store, starts the server and fetches a master token; Request sends
// a single call and Statuses a whole batch. Tests then compare two sides: the status and body that
// came back, and the store itself, seen through SavedText, the counting helpers and the marks
// collected by CMarkCount. The server's threads share the store, so once it runs, the tests read
// the store under a read lock and change it under an edit lock.
constexpr char kLabels[] = "/api/v1/config/labels";
constexpr char kClients[] = "/api/v1/config/clients";
constexpr char kPartyLines[] = "/api/v1/config/partylines";
constexpr char kFixedGroups[] = "/api/v1/config/fixedgroups";
// The access test walks these in order, and the test with damaged bodies picks from them at
// random.
constexpr const char* kResources[] = {kLabels, kClients, kPartyLines, kFixedGroups};

// Together 600 labels, 100 more than a list returns. The first four kinds make 450, so the cut at
// 500 falls after 50 of the 150 Delec labels.
constexpr int kFixtureClients = 250, kFixturePartyLines = 50, kFixtureGroups = 50, kFixtureTrunk = 100,
              kFixtureDelec = 150;
// These are client numbers, not label ids; Id turns them into ids, and the matching logins are c1,
// c2 and c3.
constexpr int kStandardClient = 1, kDiagnosticClient = 2, kMasterClient = 3;

// Counts the marks of the store.
class CMarkCount final : public IConfigurationChangeSink {
 public:
  // Called from the server's threads while the test's thread reads, hence the atomic counters. The
  // item's value is the index, so it must stay below kChangeItemCount.
  void MarkChanged(ChangeItem item, int) override { marks[static_cast<int>(item)].fetch_add(1); }
  void ScheduleSave(std::uint32_t) override { saves.fetch_add(1); }
  int Of(ChangeItem item) const { return marks[static_cast<int>(item)].load(); }
  std::atomic<int> marks[kChangeItemCount]{};
  std::atomic<int> saves{0};
};

// A syntax error is recorded but does not end the test, which goes on with the value that came
// back.
web::json::value Json(const std::string& text) {
  std::error_code error;
  web::json::value value = web::json::value::parse(text, error);
  EXPECT_FALSE(error) << text;
  return value;
}

// A missing key and a value that is no string both give an empty text, so a comparison fails
// readably where at() or as_string() would throw.
std::string Text(const web::json::value& object, const char* key) {
  return object.has_field(key) && object.at(key).is_string() ? object.at(key).as_string() : std::string();
}

class LabelResources : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(CrossbarDataFolder().c_str(), 0755);
    // The next line hands ownership to the world's configuration pointer. This raw pointer is only
    // a view of it and must not be deleted.
    file = new CConfigurationDataFile(folder.Path(), folder.Path() + "SystemConfiguration.txt");
    world.configuration.reset(file);
    world.environment.configuration = file;
    world.environment.soundFolder = folder.Path();
    // Index -1 holds the master credentials, which the login at the end of SetUp uses.
    tagClientCredentials* master = file->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    // Virtual, and called from SetUp rather than from a constructor, so that the override of a
    // derived fixture is the one that runs.
    Populate();
    file->RebuildIndexTables();  // counts the labels allocated by number
    // Attached only after the store is filled. The marks therefore start at zero, and a test may
    // expect a refused request to leave them there.
    file->SetChangeSink(&marks);
    file->SetLoaded(true);
    file->System().Options().webServerHttpPort = port;
    thread.Configure(file, "127.0.0.1", ApiServer{nullptr, &world.environment, &status});
    ASSERT_TRUE(thread.Start());
    // Waits for the listener, since the login that follows would otherwise race the start of the
    // server.
    ASSERT_TRUE(test::Accepting(port));
    masterToken = Token("admin", "masterpw");
    ASSERT_EQ(masterToken.size(), 64u);
  }
  void TearDown() override {
    // The server stops first, so no request can still report a change. The sink is detached
    // because it is declared after the world and is therefore destroyed before the store that
    // points to it.
    thread.Stop();
    file->SetChangeSink(nullptr);
  }

  // Clients first in the store's order, Delec labels last, while their ids
  // run the other way: the list follows the store, not the ids.
  virtual void Populate() {
    for (int n = 0; n < kFixtureDelec; ++n)
      file->SetExternalNameLong(file->AllocateLabel(kSystemDelec, 1, 3, n), "Key " + std::to_string(n));
    for (int n = 0; n < kFixtureTrunk; ++n)
      file->SetExternalNameLong(file->AllocateLabel(kSystemRts, 0, 0, n), "Port " + std::to_string(n));
    for (int n = 0; n < kFixtureGroups; ++n)
      file->SetSelectorNames(file->AllocateLabel(kSystemLocal, 0, kKindFixedGroup, n), kSelectorNameMain,
                             "Group " + std::to_string(n));
    for (int n = 0; n < kFixturePartyLines; ++n)
      file->SetSelectorNames(file->AllocateLabel(kSystemLocal, 0, kKindPartyLine, n), kSelectorNameMain,
                             "Line " + std::to_string(n));
    for (int n = 0; n < kFixtureClients; ++n) AddClient(n);
    // Gives three clients one access level each, so a login as c1 yields a standard token and one
    // as c2 a diagnostic token.
    file->SetOverseerPrivileges(Id(kKindClient, kStandardClient), kStandardPrivileges);
    file->SetOverseerPrivileges(Id(kKindClient, kDiagnosticClient), kDiagnosticPrivileges);
    file->SetOverseerPrivileges(Id(kKindClient, kMasterClient), kMasterPrivileges);
    // Gives group 0 a member, so the test that sends GET bodies back has a MEMBERS list that is
    // not empty.
    file->Memberships().FixedGroup(0)->SetBit(5);
  }
  // The login follows from the number: client 40 logs in as c40 with the password pw. Tests build
  // credentials from that rule, so a change here reaches them all.
  std::int16_t AddClient(int n) {
    const std::int16_t id = file->AllocateLabel(kSystemLocal, 0, kKindClient, n);
    file->SetClientType(id, test::kPanelType);
    file->SetSelectorNames(id, kSelectorNameMain, "Client " + std::to_string(n));
    tagClientCredentials* credentials = file->Credentials().Get(n);
    SetWideField(credentials->loginName, "c" + std::to_string(n));
    SetWideField(credentials->loginPassword, "pw");
    file->Credentials().RaiseCount(n);
    CClientRecordEditor records(*file);
    (void)records.InitSelectorAssignments(n, false);
    (void)records.InitClientOptions(n, test::kPanelType);
    (void)file->AudioSettings().Copy(n, kDefaultRecord);
    return id;
  }
  // The arguments come in another order than those of GetLabelId, kind and number first, so that
  // the local system can be the default. It takes a read lock itself; the tests call it before
  // they take an edit lock of their own.
  std::int16_t Id(int kind, int number, int category = kSystemLocal, int system = 0) const {
    const CConfigurationReadLock store(*file);
    return file->GetLabelId(category, system, kind, number);
  }

  // Empty when the login is refused, so callers check for 64 characters before they rely on the
  // token.
  std::string Token(const std::string& name, const std::string& password) {
    const HttpAnswer answer = Curl(LoginArguments(port, R"({"LOGIN_NAME":")" + name + R"(","LOGIN_PASSWORD":")" +
                                                            password + R"("})"));
    return answer.status == 200 ? JsonString(answer.body, "ACCESS_TOKEN") : std::string();
  }
  // A request with the master's token unless another is given ("-" none);
  // the body travels from a file, so any byte reaches the server.
  HttpAnswer Request(const std::string& method, const std::string& path, const std::string& body = {},
                     const std::string& token = {}) {
    std::string arguments = "-X " + method + " ";
    const std::string& presented = token.empty() ? masterToken : token;
    if (presented != "-") arguments += "-H 'Authorization: Bearer " + presented + "' ";
    if (method == "PUT" || method == "POST") {
      // The same file is written over for each request, so two calls of Request must not overlap.
      const std::string bodyFile = folder.Path() + "body.json";
      std::ofstream(bodyFile, std::ios::binary | std::ios::trunc) << body;
      arguments += "--data-binary @'" + bodyFile + "' ";
    }
    return Curl(arguments + Url(port, path));
  }
  // One request of a batch: method, path, body, token ("" the master's, "-" none).
  struct Call {
    std::string method, path, body, token;
  };
  // The statuses of many requests made by one curl (one process for all).
  std::vector<int> Statuses(const std::vector<Call>& calls) {
    std::string arguments;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Call& call = calls[i];
      // After --next curl starts on a new set of request options, which is why method, output,
      // format and header are written out again for each call.
      if (i > 0) arguments += " --next ";
      arguments += "-sS -o /dev/null -w '%{http_code}\\n' --max-time 20 -X " + call.method + " ";
      const std::string& presented = call.token.empty() ? masterToken : call.token;
      if (presented != "-") arguments += "-H 'Authorization: Bearer " + presented + "' ";
      if (call.method == "PUT" || call.method == "POST") {
        // A file for each call: the command runs only after the loop, so a shared name would send
        // the last body every time.
        const std::string bodyFile = folder.Path() + "body" + std::to_string(i) + ".json";
        std::ofstream(bodyFile, std::ios::binary | std::ios::trunc) << call.body;
        arguments += "--data-binary @'" + bodyFile + "' ";
      }
      arguments += Url(port, call.path);
    }
    std::vector<int> statuses;
    if (FILE* pipe = popen(("curl " + arguments + " 2>/dev/null").c_str(), "r")) {
      // Curl prints one status per line in the order of the calls. A request without any answer
      // prints 000, which is read as 0.
      for (int code = 0; std::fscanf(pipe, "%d", &code) == 1;) statuses.push_back(code);
      pclose(pipe);
    }
    EXPECT_EQ(statuses.size(), calls.size());
    // Fills up with zeros, so callers can index by call even when curl printed fewer lines.
    statuses.resize(calls.size());
    return statuses;
  }
  std::string Path(const char* resource, int id) const { return std::string(resource) + "/" + std::to_string(id); }
  // The label's full object through the labels resource.
  web::json::value Full(int id) {
    // Asks the labels resource, so the kind of the label does not matter. Anything but a list of
    // exactly one object gives a null value.
    const HttpAnswer answer = Request("GET", Path(kLabels, id));
    EXPECT_EQ(answer.status, 200) << id;
    const web::json::value list = Json(answer.body);
    return list.is_array() && list.size() == 1 ? list.at(0) : web::json::value();
  }
  // What a save would write.
  std::u16string SavedText() {
    // Renders into a string instead of a file. Two of these compared show a stray change anywhere
    // in what is saved, not just in the fields a test thought of.
    const CConfigurationReadLock store(*file);
    std::u16string text;
    CConfigurationTextSink sink(text);
    file->RenderFile(sink);
    return text;
  }
  int RecordCount() const {
    const CConfigurationReadLock store(*file);
    return file->RecordCount();
  }
  // The session's buffers are made under the store's edit lock.
  bool BuffersAllocated(CClientSession& session) const {
    const CConfigurationReadLock store(*file);
    return session.Audio().BuffersAllocated();
  }
  int LocalCount(int kind) const {
    const CConfigurationReadLock store(*file);
    return file->LocalKindCount(kind);
  }
  std::string LoginName(int client) const {
    const CConfigurationReadLock store(*file);
    return WideFieldToUtf8(file->Credentials().Get(client)->loginName);
  }

  test::CTempFolder folder;
  test::CClientWorld world;
  CConfigurationDataFile* file = nullptr;
  test::CFixedServerStatus status;
  CMarkCount marks;
  std::uint16_t port = test::FreeTcpPort();
  CWebServerThread thread;
  std::string masterToken;
};

TEST_F(LabelResources, ListsFollowTheStoreOrderAndStopAt500) {
  const HttpAnswer all = Request("GET", kLabels);
  ASSERT_EQ(all.status, 200);
  // The raw text is compared because a parsed value would show neither the line breaks nor the
  // order of the members.
  EXPECT_EQ(all.body.substr(0, 8), "[\n{\"ID\":") << "members in the order written";
  EXPECT_EQ(all.body.substr(all.body.size() - 3), "\n]\n");
  const web::json::value list = Json(all.body);
  ASSERT_EQ(list.size(), 500u);
  struct Run {
    const char* category;
    int count;
  };
  const Run runs[] = {{"ORUN_CLIENT", kFixtureClients},
                      {"ORUN_PARTY_LINE", kFixturePartyLines},
                      {"ORUN_FIXED_GROUP", kFixtureGroups},
                      {"TELEX_PORT", kFixtureTrunk},
                      {"DELEC_CHANNEL_3", 500 - 450}};
  // Runs on through all the blocks, while n starts again at 0 in each: the list must hold the
  // categories in this order, with rising numbers inside each.
  std::size_t at = 0;
  for (const Run& run : runs) {
    for (int n = 0; n < run.count; ++n, ++at) {
      const web::json::value& object = list.at(at);
      ASSERT_EQ(Text(object, "LABEL_CATEGORY"), run.category) << at;
      EXPECT_EQ(object.at("LABEL_INDEX").as_integer(), n) << at;
      EXPECT_TRUE(object.has_field("ID")) << at;
    }
  }
  const web::json::value lines = Json(Request("GET", kPartyLines).body);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFixturePartyLines));
  for (const auto& line : lines.as_array()) EXPECT_EQ(Text(line, "LABEL_CATEGORY"), "ORUN_PARTY_LINE");
  EXPECT_EQ(Json(Request("GET", kClients).body).size(), static_cast<std::size_t>(kFixtureClients));
  EXPECT_EQ(Json(Request("GET", kFixedGroups).body).size(), static_cast<std::size_t>(kFixtureGroups));
  EXPECT_EQ(all.body.find("LOGIN_PASSWORD"), std::string::npos) << "no answer carries a password";

  // The summary form lacks what the full form of the same client adds.
  const web::json::value& summary = list.at(7);
  // The clients come first in the list, so entry 7 is client 7 and its login name is c7.
  const web::json::value full = Full(summary.at("ID").as_integer());
  for (const char* key : {"AUDIO_CODEC", "HIDE_DISABLED_SELECTORS", "CONNECTION_TIMEOUT_IN_MS"}) {
    EXPECT_FALSE(summary.has_field(key)) << key;
    EXPECT_TRUE(full.has_field(key)) << key;
  }
  EXPECT_EQ(Text(full, "LOGIN_NAME"), "c7");
  EXPECT_FALSE(full.has_field("LOGIN_PASSWORD"));
}

TEST_F(LabelResources, ListedIdsAnswerWhatTheyCan) {
  const int client = Id(kKindClient, 0), line = Id(kKindPartyLine, 0);
  // An unknown id beside a known one is passed over and the answer is 200. The same id alone gives
  // 404 below.
  const std::string both = std::to_string(client) + ",99999";
  const HttpAnswer one = Request("GET", std::string(kClients) + "/" + both);
  EXPECT_EQ(one.status, 200);
  ASSERT_EQ(Json(one.body).size(), 1u);
  EXPECT_EQ(Json(one.body).at(0).at("ID").as_integer(), client);
  const HttpAnswer unknown = Request("GET", Path(kClients, 99999));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, R"({"MESSAGE":"The requested LABEL ID does not exist!"})");
  const HttpAnswer other = Request("GET", Path(kClients, line));
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(other.body, R"({"MESSAGE":"The requested LABEL ID does not match the expected category!"})");
  // The labels resource takes ids of different kinds in one request, where the clients resource
  // refuses a party line.
  EXPECT_EQ(Json(Request("GET", Path(kLabels, line) + "," + std::to_string(client)).body).size(), 2u);
  EXPECT_EQ(Request("GET", Path(kPartyLines, Id(0, 0, kSystemRts))).status, 422) << "the kind alone is compared";
}

TEST_F(LabelResources, PutRefusalsChangeNothing) {
  const int client = Id(kKindClient, 10);
  const std::u16string before = SavedText();
  struct Case {
    std::string path;
    const char* body;
    int status;
  };
  // The status tells where a request failed: 400 without an id, 404 for an id that finds no label,
  // 422 for the body. Several bodies pair a harmless DESCRIPTION with one bad member, so applying
  // members before all are checked would show in the saved text. The name c11 belongs to another
  // client.
  const Case cases[] = {
      {kClients, "{}", 400},
      {Path(kClients, 29999), "{}", 404},
      {std::string(kClients) + "/x", "{}", 404},
      {Path(kClients, client), "not json", 422},
      {Path(kClients, client), "[1,2]", 422},
      {Path(kClients, client), R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","DESCRIPTION":"changed"})", 422},
      {Path(kClients, client), R"({"LOGIN_NAME":"c11","DESCRIPTION":"changed"})", 422},
      {Path(kClients, client), R"({"LOGIN_NAME":"twenty-one-characters","DESCRIPTION":"changed"})", 422},
      {Path(kClients, client), R"({"LOGIN_PASSWORD":"twenty-one-characters","DESCRIPTION":"changed"})", 422},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Request("PUT", c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body;
  }
  EXPECT_EQ(Request("PUT", Path(kClients, client), R"({"LOGIN_NAME":"c11"})").body,
            R"x({"MESSAGE":"Malformed or missing JSON Field (LABEL_CATEGORY/LABEL_TYPE/LOGIN_NAME/LOGIN_PASSWORD)"})x");
  EXPECT_TRUE(SavedText() == before);
  // A refusal must not mark anything either, since a mark reports a change.
  EXPECT_EQ(marks.Of(ChangeItem::Label), 0);
}

TEST_F(LabelResources, PutAppliesTheBodyAndMarksIt) {
  const int client = Id(kKindClient, 10), group = Id(kKindFixedGroup, 1);
  // Carries a LABEL_TYPE other than the client's own. The request is still accepted, and the
  // checks below show that the type is left alone.
  HttpAnswer answer = Request("PUT", Path(kClients, client),
                              R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"SIP_SOFTPHONE","LOGIN_NAME":"renamed",)"
                              R"("LOGIN_PASSWORD":"newpw","SELECTOR_NAME":"A name longer than twenty","HIDE_SELECTOR_LEGENDS":"ON"})");
  EXPECT_EQ(answer.status, 204);
  {
    const CConfigurationReadLock store(*file);
    EXPECT_EQ(file->ClientTypeOf(10), test::kPanelType) << "a client's type stays";
    // The store keeps twenty characters, so "A name longer than twenty" ends after the first t of
    // its last word.
    EXPECT_EQ(file->GetLabelText(client, 0, false), "A name longer than t");
    EXPECT_EQ(WideFieldToUtf8(file->Credentials().Get(10)->loginPassword), "newpw");
  }
  EXPECT_EQ(LoginName(10), "renamed");
  // At least one, because a single PUT may mark the same item more than once.
  EXPECT_GE(marks.Of(ChangeItem::ClientCredentials), 1);
  EXPECT_GE(marks.Of(ChangeItem::Label), 1);
  EXPECT_GE(marks.Of(ChangeItem::ClientOptions), 1);

  // A fixed group's body must carry MEMBERS; the other keys stay applied.
  answer = Request("PUT", Path(kLabels, group), R"({"DESCRIPTION":"without members"})");
  EXPECT_EQ(answer.status, 422);
  EXPECT_EQ(Text(Full(group), "DESCRIPTION"), "without members");
  const int member = Id(kKindClient, 20);
  EXPECT_EQ(Request("PUT", Path(kFixedGroups, group), R"({"MEMBERS":[{"ID":)" + std::to_string(member) + "}]}").status,
            204);
  const web::json::value members = Full(group).at("MEMBERS");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members.at(0).at("ID").as_integer(), member);
}

TEST_F(LabelResources, GetBodiesSentBackLeaveTheSavedFileAsItWas) {
  const std::u16string before = SavedText();
  struct Case {
    const char* resource;
    int id;
  };
  // Covers a plain client, one with master rights, a party line, a group with a member, and a
  // trunk and a Delec label.
  const Case cases[] = {{kClients, Id(kKindClient, 5)},
                        {kClients, Id(kKindClient, kMasterClient)},
                        {kPartyLines, Id(kKindPartyLine, 0)},
                        {kFixedGroups, Id(kKindFixedGroup, 0)},
                        {kLabels, Id(0, 3, kSystemRts)},
                        {kLabels, Id(3, 4, kSystemDelec, 1)}};
  for (const Case& c : cases) {
    // Sent back just as it was read, so each key that GET writes must be either ignored by PUT or
    // stored again with the same value.
    const web::json::value object = Full(c.id);
    ASSERT_TRUE(object.is_object()) << c.id;
    EXPECT_EQ(Request("PUT", Path(c.resource, c.id), object.serialize()).status, 204) << c.id;
  }
  EXPECT_TRUE(SavedText() == before);
}

TEST_F(LabelResources, PostRefusalsCreateNothing) {
  // In order: no login name, an empty selector name, a login name that client 4 has, a foreign
  // system, a foreign category, and text that breaks off.
  const char* bodies[] = {
      R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","SELECTOR_NAME":"New"})",
      R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":""})",
      R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"c4","SELECTOR_NAME":"New"})",
      R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"New","SYSTEM_TYPE":"TELEX"})",
      R"({"LABEL_CATEGORY":"TELEX_PORT","SELECTOR_NAME":"New"})",
      "{\"LABEL_CATEGORY\":",
  };
  const int records = RecordCount();
  for (const char* body : bodies) EXPECT_EQ(Request("POST", kLabels, body).status, 422) << body;
  // A POST to a path with an id answers 500, and so does the route below, whose body is well
  // formed but whose kind cannot be created.
  EXPECT_EQ(Request("POST", Path(kClients, 5), R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"N"})").status,
            500);
  EXPECT_EQ(Request("POST", kLabels, R"({"LABEL_CATEGORY":"ORUN_ROUTE","SELECTOR_NAME":"N"})").status, 500);
  // Total, client count and marks are checked together, because a creation that was half undone
  // could leave any one of them wrong.
  EXPECT_EQ(RecordCount(), records);
  EXPECT_EQ(LocalCount(kKindClient), kFixtureClients);
  EXPECT_EQ(marks.Of(ChangeItem::Label), 0);
}

TEST_F(LabelResources, PostedClientIsWholeAndMarked) {
  // The fixture takes client numbers 0 to 249, so the next client gets 250 and this is its
  // session.
  CClientSession& session = world.Session(kFixtureClients);
  // Makes sure that buffers found after the POST were made by it.
  ASSERT_FALSE(BuffersAllocated(session));
  const HttpAnswer answer =
      Request("POST", kClients,
              R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"fresh",)"
              R"("LOGIN_PASSWORD":"freshpw","SELECTOR_NAME":"Fresh","DESCRIPTION":"made over REST",)"
              R"("HIDE_SELECTOR_LEGENDS":"ON"})");
  ASSERT_EQ(answer.status, 200);
  const web::json::value object = Json(answer.body);
  ASSERT_TRUE(object.is_object()) << "one object, not an array";
  const int id = object.at("ID").as_integer();
  EXPECT_EQ(object.at("LABEL_INDEX").as_integer(), kFixtureClients);
  EXPECT_EQ(Text(object, "LOGIN_NAME"), "fresh");
  EXPECT_EQ(Text(object, "DESCRIPTION"), "made over REST");
  EXPECT_EQ(Text(object, "HIDE_SELECTOR_LEGENDS"), "ON");
  // Searches the raw answer, so the password would be found under any key.
  EXPECT_EQ(answer.body.find("freshpw"), std::string::npos);
  EXPECT_TRUE(BuffersAllocated(session));
  {
    const CConfigurationReadLock store(*file);
    // The password cannot be read back over HTTP, so the store is asked directly.
    EXPECT_EQ(WideFieldToUtf8(file->Credentials().Get(kFixtureClients)->loginPassword), "freshpw");
  }
  EXPECT_GE(marks.Of(ChangeItem::Label), 1);
  EXPECT_GE(marks.Of(ChangeItem::ClientCredentials), 1);
  EXPECT_GE(marks.Of(ChangeItem::SelectorAssignments), 1);
  EXPECT_GE(marks.saves.load(), 1);
  // Narrows each UTF-16 unit to a char, which is enough to find plain ASCII text such as the login
  // name.
  const std::string saved = [&] {
    const std::u16string text = SavedText();
    return std::string(text.begin(), text.end());
  }();
  EXPECT_NE(saved.find("[fresh]"), std::string::npos);
  EXPECT_EQ(Text(Full(id), "SELECTOR_NAME"), "Fresh");
}

TEST_F(LabelResources, PostedFixedGroupKeepsOnlyNamesDescriptionAndMembers) {
  const int member = Id(kKindClient, 9);
  const HttpAnswer answer =
      Request("POST", kFixedGroups,
              R"({"LABEL_CATEGORY":"ORUN_FIXED_GROUP","SELECTOR_NAME":"Crew","SELECTOR_NAME_LISTEN_ONLY":"Crew L",)"
              R"("DESCRIPTION":"the crew","LATCH_DISABLE":"ON","EXTERNAL_NAME_LONG":"Ignored","MEMBERS":[{"ID":)" +
                  std::to_string(member) + "}]}");
  ASSERT_EQ(answer.status, 200);
  const web::json::value object = Json(answer.body);
  // Groups 0 to 49 exist, so the new one gets number 50.
  EXPECT_EQ(object.at("LABEL_INDEX").as_integer(), kFixtureGroups);
  EXPECT_EQ(Text(object, "SELECTOR_NAME"), "Crew");
  EXPECT_EQ(Text(object, "SELECTOR_NAME_LISTEN_ONLY"), "Crew L");
  EXPECT_EQ(Text(object, "DESCRIPTION"), "the crew");
  // This key and the long external name came with the body. They do not refuse it; they are left
  // out of the new group.
  EXPECT_FALSE(object.has_field("LATCH_DISABLE"));
  EXPECT_NE(Text(object, "EXTERNAL_NAME_LONG"), "Ignored");
  ASSERT_EQ(object.at("MEMBERS").size(), 1u);
  EXPECT_EQ(object.at("MEMBERS").at(0).at("ID").as_integer(), member);
}

TEST_F(LabelResources, ActivityLinesNameTheLabelEscaped) {
  const test::CTraceCapture trace;
  const HttpAnswer answer =
      Request("POST", kFixedGroups, R"({"LABEL_CATEGORY":"ORUN_FIXED_GROUP","SELECTOR_NAME":"Bell\u0007"})");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(trace.Count(R"([n/a]: System Configuration changed ... 'Bell\x07' added)"), 1);
  EXPECT_EQ(Request("DELETE", Path(kLabels, Json(answer.body).at("ID").as_integer())).status, 204);
  // The line still has to carry the name, although the label it belonged to is being deleted.
  EXPECT_EQ(trace.Count(R"([n/a]: System Configuration changed ... 'Bell\x07' deleted)"), 1);
}

TEST_F(LabelResources, DeleteTakesAnyLabelWithItsReferences) {
  // Client 31 is given a selector that points to client 30, so the deletion has a reference to
  // clear; the selector count must be 0 afterwards.
  const int gone = Id(kKindClient, 30), keeper = 31;
  {
    const CConfigurationEditLock store(*file);
    world.AddSelector(keeper, static_cast<std::int16_t>(gone), 3);
  }
  // For DELETE an unknown id and a missing one both answer 500, where GET on an unknown id answers
  // 404.
  EXPECT_EQ(Request("DELETE", Path(kLabels, 29999)).status, 500);
  EXPECT_EQ(Request("DELETE", kLabels).status, 500);
  EXPECT_EQ(Request("DELETE", Path(kPartyLines, gone)).status, 204) << "any label through any path";
  EXPECT_EQ(Request("GET", Path(kLabels, gone)).status, 404);
  {
    const CConfigurationReadLock store(*file);
    EXPECT_EQ(file->SelectorAssignments().Get(keeper)->selectorCount, 0);
  }
  EXPECT_EQ(LocalCount(kKindClient), kFixtureClients - 1);
  EXPECT_EQ(Request("DELETE", Path(kFixedGroups, Id(3, 0, kSystemDelec, 1))).status, 204);
  EXPECT_GE(marks.saves.load(), 1);
}

TEST_F(LabelResources, AccessLevelsOfEveryResourceAndMethod) {
  const std::string standard = Token("c1", "pw"), diagnostic = Token("c2", "pw");
  ASSERT_EQ(standard.size(), 64u);
  ASSERT_EQ(diagnostic.size(), 64u);
  // The calls are collected with their expected statuses first and sent as one batch, so both
  // vectors must grow together.
  std::vector<Call> calls;
  std::vector<int> expected;
  int line = 0;
  for (const char* resource : kResources) {
    // Each resource gets a party line of its own, because the DELETE with the master's token
    // removes it for good.
    const std::string target = Path(resource, Id(kKindPartyLine, line++));
    const std::string post = R"({"LABEL_CATEGORY":"ORUN_FIXED_GROUP","SELECTOR_NAME":"By access"})";
    struct Case {
      const char* method;
      std::string path, body;
      int standardStatus, masterStatus;
    };
    // DELETE stands last, since PUT needs the same label. Within each method the master's token
    // comes last for the same reason: the refusals must meet a label that still exists.
    const Case cases[] = {{"GET", resource, "", 200, 200},
                          {"PUT", target, "{}", 204, 204},
                          {"POST", resource, post, 200, 200},
                          {"DELETE", target, "", 403, 204}};
    for (const Case& c : cases) {
      // A missing token and one that was never issued give 401; a known token whose level is too
      // low gives 403. Only DELETE separates the standard level from the master.
      const std::pair<std::string, int> tokens[] = {
          {"-", 401}, {std::string(64, 'a'), 401}, {diagnostic, 403}, {standard, c.standardStatus}, {"", c.masterStatus}};
      for (const auto& [token, answer] : tokens) {
        // Each label a POST makes has a name of its own: a name another label has is refused.
        std::string body = c.body;
        if (std::string(c.method) == "POST")
          body.replace(body.find("By access"), 9, "By access " + std::to_string(calls.size()));
        calls.push_back({c.method, c.path, body, token});
        expected.push_back(answer);
      }
    }
  }
  const std::vector<int> statuses = Statuses(calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(statuses[i], expected[i]) << calls[i].method << " " << calls[i].path << " token " << calls[i].token;
  }
}

TEST_F(LabelResources, StandardAdministratorsCannotGrantOrTouchMasterRights) {
  const std::string standard = Token("c1", "pw");
  const int client = Id(kKindClient, 12), boss = Id(kKindClient, kMasterClient);
  const std::u16string before = SavedText();
  const int records = RecordCount();
  struct Case {
    const char* method;
    std::string path, body;
  };
  // The first and the last case grant master rights, to an existing and to a new client. Those
  // between touch a client that already has them: its rights, its credentials, its suspension and
  // its way of logging in.
  const Case refused[] = {
      {"PUT", Path(kClients, client), R"({"OVERSEER_PRIVILEGES":"MASTER_PRIVILEGES","DESCRIPTION":"x"})"},
      {"PUT", Path(kLabels, boss), R"({"OVERSEER_PRIVILEGES":"STANDARD_PRIVILEGES"})"},
      {"PUT", Path(kLabels, boss), R"({"LOGIN_PASSWORD":"taken"})"},
      {"PUT", Path(kLabels, boss), R"({"LOGIN_NAME":"mine"})"},
      {"PUT", Path(kClients, boss), R"({"LABEL_DISABLED":"ON"})"},
      {"PUT", Path(kClients, boss), R"({"USE_DOMAIN_AUTHENTICATION":"ON","DESCRIPTION":"x"})"},
      {"POST", kClients,
       R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"sneak","SELECTOR_NAME":"S",)"
       R"("OVERSEER_PRIVILEGES":"MASTER_PRIVILEGES"})"},
  };
  for (const Case& c : refused) {
    const HttpAnswer answer = Request(c.method, c.path, c.body, standard);
    EXPECT_EQ(answer.status, 403) << c.body;
  }
  // Some refused bodies also carry a DESCRIPTION, so equality shows that not even the harmless
  // part was applied.
  EXPECT_TRUE(SavedText() == before);
  EXPECT_EQ(RecordCount(), records);
  // The same rights' holder unchanged, and a master may do it all.
  EXPECT_EQ(Request("PUT", Path(kLabels, boss), R"({"LOGIN_NAME":"c3","DESCRIPTION":"boss"})", standard).status, 204);
  EXPECT_EQ(Request("PUT", Path(kClients, boss), R"({"LABEL_DISABLED":"OFF"})", standard).status, 204);
  EXPECT_EQ(Request("PUT", Path(kClients, client), R"({"LABEL_DISABLED":"ON"})", standard).status, 204);
  // The same bodies, now with the master's token. It belongs to the admin login and not to client
  // 3, so taking that client's rights away midway does not affect it. PUT answers 204 and POST
  // 200, hence the range.
  for (const Case& c : refused) EXPECT_LT(Request(c.method, c.path, c.body).status, 300) << c.body;
}

TEST_F(LabelResources, AChangeOfItsHoldersRightsVoidsATokenAtOnce) {
  using Change = std::function<void(int label, int client)>;
  const auto put = [this](const char* body) {
    // Captures the body pointer by value, because the parameter of the outer lambda is gone when
    // the change runs. The text itself is a literal and outlives both.
    return [this, body](int label, int) { EXPECT_EQ(Request("PUT", Path(kClients, label), body).status, 204) << body; };
  };
  struct Case {
    const char* what;
    bool voids;
    Change change;
  };
  // The last case is the control: a change that touches no rights must leave the token valid, so
  // voiding at every change would fail here.
  const Case cases[] = {
      {"privileges over REST", true, put(R"({"OVERSEER_PRIVILEGES":"DIAGNOSTIC_PRIVILEGES"})")},
      {"password over REST", true, put(R"({"LOGIN_PASSWORD":"pw2"})")},
      {"suspension over REST", true, put(R"({"LABEL_DISABLED":"ON"})")},
      {"deletion over REST", true,
       [this](int label, int) { EXPECT_EQ(Request("DELETE", Path(kLabels, label)).status, 204); }},
      {"password from a console", true,
       [this](int, int client) {
         const CConfigurationEditLock store(*file);
         // Copies the current record and alters the password alone, because the editor is given a
         // whole record; blank fields would change more than the case is about.
         tagClientCredentials record = *file->Credentials().Get(client);
         SetWideField(record.loginPassword, "console");
         ASSERT_TRUE(CCredentialsEditor(*file).SetClientCredentials(client, &record, sizeof record));
       }},
      {"description only", false, put(R"({"DESCRIPTION":"still the same rights"})")},
  };
  const std::string bystander = Token("c1", "pw");
  // Each case moves on to the next client, from 40 to 45, since the one before may be suspended,
  // deleted or have another password.
  int client = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int label = Id(kKindClient, client);
    {
      // Rights are set before the login and in a scope of their own: changed afterwards they would
      // void the token, and the lock must be free when the server handles the request.
      const CConfigurationEditLock store(*file);
      file->SetOverseerPrivileges(label, kStandardPrivileges);
    }
    const std::string token = Token("c" + std::to_string(client), "pw");
    ASSERT_EQ(token.size(), 64u);
    // Shows that the token worked before the change, so that a 401 afterwards can only come from
    // it.
    ASSERT_EQ(Request("GET", kPartyLines, {}, token).status, 200);
    c.change(label, client);
    EXPECT_EQ(Request("GET", kPartyLines, {}, token).status, c.voids ? 401 : 200);
    EXPECT_EQ(Request("GET", kPartyLines, {}, bystander).status, 200) << "another holder's token stands";
    ++client;
  }
  // The master credentials are rights too.
  {
    const CConfigurationEditLock store(*file);
    tagClientCredentials record = *file->Credentials().Get(-1);
    SetWideField(record.loginPassword, "renewed");
    ASSERT_TRUE(CCredentialsEditor(*file).SetClientCredentials(-1, &record, sizeof record));
  }
  // Request falls back to the token from SetUp, which the new master password has just voided.
  EXPECT_EQ(Request("GET", kPartyLines).status, 401);
}

TEST_F(LabelResources, MalformedBodiesNeverBreakTheStore) {
  std::mt19937 random(3412);
  // Two bodies that create labels and one with the SELECTORS and MEMBERS lists, so the edits also
  // reach the readers of nested objects.
  const std::string seeds[] = {
      R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"fz","SELECTOR_NAME":"Fz"})",
      R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"Fz","MEMBERS":[{"ID":10400,"SELECTOR_TYPE":"TALK"}]})",
      R"({"SELECTORS":[{"ID":10401,"ALIAS":"c1","TYPE":"SELECTOR_TALK","HOTKEY":5}],"MEMBERS":[{"ID":3}]})",
  };
  const int rounds = test::SanitizerRounds(80, 20);
  std::vector<Call> calls;
  for (int i = 0; i < rounds; ++i) {
    std::string body = seeds[random() % std::size(seeds)];
    // One to three edits. The loop ends early on an empty text, which would otherwise divide by
    // zero below.
    for (int e = 0, edits = 1 + static_cast<int>(random() % 3); e < edits && !body.empty(); ++e) {
      const std::size_t at = random() % body.size();
      switch (random() % 3) {
        case 0: body[at] = static_cast<char>(random() % 256); break;
        case 1: body.erase(at, 1 + random() % 6); break;
        default: body.insert(at, 1, "{}[]\":,9-\\"[random() % 10]); break;
      }
    }
    const char* resource = kResources[random() % std::size(kResources)];
    const bool post = random() % 2 == 0;
    // A POST goes to the bare resource; a PUT goes to one of the clients 40 to 59, under whichever
    // resource was drawn, so mismatched kinds occur as well.
    calls.push_back({post ? "POST" : "PUT", post ? std::string(resource) : Path(resource, Id(kKindClient, 40 + i % 20)),
                     body, ""});
  }
  const std::vector<int> statuses = Statuses(calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Status 0 means that no answer came, as when the server has died. Any refusal below 500 is
    // acceptable for a damaged body.
    EXPECT_GT(statuses[i], 0) << calls[i].body;
    EXPECT_LT(statuses[i], 500) << calls[i].method << " " << calls[i].body;
  }
  // Every count matches the labels walked, and a login name names one client.
  const CConfigurationReadLock store(*file);
  std::set<std::string> names;
  for (int kind : {kKindClient, kKindPartyLine, kKindFixedGroup}) {
    int walked = 0;
    std::int16_t label = kNoLabel;
    // Starts from kNoLabel and steps label forward with each call, until kNoLabel comes back at
    // the end of the kind.
    while (file->GetNextLabel(label, kSystemLocal, 0, kind, false) != kNoLabel) {
      ++walked;
      const std::string name = WideFieldToUtf8(file->Credentials().Get(file->GetLabelRecord(label)->labelIndex)->loginName);
      // The name means something for clients only, since for other kinds the index is not a client
      // number. Empty names are left out because several clients may lack one.
      if (kind == kKindClient && !name.empty()) {
        EXPECT_TRUE(names.insert(name).second) << name;
      }
    }
    EXPECT_EQ(walked, file->LocalKindCount(kind)) << kind;
  }
}

// An empty store: party lines take the lowest free number.
class EmptyLabelStore : public LabelResources {
 protected:
  // Leaves only the master credentials from SetUp, which are enough to log in.
  void Populate() override {}
};

TEST_F(EmptyLabelStore, PartyLinesTakeTheLowestFreeNumber) {
  const std::string body = R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"Line"})";
  const web::json::value first = Json(Request("POST", kPartyLines, body).body);
  // Uses a second name because a name that another label has is refused. Once the first line is
  // deleted, its name can be used again below.
  const web::json::value second =
      Json(Request("POST", kPartyLines, R"({"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"Line 2"})").body);
  EXPECT_EQ(first.at("LABEL_INDEX").as_integer(), 0);
  EXPECT_EQ(second.at("LABEL_INDEX").as_integer(), 1);
  EXPECT_EQ(Request("DELETE", Path(kPartyLines, first.at("ID").as_integer())).status, 204);
  // Number 0 is free again while 1 is still taken, so the new line must get 0 and not 2.
  EXPECT_EQ(Json(Request("POST", kPartyLines, body).body).at("LABEL_INDEX").as_integer(), 0);
  // Compares the list with itself apart from the first three characters, so what is checked is its
  // opening and that two requests answer alike.
  EXPECT_EQ(Request("GET", kLabels).body, "[\n{" + Request("GET", kLabels).body.substr(3));
}

// Every client number taken.
class FullClientStore : public LabelResources {
 protected:
  void Populate() override {
    // Takes each number from 0 to kMaxClients - 1, so the next POST passes the checks on its body
    // and fails only for want of a number.
    for (int n = 0; n < kMaxClients; ++n) AddClient(n);
  }
};

TEST_F(FullClientStore, NoFreeNumberIsUndefined) {
  const HttpAnswer answer = Request(
      "POST", kClients,
      R"({"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"more","SELECTOR_NAME":"More"})");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, R"({"MESSAGE":"Status Code Undefined"})");
  // The failed POST must leave the count where it was, with no client half made.
  EXPECT_EQ(LocalCount(kKindClient), kMaxClients);
}

}  // namespace
}  // namespace orun
