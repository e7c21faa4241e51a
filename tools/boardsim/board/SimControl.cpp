// The simulated board's control socket: one command line a connection, the
// reply written back and the connection closed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "tools/boardsim/BoardSimControl.h"
#include "tools/boardsim/board/SimBoard.h"

namespace orun::boardsim {

namespace {

// Answers the control socket: a detached thread accepts one connection at a time, reads a line,
// runs it and closes. Commands either read or clear the call log, or change device state under the
// board's lock and post the event a real line would cause. The program under test then meets that
// event in sr_waitevt and fetches the details through the other entry points. Replies end in OK or
// begin with ERROR, which is how the command-line tool picks its exit code.
constexpr const char* kHelp =
    "commands: ring CHANNEL [NUMBER] | ringfail CHANNEL CODE | ringoff CHANNEL | loopoff CHANNEL |"
    " loopreverse CHANNEL | callp CHANNEL RESULT [CONNTYPE] | jack CHANNEL 0|1 | feed CHANNEL FILE |"
    " record CHANNEL FILE | failcall CHANNEL ENTRY ERROR | hookdelay CHANNEL MS | event HANDLE TYPE [WORD] |"
    " failwait [TEXT] | dump | clear\n";

// Takes the verb first, then handles the commands that need no channel, then those that do. The
// lock is taken in each branch after its plain arguments are parsed, or around the whole device
// part.
std::string Command(std::istringstream& in) {
  SimBoard& sim = SimBoard::Instance();
  std::string verb;
  in >> verb;
  if (verb == "dump" || verb == "clear") {
    std::lock_guard guard(sim.lock);
    std::string out;
    if (verb == "dump") {
      for (const std::string& call : sim.calls) out += call + "\n";
    } else {
      sim.calls.clear();
    }
    return out + "OK\n";
  }
  if (verb == "failwait") {
    std::string text;
    // The text is optional. With nothing left on the line getline fails and leaves the string
    // empty, and the default is used.
    std::getline(in >> std::ws, text);
    std::lock_guard guard(sim.lock);
    sim.libraryError = text.empty() ? "Event wait failed" : text;
    sim.waitFails = true;
    // A thread already waiting in sr_waitevt must wake to see the flag. That call does not clear
    // it, so later waits fail too.
    sim.eventReady.notify_all();
    return "OK\n";
  }
  if (verb == "event") {
    long handle = -1;
    long type = 0;
    unsigned word = 0;
    in >> handle >> type;
    // Tested before the optional word is read, since a missing word would also set the failure
    // state.
    if (!in) return "ERROR event needs HANDLE TYPE\n";
    in >> word;
    std::lock_guard guard(sim.lock);
    sim.Post(handle, type, static_cast<std::uint16_t>(word));
    return "OK\n";
  }
  static const char* const kChannelVerbs[] = {"ring", "ringfail", "ringoff", "loopoff", "loopreverse",
                                              "callp", "jack", "feed", "record", "failcall", "hookdelay"};
  if (std::find(std::begin(kChannelVerbs), std::end(kChannelVerbs), verb) == std::end(kChannelVerbs))
    return verb.empty() || verb == "help" ? kHelp : "ERROR unknown command " + verb + "\n" + kHelp;
  std::string channel;
  in >> channel;
  // Handled before the device lookup because the value is kept by channel name and may be set
  // before the channel opens.
  if (verb == "jack") {
    int value = 0;
    if (!(in >> value)) return "ERROR jack needs 0 or 1\n";
    std::lock_guard guard(sim.lock);
    sim.audioJackParameters[channel] = value;
    return "OK\n";
  }
  int handle = -1;
  bool startFeed = false;
  {
    // This block ends before StartFeed, which takes the same non-recursive lock.
    std::lock_guard guard(sim.lock);
    SimDevice* device = sim.FindByName(channel);
    if (!device) return "ERROR no open channel " + channel + "\n";
    // A device does not know its own handle, so the map is searched for it.
    for (auto& [h, d] : sim.devices) {
      if (d.get() == device) handle = h;
    }
    if (verb == "ring" || verb == "ringfail") {
      // Cleared first because "ring" without a number leaves the string untouched, and the
      // previous caller's number would be reported again.
      device->callerNumber.clear();
      device->callerIdFailure = -1;
      if (verb == "ring") std::getline(in >> std::ws, device->callerNumber);
      else if (!(in >> device->callerIdFailure)) return "ERROR ringfail needs CODE\n";
      // The caller details are in place before the event is queued, so dx_gtcallid finds them when
      // the program reacts.
      sim.Post(handle, TDX_CST, DE_RINGS);
    } else if (verb == "ringoff") {
      sim.Post(handle, TDX_CST, DE_RNGOFF);
    } else if (verb == "loopoff") {
      sim.Post(handle, TDX_CST, DE_LCOFF);
    } else if (verb == "loopreverse") {
      sim.Post(handle, TDX_CST, DE_LCREV);
    } else if (verb == "callp") {
      long result = 0;
      long type = 0;
      if (!(in >> result)) return "ERROR callp needs RESULT\n";
      in >> type;
      // Only a dx_dial with call-progress analysis sets this flag, and each such dial is answered
      // once. The result is stored before the event for ATDX_CPTERM and ATDX_CONNTYPE.
      if (!device->dialAwaitingProgress) return "ERROR no dial awaits its call progress on " + channel + "\n";
      device->dialAwaitingProgress = false;
      device->cpTerm = result;
      device->connType = type;
      sim.Post(handle, TDX_CALLP);
    } else if (verb == "hookdelay") {
      int delayMs = -1;
      if (!(in >> delayMs) || delayMs < 0 || delayMs > 60000) return "ERROR hookdelay needs MS from 0 to 60000\n";
      device->hookDelayMs = delayMs;
    } else if (verb == "failcall") {
      if (!(in >> device->failingCall >> device->failingError)) return "ERROR failcall needs ENTRY ERROR\n";
    } else if (verb == "feed" || verb == "record") {
      std::string path;
      // Takes the rest of the line, so a path may contain spaces.
      std::getline(in >> std::ws, path);
      (verb == "feed" ? device->feedPath : device->recordPath) = path;
      startFeed = verb == "feed";
    }
  }
  if (startFeed) sim.StartFeed(handle);
  return "OK\n";
}

void Serve(int listener) {
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted wait or a client that gave up early is no reason to stop; other errors end
      // the server.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::string line;
    // Read byte by byte up to a newline, the end of the connection or 4096 characters.
    char c;
    while (line.size() < 4096 && recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
    const std::string reply = RunControlCommand(line);
    std::size_t sent = 0;
    // A send may take only part of a long dump, so the rest is sent again from where it stopped.
    while (sent < reply.size()) {
      const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Closing marks the end of the reply: SendControlCommand reads until then.
    close(fd);
  }
}

}  // namespace

std::string RunControlCommand(const std::string& line) {
  std::istringstream in(line);
  return Command(in);
}

void StartControlServer() {
  const std::string path = ControlSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  // A socket file left by an earlier process would make bind fail with the address in use.
  unlink(path.c_str());
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
    close(listener);
    return;
  }
  // For the whole process, like the board it stands for.
  std::thread([listener] { Serve(listener); }).detach();
}

}  // namespace orun::boardsim
