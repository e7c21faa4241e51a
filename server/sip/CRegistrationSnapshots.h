#pragma once
// The registrar's snapshot, the previous one and the change list between
// them. The snapshot is taken once a second by the SIP connection thread;
// the change list tells it which devices came, moved or went. The full user
// parts and contacts are kept beside the wire records, so matching never
// depends on the 21-byte and 101-byte wire fields. Every binding is listed
// (1,000 SIP labels registered by devices are 2,000 bindings with their
// clients' own); only the console's copy stops at 1,000 records.
//
// Threads: every method takes m_mutex (the registration lock); the
// administration handler copies the snapshot block under it.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/sip/SipRegistrationRecord.h"

namespace orun {

class CRegistrationDatabase;

// Registrations in (user, contact) order: wire records, full user parts and contacts.
struct SipRegistrationList {
  std::vector<tagSipRegistration> records;
  std::vector<std::string> users;
  std::vector<std::string> contacts;

  int Count() const { return static_cast<int>(records.size()); }
  void Clear();
  void Append(const tagSipRegistration& record, const std::string& user, const std::string& contact);
};

class CRegistrationSnapshots {
 public:
  CRegistrationSnapshots();

  // Records every binding in (user, contact) order. A binding expired for
  // at least delaySeconds is removed from the database instead; a null
  // database empties the snapshot.
  void Take(CRegistrationDatabase* database, std::uint64_t nowMs, int delaySeconds);
  // Changes since the last call: entries gone (seconds 0) and entries new,
  // each once; the snapshot then becomes the previous one. Valid until the
  // next call.
  const SipRegistrationList& Changes();
  // A copy of the snapshot's head and first 1,000 records, as the console
  // receives it (a trace says once that more were left out).
  BuiltPayload CopySnapshot() const;

 private:
  mutable std::mutex m_mutex;
  SipRegistrationList m_snapshot;
  SipRegistrationList m_previous;
  SipRegistrationList m_changes;
  mutable bool m_capLogged = false;
};

// The process's snapshots: the registrar thread takes them, the SIP service
// copies them for the consoles, with no need of the registrar itself.
CRegistrationSnapshots& RegistrationSnapshots();

}  // namespace orun
