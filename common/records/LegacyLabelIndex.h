#pragma once
// The old 300-bit form of a connection-state set: bits 0..199 are clients
// 0..199, 200..249 party lines 0..49 and 250..299 fixed groups 0..49, all of
// local system 0.

namespace orun {

constexpr int kLegacyIndexBits = 300;

// The local kind and number a bit stands for; false outside 0..299.
bool LegacyIndexIdentity(int bit, int& kind, int& number);

}  // namespace orun
