#pragma once
// The access tokens issued by the login resource: 25 records, each with the
// token's digest (the text itself is handed to the peer and kept nowhere),
// its expiry on the monotonic clock, the access level granted and the
// display name given at login. A record's index (0-24) is the token's ID in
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

class CAccessTokenTable {
 public:
  // clock: nullptr reads the process clock.
  explicit CAccessTokenTable(const IClock* clock = nullptr);

  // Frees every record (every start of the web server).
  void Clear();
  // Fills the lowest free record with a new token for level and displayName
  // (cut at 51 characters); the token text goes to tokenText. -1 (nothing
  // changed) when every record is in use or no token text could be made.
  int CreateAccessToken(std::int8_t level, std::string_view displayName, std::string& tokenText);
  // Whether tokenText names a live token whose level is at most required.
  TokenCheck Check(std::string_view tokenText, std::int8_t required) const;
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
  };

  static Digest DigestOf(std::string_view tokenText);
  std::uint64_t NowMs() const;

  const IClock* m_clock;
  mutable std::mutex m_mutex;
  std::array<Record, kAccessTokenRecords> m_records;
  int m_count = 0;
};

}  // namespace orun
