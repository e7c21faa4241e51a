#pragma once
// Marks the records this thread stores for a while as copies of the
// failover partner's: they change the configuration without making it
// newer, so the time of its last change stays the partner's (set with the
// copy) and a returning partner is never told this side holds a newer one.
//
// Threads: a thread-local mark; scopes on one thread nest.
namespace orun {

class CAdoptedRecordsScope {
 public:
  CAdoptedRecordsScope();
  ~CAdoptedRecordsScope();
  CAdoptedRecordsScope(const CAdoptedRecordsScope&) = delete;
  CAdoptedRecordsScope& operator=(const CAdoptedRecordsScope&) = delete;

  // True while a scope is open on the calling thread.
  static bool IsOpen();
};

}  // namespace orun
