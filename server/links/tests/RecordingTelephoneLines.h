/*
 * Simulates a fixed pair of SIP clients for the telephone line code. Call, tone and dial actions
 * are added to the list of calls, whereas alphas are kept per client in a map, so a test checks
 * those by their final value and not by order. Lookups read public members that a test fills
 * beforehand; no action changes them, so releasing a call leaves the line in inCall until the test
 * takes it out.
 */
#pragma once
// SIP line 5 (four-wire client 7, label 10005) and SIP client 6 (no
// four-wire client: not a line), recording every effect as one line of
// text; names, alpha functions and changed labels as a test sets them.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/links/ITelephoneLines.h"

namespace orun::test {

class CRecordingTelephoneLines : public ITelephoneLines {
 public:
  std::vector<std::string> calls;
  std::set<int> inCall;

  bool IsSipLine(int client) const override { return client == 5; }
  // Label 10005 gives client 5; labels outside 10000 to 10999 give -1.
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

  std::map<int, std::u16string> names{{5, u"ABC"}, {6, u"Six"}};
  // Client to the type and index of its alpha function; a client without an entry has none.
  std::map<int, std::pair<std::uint8_t, std::uint16_t>> alphaFunctions;
  std::map<int, std::u16string> alphas;
  std::vector<int> changed;
  bool ignoreUnicode = false;

  // Client 6 appears only when clients that are not lines are asked for too.
  std::vector<int> SipClients(bool linesOnly) const override {
    return linesOnly ? std::vector<int>{5} : std::vector<int>{5, 6};
  }
  std::u16string LineName(int client) const override {
    const auto it = names.find(client);
    return it == names.end() ? u"" : it->second;
  }
  // On false, type and index are left as the caller had them.
  bool RtsAlphaFunction(int client, std::uint8_t& type, std::uint16_t& index) const override {
    const auto it = alphaFunctions.find(client);
    if (it == alphaFunctions.end()) return false;
    type = it->second.first;
    index = it->second.second;
    return true;
  }
  // The reverse lookup skips clients that are not lines, so a function set only for client 6 gives
  // -1. If two lines shared a function, the lowest client would win, as the map is ordered.
  int LineOfAlphaFunction(std::uint8_t type, std::uint16_t index) const override {
    for (const auto& [client, function] : alphaFunctions)
      if (function == std::make_pair(type, index) && IsSipLine(client)) return client;
    return -1;
  }
  // A later alpha for the same client replaces the earlier one.
  void SetSipLineAlpha(int client, std::u16string_view alpha) override { alphas[client] = std::u16string(alpha); }
  // Taking empties the list, so a second call gives nothing until the test sets new changes.
  std::vector<int> TakeChangedLines() override { return std::exchange(changed, {}); }
  bool IgnoreUnicodeAlphas() const override { return ignoreUnicode; }
};

}  // namespace orun::test
