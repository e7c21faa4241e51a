#pragma once
// The telephone interface's SIP lines over a session environment (the
// process's, or a test's): labels from the configuration store, the
// four-wire and SIP clients' sessions for talks, tones, dial strings and
// call releases.
//
// Threads: any; reads take the store's read lock, a talk change or a new
// alpha its edit lock (never while the caller holds either).
#include <atomic>

#include "server/links/ITelephoneLines.h"

namespace orun {

struct SessionEnvironment;
class CClientSession;

class CTelephoneLines final : public ITelephoneLines {
 public:
  explicit CTelephoneLines(const SessionEnvironment& environment) : m_environment(environment) {}

  bool IsSipLine(int client) const override;
  int ClientOfLabel(int label) const override;
  int FourWireClient(int line) const override;
  bool IsInCall(int line) const override;
  void ReleaseCall(int line) override;
  void SetTalkToLine(int fourWire, int line, bool on) override;
  void PlayDialTone(int client, bool on) override;
  void PlayRingbackTone(int client, bool on) override;
  void PlayDtmfTone(int client, int tone) override;
  void SetDialString(int line, std::string_view text) override;
  std::string ClientName(int client) const override;
  std::vector<int> SipClients(bool linesOnly) const override;
  std::u16string LineName(int client) const override;
  bool RtsAlphaFunction(int client, std::uint8_t& type, std::uint16_t& index) const override;
  int LineOfAlphaFunction(std::uint8_t type, std::uint16_t index) const override;
  void SetSipLineAlpha(int client, std::u16string_view alpha) override;
  std::vector<int> TakeChangedLines() override;
  bool IgnoreUnicodeAlphas() const override;

 private:
  CClientSession* Session(int client) const;

  const SessionEnvironment& m_environment;
};

// The process's lines, over the process's session environment.
ITelephoneLines& ProcessTelephoneLines();

}  // namespace orun
