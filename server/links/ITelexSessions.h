#pragma once
// What the trunk records do to the server's sessions and labels: a trunk
// port's talks and listens, the call notifications and interface activation
// requests of incoming call tallies, remote labels' voice activity, and the
// names and local labels their traces and assignments need.
//
// Threads: called under the trunking lock from the trunking thread and the
// reliable-UDP task thread; implementations take the session and
// configuration locks they need and never wait for either thread.
#include <string>

#include "server/links/TelexFunctions.h"
#include "server/session/TalkListenAction.h"

namespace orun {

class ITelexSessions {
 public:
  virtual ~ITelexSessions() = default;
  virtual bool IsOnline(int client) const = 0;
  // The client is configured as an RTS trunk (client type 53 or 107).
  virtual bool IsRtsTrunkPort(int client) const = 0;
  // How an incoming call reaches the client: a panel is notified, a SIP
  // trunk, telephone interface or two-way radio gets an activation request.
  enum class CallTarget { Panel, Interface, Other };
  virtual CallTarget CallTargetOf(int client) const = 0;
  // The client's own talk or listen request for the label.
  virtual void SetTalkListen(int client, TalkListenAction action, int label) = 0;
  // To the client of localLabel: a call from remoteLabel, on or off.
  virtual void SendCallNotification(int localLabel, int remoteLabel, bool on) = 0;
  virtual void SetInterfaceActivationRequest(int localLabel, int remoteLabel, bool on) = 0;
  // A label's voice-activity bit; its changed bit is raised when it changes.
  virtual void SetLabelVoiceActivity(int label, bool on) = 0;
  virtual bool IsClientVoiceActive(int client) const = 0;
  // A local function in use: a client with an active talk, a party line someone talks to.
  virtual bool IsFunctionActive(int label) const = 0;
  // The listener client hears the talker client locally (or no longer).
  virtual void SetRemotePartyLineListen(int listener, int talker, bool on) = 0;
  // A party line of a remote RTS matrix.
  virtual bool IsRemotePartyLine(int label) const = 0;
  // The local system's label of a client (type 0) or party line (type 1); -1 when none.
  virtual int LocalLabel(int type, int index) const = 0;
  virtual std::string LabelName(int label) const = 0;
  virtual TelexFunction RemoteFunctionOfLabel(int label) const = 0;
  virtual int LabelOfRemoteFunction(int type, int matrix, int index) const = 0;
  // SELECTOR_STATUS_INDICATION: the label busy (status 2) on or off, to the client.
  virtual void SendSelectorStatus(int client, int label, bool busy) = 0;
  // RELEASE_REMOTE_TALK_REQUEST with reason 3 (the trunk link is gone), to the client.
  virtual void SendReleaseRemoteTalk(int client, int label) = 0;
};

}  // namespace orun
