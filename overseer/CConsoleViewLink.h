#pragma once
// The live views' link over the real console session.
//
// Threads: the user-interface thread only.
#include "overseer/IConsoleViewLink.h"

namespace orun {

class CConsoleSession;

class CConsoleViewLink final : public IConsoleViewLink {
 public:
  explicit CConsoleViewLink(CConsoleSession& session) : m_session(session) {}
  bool IsLoggedIn() const override;
  std::uint8_t FailoverState() const override;
  bool Ask(CReplyRouter::Owner owner, MessageId request, std::uint16_t parameter, const void* payload,
           std::uint32_t length, MessageId reply, int key, CReplyRouter::Completion done) override;
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override;
  void Cancel(CReplyRouter::Owner owner) override;

 private:
  CConsoleSession& m_session;
};

}  // namespace orun
