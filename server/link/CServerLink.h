#pragma once
// Crossbar's side of a link: CLink plus what a server does before a handler
// exists.
//   - Frame form: decided on the first bytes. The start marker means framed;
//     a first chunk of exactly 16 or 116 bytes that looks like a legacy
//     handshake or login (first u16 1, or second u16 0, or u32 at 4 equal to
//     16) means legacy; anything else closes the link at once. One form
//     serves both directions; keep-alives are always framed.
//   - Pre-handler, for every message: 0 and 1 store the peer's application
//     id and version and run the factory, and 1 is answered with the
//     compatibility response; 3, 5, 7 go to the update service; 1000 and
//     6000 arriving first stand for Deskset and Overseer. A message after
//     which still no handler exists closes the link, unanswered.
//   - The server keeps its own receive time-out (a handler may ask for
//     another); a peer's announced time-out is only traced.
//
// Threads: as CLink; a link loop (CLinkLoop) serves it and deletes it when it ends.
#include <cstdint>
#include <memory>
#include <string>

#include "common/link/CLink.h"
#include "server/link/CConnectionAdmission.h"
#include "server/link/CHandlerFactory.h"

namespace orun {

class CServerLink final : public CLink {
 public:
  // An accepted connection: no handler until the first message names the
  // peer. admittedAddress: its place in DataPortAdmission(), given back when
  // the link ends (empty: none).
  CServerLink(std::unique_ptr<CIpSocket> socket, const CHandlerFactory& factory, std::string admittedAddress = {});
  // The primary's outgoing failover link: the caller's handler, not owned.
  CServerLink(std::unique_ptr<CIpSocket> socket, CConnectionHandler& handler, int bufferBytes);

  ~CServerLink() override;

  // The data port's places per peer address (kMaxDataLinksPerAddress) and in
  // all, with a reserve for addresses that hold none; process-wide, since
  // links outlive a listener stopped at a failover change.
  static CConnectionAdmission& DataPortAdmission();

  // Crossbar's own packed version, as its compatibility answers carry it.
  static std::uint32_t OwnPackedVersion();
  // The frame form a link's first chunk (at least 4 bytes) chooses.
  static FirstBytes ClassifyFirstChunk(const std::uint8_t* data, std::size_t bytes);

 protected:
  FirstBytes ClassifyFirstBytes(const std::uint8_t* data, std::size_t bytes) override;
  void Deliver(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) override;
  bool AdoptsPeerTimeout() const override { return false; }

 private:
  void StoreIdentity(const char* name, const std::uint8_t* payload, int length);
  void RunFactory();
  void AnswerCompatibility(bool compatible, bool updateAvailable);

  CHandlerFactory m_factory;
  std::uint32_t m_applicationId = 0;
  std::uint32_t m_peerVersion = 0;
  std::string m_admittedAddress;
};

}  // namespace orun
