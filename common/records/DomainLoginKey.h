#pragma once
// The password field of a domain login: a client whose label uses domain
// authentication does not send a password; it sends its login name
// enciphered with AES-128 in counter mode (zero initial counter) under a key
// made for its own connection: the stored 16-byte key table with every even
// byte XORed with the low byte and every odd byte with the high byte of the
// client's TCP port (the server sees it as the peer port). The server
// deciphers the field and compares it with the login name.
//
// The key table is a setting shared by Crossbar, Deskset and Overseer; its
// default is the table every program has built in.
//
// Threads: any thread.
#include <array>
#include <cstddef>
#include <cstdint>

namespace orun {

inline constexpr std::size_t kDomainLoginKeyBytes = 16;
using DomainLoginKeyTable = std::array<std::uint8_t, kDomainLoginKeyBytes>;

const DomainLoginKeyTable& BuiltInDomainLoginKeyTable();
DomainLoginKeyTable CurrentDomainLoginKeyTable();
// False (traced, setting unchanged) unless exactly 16 bytes are given.
[[nodiscard]] bool SetDomainLoginKeyTable(const std::uint8_t* table, std::size_t length);
void RestoreBuiltInDomainLoginKeyTable();

// The key of one connection, from the current table and the client's port.
DomainLoginKeyTable DomainLoginKeyForPort(std::uint16_t clientPort);

// Enciphers or deciphers (counter mode: the same operation) `bytes` bytes of
// a password field for the client's port; input and output may be the same.
// False when the cipher cannot run (traced).
[[nodiscard]] bool TransformDomainPassword(const std::uint8_t* input, std::size_t bytes, std::uint16_t clientPort,
                                           std::uint8_t* output);

}  // namespace orun
