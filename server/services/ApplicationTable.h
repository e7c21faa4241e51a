#pragma once
// The application ids Crossbar serves: which program a peer is, which handler
// family serves it (with its link buffer size), from which version it is
// accepted, from which version it can receive enciphered audio, and whether
// the server sends it keep-alives. Versions compare as major.minor.third-fourth;
// a floor written "2.3" compares major and minor only, "4" the major only.
//
// Threads: constant data; any thread.
#include <cstdint>

namespace orun {

enum class HandlerKind : std::uint8_t { None, Client, Administration, Failover, Tally };

inline constexpr int kClientLinkBufferBytes = 100000;
inline constexpr int kAdministrationLinkBufferBytes = 500000;  // also the failover link
inline constexpr int kTallyLinkBufferBytes = 100000;

struct VersionFloor {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t third;
  std::uint16_t fourth;
  bool never = false;
};

enum class KeepAliveRule : std::uint8_t { Always, Never, From4068 };

struct ApplicationEntry {
  std::uint32_t applicationId;
  const char* peer;
  HandlerKind kind;
  int bufferBytes;
  VersionFloor compatibleFrom;
  VersionFloor encipheredAudioFrom;
  KeepAliveRule keepAlives;
};

// Null for ids not in the table (0 included).
const ApplicationEntry* FindApplicationEntry(std::uint32_t applicationId);

// False for ids not in the table.
bool IsApplicationVersionCompatible(std::uint32_t applicationId, std::uint32_t packedVersion);
bool IsEncryptedAudioSupported(std::uint32_t applicationId, std::uint32_t packedVersion);
// Whether the server sends keep-alives to this peer; ids not in the table
// get them, id 0 does not.
bool SendsKeepAlives(std::uint32_t applicationId, std::uint32_t packedVersion);
// True when the packed version is older than major.minor (a 2-byte
// compatibility answer goes to such peers).
bool IsVersionOlderThan(std::uint32_t packedVersion, std::uint16_t major, std::uint16_t minor);

}  // namespace orun
