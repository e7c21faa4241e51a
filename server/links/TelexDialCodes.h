#pragma once
// Dial digits as the Trunk Master carries them: codes 1-9 for '1'-'9',
// 10 '0', 11 '*', 12 '#', 0x3D a pause, 0x3E the start of digits, 0x3F "no
// digits".
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

// Digits to codes: a leading 0x3E, 'p' one pause, 'P' five, other
// characters dropped; null digits give the single code 0x3F.
std::vector<std::uint8_t> EncodeDialCodes(const char* digits);
// Codes to text: pauses as 'p', 0x3E and 0x3F skipped, unknown codes
// dropped; at most 50 characters.
std::string DecodeDialCodes(const std::uint8_t* codes, std::size_t n);

}  // namespace orun
