#pragma once
// The access tokens issued by the login resource: 25 records, each with the
// token's digest (the text itself is handed to the peer and kept nowhere),
// its expiry on the monotonic clock, the access level granted, the display
// name given at login and who holds it with the rights it was granted on.
// A change of those rights (password, privileges, suspension, deletion)
// voids the holder's tokens at their next use, whichever door made it. A record's index (0-24) is the token's ID in
// trace lines; logins take the lowest free record.
//
// Threads: logins and checks run on the web server's request threads, the
// expiry on the web server thread; one mutex guards the table.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/base/CSha1.h"
#include "platform/Clock.h"

namespace orun {

inline constexpr int kAccessTokenRecords = 25;
inline constexpr std::uint64_t kAccessTokenLifetimeMs = 600 * 1000;
inline constexpr std::size_t kAccessTokenDisplayNameChars = 51;

// Access levels: a lower number carries more rights.
enum AccessLevel : std::int8_t {
  kAccessNone = -1,  // no login needed
  kAccessMaster = 0,
  kAccessStandard = 1,
  kAccessDiagnostic = 2,
};

// What a presented token allows for a required level.
enum class TokenCheck { Allowed, Unknown, Insufficient };

// A digest of the rights a login granted to a holder (-1 the master
// credentials, else a client index): its password, label, suspension and
// privileges. A token stands only while its holder's rights are as they
// were at its login.
using AccessRights = std::array<std::uint8_t, CSha1::kDigestBytes>;

class IAccessRights {
 public:
  virtual ~IAccessRights() = default;
  // The holder's rights as they stand now; called without the table's lock.
  virtual AccessRights RightsOf(int holder) const = 0;
};

class CAccessTokenTable {
 public:
  // clock: nullptr reads the process clock.
  explicit CAccessTokenTable(const IClock* clock = nullptr);

  // Frees every record (every start of the web server).
  void Clear();
  // Fills the lowest free record with a new token for level and displayName
  // (cut at 51 characters); the token text goes to tokenText. -1 (nothing
  // changed) when every record is in use or no token text could be made.
  // holder and rights: who logged in and the rights the login checked.
  int CreateAccessToken(std::int8_t level, std::string_view displayName, std::string& tokenText, int holder = -1,
                        const AccessRights& rights = {});
  // Whether tokenText names a live token whose level is at most required.
  // With current rights given, a token whose holder's rights changed since
  // its login is freed (traced) and is unknown from then on.
  TokenCheck Check(std::string_view tokenText, std::int8_t required, const IAccessRights* current = nullptr);
  // Frees every expired record, with a trace for each.
  void CheckTokens();
  int Count() const;

 private:
  using Digest = std::array<std::uint8_t, CSha1::kDigestBytes>;
  struct Record {
    bool inUse = false;
    Digest digest{};
    std::uint64_t expiryMs = 0;
    std::int8_t level = kAccessNone;
    std::string displayName;
    int holder = -1;
    AccessRights rights{};
  };
  // Frees the record at index if it still holds the token of digest.
  void Void(int index, const Digest& digest);

  static Digest DigestOf(std::string_view tokenText);
  std::uint64_t NowMs() const;

  const IClock* m_clock;
  mutable std::mutex m_mutex;
  std::array<Record, kAccessTokenRecords> m_records;
  int m_count = 0;
};

}  // namespace orun
