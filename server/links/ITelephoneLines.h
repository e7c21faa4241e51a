#pragma once
// What the telephone interface does to the server's SIP lines and their
// four-wire clients. A SIP line is a SIP client whose label is not
// login-suspended and names an associated four-wire label; the four-wire
// client is the RTS matrix's audio port to the line.
//
// Threads: called from the reliable-UDP task thread, and SetTalkToLine from
// the SIP clients' threads too; implementations take the locks they need.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // The labels' side (task thread). SIP clients whose labels are not
  // login-suspended, in label order; only SIP lines when linesOnly.
  virtual std::vector<int> SipClients(bool linesOnly) const = 0;
  // The label's description, else the client's login name.
  virtual std::u16string LineName(int client) const = 0;
  virtual bool RtsAlphaFunction(int client, std::uint8_t& type, std::uint16_t& index) const = 0;
  // The SIP line whose label has this RTS alpha function; -1 when none.
  virtual int LineOfAlphaFunction(std::uint8_t type, std::uint16_t index) const = 0;
  // The label's EXTERNAL_NAME_LONG, when it differs.
  virtual void SetSipLineAlpha(int client, std::u16string_view alpha) = 0;
  // The SIP lines (not disabled) whose labels changed since the last call.
  virtual std::vector<int> TakeChangedLines() = 0;
  virtual bool IgnoreUnicodeAlphas() const = 0;
};

}  // namespace orun
