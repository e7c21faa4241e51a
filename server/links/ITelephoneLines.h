#pragma once
// What the telephone interface does to the server's SIP lines and their
// four-wire clients. A SIP line is a SIP client whose label is not
// login-suspended and names an associated four-wire label; the four-wire
// client is the RTS matrix's audio port to the line.
//
// Threads: called from the reliable-UDP task thread, and SetTalkToLine from
// the SIP clients' threads too; implementations take the locks they need.
#include <string>
#include <string_view>

namespace orun {

class ITelephoneLines {
 public:
  virtual ~ITelephoneLines() = default;
  virtual bool IsSipLine(int client) const = 0;
  // The client of a label id; -1 when none.
  virtual int ClientOfLabel(int label) const = 0;
  // The four-wire client of a line; -1 when none.
  virtual int FourWireClient(int line) const = 0;
  virtual bool IsInCall(int line) const = 0;
  // The call-release request of an online line.
  virtual void ReleaseCall(int line) = 0;
  // The four-wire client talks to the line (or no longer); nothing when its session is gone.
  virtual void SetTalkToLine(int fourWire, int line, bool on) = 0;
  virtual void PlayDialTone(int client, bool on) = 0;
  virtual void PlayRingbackTone(int client, bool on) = 0;
  virtual void PlayDtmfTone(int client, int tone) = 0;
  virtual void SetDialString(int line, std::string_view text) = 0;
  // For traces.
  virtual std::string ClientName(int client) const = 0;
};

}  // namespace orun
