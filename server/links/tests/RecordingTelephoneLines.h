#pragma once
// SIP lines 5 (four-wire client 7, label 10005) and 6 (no four-wire client),
// recording every effect as one line of text.
#include <set>
#include <string>
#include <vector>

#include "server/links/ITelephoneLines.h"

namespace orun::test {

class CRecordingTelephoneLines : public ITelephoneLines {
 public:
  std::vector<std::string> calls;
  std::set<int> inCall;

  bool IsSipLine(int client) const override { return client == 5; }
  int ClientOfLabel(int label) const override { return label >= 10000 && label < 11000 ? label - 10000 : -1; }
  int FourWireClient(int line) const override { return line == 5 ? 7 : -1; }
  bool IsInCall(int line) const override { return inCall.count(line) > 0; }
  void ReleaseCall(int line) override { calls.push_back("release " + std::to_string(line)); }
  void SetTalkToLine(int fourWire, int line, bool on) override {
    calls.push_back("talk " + std::to_string(fourWire) + " " + std::to_string(line) + " " + std::to_string(on));
  }
  void PlayDialTone(int client, bool on) override {
    calls.push_back("dialtone " + std::to_string(client) + " " + std::to_string(on));
  }
  void PlayRingbackTone(int client, bool on) override {
    calls.push_back("ringback " + std::to_string(client) + " " + std::to_string(on));
  }
  void PlayDtmfTone(int client, int tone) override {
    calls.push_back("dtmf " + std::to_string(client) + " " + std::to_string(tone));
  }
  void SetDialString(int line, std::string_view text) override {
    calls.push_back("dial " + std::to_string(line) + " " + std::string(text));
  }
  std::string ClientName(int client) const override { return "line" + std::to_string(client); }
};

}  // namespace orun::test
