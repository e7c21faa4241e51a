#pragma once
// The registrar's snapshot, the previous one and the change list between
// them. The snapshot is taken once a second by the SIP connection thread;
// the change list tells it which devices came, moved or went. The full user
// parts and contacts are kept beside each block, so matching never depends
// on the 21-byte and 101-byte wire fields.
//
// Threads: every method takes m_mutex (the registration lock); the
// administration handler copies the snapshot block under it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/sip/SipRegistrationRecord.h"

namespace orun {

class CRegistrationDatabase;

class CRegistrationSnapshots {
 public:
  CRegistrationSnapshots();

  // Records every binding in (user, contact) order, at most 1,000. A
  // binding expired for at least delaySeconds is removed from the database
  // instead; a null database empties the snapshot.
  void Take(CRegistrationDatabase* database, std::uint64_t nowMs, int delaySeconds);
  // Changes since the last call: entries gone (seconds 0) and entries new,
  // each once; the snapshot then becomes the previous one.
  const SipRegistrationBlock& Changes();
  // The full user part of change entry i (valid until the next Changes).
  const std::string& ChangedUser(int i) const { return m_changes.users[static_cast<std::size_t>(i)]; }
  // A copy of the snapshot's head and records, as the console receives it.
  BuiltPayload CopySnapshot() const;

 private:
  struct Table {
    std::unique_ptr<SipRegistrationBlock> block;
    std::vector<std::string> users;
    std::vector<std::string> contacts;
    Table();
    void Clear();
    void Append(const tagSipRegistration& record, const std::string& user, const std::string& contact);
  };

  mutable std::mutex m_mutex;
  Table m_snapshot;
  Table m_previous;
  Table m_changes;
  bool m_capLogged = false;
};

// The process's snapshots: the registrar thread takes them, the SIP service
// copies them for the consoles, with no need of the registrar itself.
CRegistrationSnapshots& RegistrationSnapshots();

}  // namespace orun
