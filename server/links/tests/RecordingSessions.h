/*
 * Stands in for the sessions in two ways. Questions are answered from sets the test fills and from
 * fixed label arithmetic, while actions only append to the list of calls and change none of those
 * sets. A test therefore sets the state first, runs the code under test and then compares the
 * lines, clearing the list between steps where it needs to.
 */
#pragma once
// The sessions and labels the trunk records reach, recording every call as
// one line of text. Clients' labels are 10000 + index, party lines' 11000 +
// index; remote labels are 20000 + 1000 x type + index on matrix 3, so
// those from 21000 are remote party lines.
#include <set>
#include <string>
#include <vector>

#include "server/links/ITelexSessions.h"

namespace orun::test {

class CRecordingSessions : public ITelexSessions {
 public:
  std::vector<std::string> calls;
  // Clients missing from a set count as offline, not a trunk port or silent, so a new object
  // answers no to all of these questions.
  std::set<int> online;

  std::set<int> trunkPorts;

  bool IsOnline(int client) const override { return online.count(client) > 0; }
  bool IsRtsTrunkPort(int client) const override { return trunkPorts.count(client) > 0; }
  std::set<int> panels, interfaces, speaking;
  bool IsClientVoiceActive(int client) const override { return speaking.count(client) > 0; }
  std::set<int> activeLabels;
  bool IsFunctionActive(int label) const override { return activeLabels.count(label) > 0; }
  CallTarget CallTargetOf(int client) const override {
    // Panels are looked up first, so a client in both sets is a panel; one in neither is Other.
    return panels.count(client) ? CallTarget::Panel : interfaces.count(client) ? CallTarget::Interface : CallTarget::Other;
  }
  void SetTalkListen(int client, TalkListenAction action, int label) override {
    // The action is written as its enum number, so expected lines depend on the order of
    // TalkListenAction.
    calls.push_back("talklisten " + std::to_string(client) + " " + std::to_string(static_cast<int>(action)) + " " +
                    std::to_string(label));
  }
  void SendCallNotification(int local, int remote, bool on) override {
    calls.push_back("call " + std::to_string(local) + " " + std::to_string(remote) + " " + std::to_string(on));
  }
  void SetInterfaceActivationRequest(int local, int remote, bool on) override {
    calls.push_back("activation " + std::to_string(local) + " " + std::to_string(remote) + " " + std::to_string(on));
  }
  void SetLabelVoiceActivity(int label, bool on) override {
    calls.push_back("voice " + std::to_string(label) + " " + std::to_string(on));
  }
  void SetRemotePartyLineListen(int listener, int talker, bool on) override {
    calls.push_back("hear " + std::to_string(listener) + " " + std::to_string(talker) + " " + std::to_string(on));
  }
  bool IsRemotePartyLine(int label) const override { return label >= 21000; }
  // Clients 10000 + index, party lines 11000 + index.
  int LocalLabel(int type, int index) const override { return type == 0 || type == 1 ? 10000 + 1000 * type + index : -1; }
  std::string LabelName(int label) const override { return "L" + std::to_string(label); }
  // Remote labels 20000 + 1000 * type + index on matrix 3.
  TelexFunction RemoteFunctionOfLabel(int label) const override {
    if (label >= 10000 && label < 12000) return {(label - 10000) / 1000, 0, (label - 10000) % 1000};
    if (label >= 20000 && label < 28000) return {(label - 20000) / 1000, 3, (label - 20000) % 1000};
    return {};
  }
  // The inverse for remote labels: type 1, matrix 3, index 5 gives 21005. It holds for indexes
  // below 1000, since type 0 with index 1000 would give 21000, the label of type 1, index 0.
  int LabelOfRemoteFunction(int type, int matrix, int index) const override {
    return matrix == 3 && type >= 0 && type < 8 ? 20000 + 1000 * type + index : -1;
  }
  void SendSelectorStatus(int client, int label, bool busy) override {
    calls.push_back("busy " + std::to_string(client) + " " + std::to_string(label) + " " + std::to_string(busy));
  }
  void SendReleaseRemoteTalk(int client, int label) override {
    calls.push_back("release " + std::to_string(client) + " " + std::to_string(label));
  }
};

}  // namespace orun::test
