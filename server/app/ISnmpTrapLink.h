#pragma once
// The SNMP trap link the application thread drives: opened at start, told
// the server's status every running pass, sent the shutdown trap and closed
// at stop. CApplication uses the one ApplicationServices names, or a link
// that sends nothing.
//
// Threads: the application thread only.
namespace orun {

class ISnmpTrapLink {
 public:
  virtual ~ISnmpTrapLink() = default;
  virtual void Open() = 0;
  virtual void ReportStatus() = 0;
  virtual void SendShutdown() = 0;
  virtual void Close() = 0;
};

// Until the trap link is built: sends nothing.
class CNoSnmpTrapLink final : public ISnmpTrapLink {
 public:
  void Open() override {}
  void ReportStatus() override {}
  void SendShutdown() override {}
  void Close() override {}
};

}  // namespace orun
