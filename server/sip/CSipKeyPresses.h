#pragma once
// Digits the far end of a SIP call keys in, as RFC 4733 events: while an
// access code is awaited they make up the code; otherwise digit n (1-9)
// switches the client's talk and listen to the label on its selector n
// (the previous one released first) and 0 only releases.
//
// Threads: the SIP client's thread only; time comes in from the caller.
#include <cstdint>
#include <string>

#include "server/sip/CAccessCode.h"
#include "server/sip/CTelephoneEventReceiver.h"

namespace orun {

class CClientSession;
class CConfigurationData;

class CSipKeyPresses {
 public:
  CSipKeyPresses(CConfigurationData& configuration, CClientSession& session, std::string code, std::string logName);

  // At the call's start: no label selected; the code (when one is set) awaited from now.
  void Start(std::uint64_t nowMs);
  void OnPayload(const std::uint8_t* payload, int length, std::uint64_t nowMs);
  CAccessCode& AccessCode() { return m_access; }
  const CAccessCode& AccessCode() const { return m_access; }
  bool HasAccessCode() const { return !m_code.empty(); }

 private:
  void Select(std::uint8_t event);

  CConfigurationData& m_configuration;
  CClientSession& m_session;
  const std::string m_code;
  const std::string m_logName;
  CTelephoneEventReceiver m_receiver;
  CAccessCode m_access;
  int m_selectedLabel = -1;
  int m_selectedFlags = 0;
};

}  // namespace orun
