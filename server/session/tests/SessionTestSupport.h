/*
 * Lets a test drive real client sessions and see what they send out. The CSessionWorld constructor
 * points the environment at its own configuration, tables and session table, and at one recorder
 * that serves as all three links. A test adds labels, gets sessions through Session or Connected,
 * acts on them, and then reads the recorder's calls, the tables or, with DrainQueue, the messages
 * queued for a client.
 */
#pragma once
// A small world for session tests: a real configuration with a few labels,
// the process-wide tables, a session table holding only the sessions a test
// makes, and links that record what they were asked.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/CMessageFifo.h"
#include "common/net/ControlFrame.h"
#include "server/config/CConfigurationData.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/ISessionLinks.h"
#include "server/session/SessionEnvironment.h"

namespace orun::test {

// Writes a call down as one line: a short name, then the numbers it was given, parted by spaces.
// SetTrunkRequest(2, 10042, item) becomes "set 2 10042"; an action is written as its enum value.
// Arguments that do not appear in the line, such as the item here, are dropped. The public fields
// below are the answers a test wants the links to give.
class CRecordingLinks final : public ITelexTrunkLink, public IDelecLink, public IPresenceLinks {
 public:
  std::vector<std::string> calls;
  bool linkConnected = false;
  bool haveItem = false;
  TrunkRequestItem item;

  void ProcessTalkListenRequest(int c, TalkListenAction a, int l) override { Add("telex", c, static_cast<int>(a), l); }
  bool GetRemoteFunctionOfLabel(int, RemoteFunction&) override { return true; }
  // out is overwritten even when haveItem is false, so only the return value tells whether a
  // request was found. The answer comes from the field item; SetTrunkRequest and
  // RemoveTrunkRequest do not alter it.
  bool FindTrunkRequest(int, int, TrunkRequestItem& out) override {
    out = item;
    return haveItem;
  }
  void SetTrunkRequest(int c, int l, const TrunkRequestItem&) override { Add("set", c, l); }
  void RemoveTrunkRequest(int c, int l) override { Add("remove", c, l); }
  bool IsLinkConnected() override { return linkConnected; }
  void SendTrunkAllocationRequest(const RemoteFunction&, std::uint8_t, int c, std::uint8_t t) override { Add("alloc", c, t); }
  void SendTrunkDeallocationRequest(const RemoteFunction&, std::uint8_t, int c, std::uint8_t t) override { Add("dealloc", c, t); }
  void SendBusyNotification(int c, int l, int s) override { Add("busy", c, l, s); }
  void CheckRemotePartyLine(int c, int l, int m) override { Add("checkpl", c, l, m); }
  void SetTalkListen(int c, TalkListenAction a, int l) override { Add("delec", c, static_cast<int>(a), l); }
  void DeactivateTalk(int c, int layer, int key) override { Add("delec-talk-off", c, layer, key); }
  void DeactivateListen(int c, int layer, int key) override { Add("delec-listen-off", c, layer, key); }
  void ReleaseListen(int c, int layer, int key) override { Add("delec-release", c, layer, key); }
  void SetGeoMappingClientPresent(int c, std::uint32_t) override { Add("geo-present", c); }
  void SetGeoMappingClientAbsent(int c) override { Add("geo-clear", c); }
  // Takes the lock itself because Add accepts only numbers after the name. The line in calls holds
  // the text up to its NUL, while trapBytes keeps the whole array, so a test can also check the
  // bytes after the NUL.
  void SendClientTrap(int type, const char (&text)[21]) override {
    std::lock_guard lock(m_mutex);
    calls.push_back("trap " + std::to_string(type) + " " + text);
    trapBytes.assign(text, sizeof text);
  }
  std::string trapBytes;  // all 21 bytes of the last trap's text

  // Compares whole lines: "set 2" does not find "set 2 10042". It reads calls without the lock, so
  // use it once the threads that call the links are done.
  bool Has(const std::string& call) const {
    for (const auto& c : calls) if (c == call) return true;
    return false;
  }

 private:
  template <typename... Args>
  void Add(const char* name, Args... args) {
    // The line is built before the lock is taken, as it is local to the call. The fold appends the
    // arguments in order: Add("busy", 1, 5, 2) gives "busy 1 5 2".
    std::string line = name;
    ((line += " " + std::to_string(args)), ...);
    // Links serialise their callers: several connection threads may call at once.
    std::lock_guard lock(m_mutex);
    calls.push_back(line);
  }

  // Guards calls and trapBytes while they are written.
  std::mutex m_mutex;
};

// One queued message as the client would receive it.
struct QueuedMessage {
  std::uint16_t id;
  std::uint16_t parameter;
  std::vector<std::uint8_t> payload;
};

// Empties the queue and returns its messages in the order they were popped, so a second call sees
// only what was queued in between.
inline std::vector<QueuedMessage> DrainQueue(CMessageFifo& queue) {
  std::vector<QueuedMessage> out;
  std::vector<std::uint8_t> buffer(16000);
  while (queue.HasMessages()) {
    int written = 0;
    queue.PopFrame(FrameForm::Framed, buffer.data(), static_cast<int>(buffer.size()), &written);
    // A pop that wrote nothing ends the loop, which would otherwise go on for as long as
    // HasMessages stays true.
    if (written == 0) break;
    // The length field at byte 4 also counts the frame overhead; taking that off leaves the
    // payload's size. The id and the parameter are read from bytes 12 and 14 of the head, and the
    // payload starts right after the head.
    const std::uint32_t length = GetLe32(buffer.data() + 4) - kFrameOverheadBytes;
    out.push_back({GetLe16(buffer.data() + 12), GetLe16(buffer.data() + 14),
                   std::vector<std::uint8_t>(buffer.begin() + kFrameHeadBytes, buffer.begin() + kFrameHeadBytes + length)});
  }
  return out;
}

class CSessionWorld {
 public:
  CSessionWorld() : configuration(std::make_unique<CConfigurationData>(std::string())), tables(std::make_unique<CSessionTables>()) {
    environment.configuration = configuration.get();
    environment.tables = tables.get();
    environment.sessions = &sessions;
    environment.telex = &links;
    environment.delec = &links;
    environment.presence = &links;
  }

  // A local client label at client index `client` (labels are made up to it) with a type and name.
  std::int16_t AddClient(int client, std::uint8_t type, const std::string& name) {
    const std::int16_t id = configuration->AllocateLabel(kSystemLocal, 0, kKindClient, client);
    configuration->SetClientType(id, type);
    configuration->SetSelectorNames(id, kSelectorNameMain, name);
    return id;
  }
  std::int16_t AddPartyLine() { return configuration->CreateLocalLabel(kKindPartyLine); }
  std::int16_t AddRemote(int category, int number) {
    return configuration->AllocateLabel(category, 0, 0, number);
  }
  CClientSession& Session(int client) {
    // The session is made on first use and stored in its slot, so later calls return the same
    // object. Looking and storing are separate steps, so the first use of a client belongs on one
    // thread.
    if (!sessions.Find(client)) sessions[static_cast<std::size_t>(client)].store(new CClientSession(client, environment));
    return *sessions.Find(client);
  }
  // Logged in and active, with its queue taking messages.
  CClientSession& Connected(int client) {
    CClientSession& s = Session(client);
    // Enabled before the login steps, so that messages they queue can be taken.
    s.Queue().Enable();
    s.OnLogin();
    s.OnActivated();
    s.SetOnline(true);
    return s;
  }

  // configuration and tables are declared before sessions and so are destroyed after it; the
  // environment only points to them.
  std::unique_ptr<CConfigurationData> configuration;
  std::unique_ptr<CSessionTables> tables;
  CClientSessionTable sessions;
  CRecordingLinks links;
  SessionEnvironment environment;
};

}  // namespace orun::test
