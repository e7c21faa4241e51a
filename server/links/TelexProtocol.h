#pragma once
// The Trunk Master link's vocabulary: one reliable-UDP DATA payload per
// message, byte 0 the message id, then the body with big-endian numbers.
// The two lists below are the only place the ids are written; the switches
// in TelexProtocol.cpp turn a duplicate id into a compile error.
#include <cstdint>

#include "common/log/TraceCode.h"

namespace orun {

// Received from the Trunk Master: X(id, NAME, trace subcategory).
#define ORUN_TM2MC_MESSAGES(X)                                \
  X(1, TM2MC_MATRIX_NAMES_4_CHARACTER_MESSAGE, 18)            \
  X(2, TM2MC_DELETE_REMOTE_ALPHAS_MESSAGE, 0)                 \
  X(3, TM2MC_TRUNK_DEFINITIONS_MESSAGE, 1)                    \
  X(4, TM2MC_TRUNK_UNDEFINE_MESSAGE, 2)                       \
  X(5, TM2MC_TRUNK_ALLOCATION_MESSAGE, 3)                     \
  X(6, TM2MC_TRUNK_CROSSPOINTS_MESSAGE, 4)                    \
  X(7, TM2MC_NO_TRUNKS_AVAILABLE_MESSAGE, 5)                  \
  X(9, TM2MC_INCOMING_CALL_TALLY_MESSAGE, 6)                  \
  X(10, TM2MC_TIF_DIAL_REQUEST_FROM_REMOTE_MATRIX_MESAGE, 7)  \
  X(14, TM2MC_CLEAR_PENDING_REQUESTS_MESSAGE, 8)              \
  X(15, TM2MC_VALIDATE_REQUEST_MESSAGE, 9)                    \
  X(16, TM2MC_INTERCOM_GROUPS_MESSAGE, 10)                    \
  X(17, TM2MC_COMMAND_LINE_PROTOCOL_REQUEST_MESSAGE, 63)      \
  X(19, TM2MC_WHICH_INTERCOMS_ARE_TALKING_MESSAGE, 11)        \
  X(20, TM2MC_REMOTE_ALPHAS_CRC_MESSAGE, 12)                  \
  X(21, TM2MC_RESEND_LOCAL_ALPHAS_MESSAGE, 13)                \
  X(22, TM2MC_TALLY_FROM_REMOTE_MATRIX_MESSAGE, 14)           \
  X(23, TM2MC_MONITOR_FUNCTION_FOR_ACTIVITY_MESSAGE, 15)      \
  X(24, TM2MC_KILL_BUSY_TALLY_MESSAGE, 16)                    \
  X(25, TM2MC_TRUNK_MASTER_OPTIONS_MESSAGE, 17)               \
  X(26, TM2MC_MATRIX_NAMES_4_6_8_CHARACTER_MESSAGE, 18)       \
  X(27, TM2MC_REMOTE_ALPHAS_4_6_8_CHARACTER_MESSAGE, 63)      \
  X(28, TM2MC_MATRIX_NAMES_8U_CHARACTER_MESSAGE, 18)          \
  X(29, TM2MC_REMOTE_ALPHAS_MESSAGE, 19)                      \
  X(30, TM2MC_CHALLENGE_MESSAGE, 20)                          \
  X(31, TM2MC_ETHERNET_LINK_STATE_MESSAGE, 21)

// Sent to the Trunk Master: X(id, NAME, trace subcategory).
#define ORUN_MC2TM_MESSAGES(X)                               \
  X(2, MC2TM_TRUNK_ALLOCATION_REQUEST_MESSAGE, 46)           \
  X(3, MC2TM_TRUNK_DEALLOCATION_REQUEST_MESSAGE, 47)         \
  X(4, MC2TM_TRUNK_QUERY_MESSAGE, 48)                        \
  X(8, MC2TM_INTERCOM_IDENTIFICATION_MESSAGE, 43)            \
  X(9, MC2TM_DIAL_REQUEST_TO_REMOTE_MATRICES_MESSAGE, 44)    \
  X(16, MC2TM_LOCAL_ALPHAS_CRC_MESSAGE, 40)                  \
  X(17, MC2TM_RESEND_REMOTE_ALPHAS_MESSAGE, 12)              \
  X(19, MC2TM_FUNCTION_ACTIVE_MESSAGE, 41)                   \
  X(23, MC2TM_INTERCOM_OPTIONS_MESSAGE, 42)                  \
  X(24, MC2TM_LOCAL_ALPHAS_4_6_8_8U_MESSAGE, 13)             \
  X(25, MC2TM_CHALLENGE_RESPONSE_MESSAGE, 20)                \
  X(26, MC2TM_ETHERNET_LINK_STATE_MESSAGE, 45)

#define ORUN_TELEX_ID(id, name, sub) name = id,
enum Tm2mcMessage : std::uint8_t { ORUN_TM2MC_MESSAGES(ORUN_TELEX_ID) };
enum Mc2tmMessage : std::uint8_t { ORUN_MC2TM_MESSAGES(ORUN_TELEX_ID) };
#undef ORUN_TELEX_ID

// Names for traces; "" for an id not in the list.
const char* Tm2mcName(std::uint8_t id);
const char* Mc2tmName(std::uint8_t id);
// Trace subcategory of a sent message (63 for an id not in the list).
std::uint32_t Mc2tmSubcategory(std::uint8_t id);

// Sizes of the tables the wire indexes.
constexpr int kTelexMatrices = 32;      // matrix numbers 0-30 remote, slot 31 this server
constexpr int kOwnMatrixSlot = 31;
constexpr int kTelexFunctionTypes = 8;  // types 0-7 are stored; 130 is not
constexpr int kTelexFunctionsPerType = 1024;
constexpr int kTelexTrunkPorts = 1000;  // trunk port numbers 1-1000: client index + 1
constexpr int kAlphaRecordBytes = 36;
constexpr int kAlphaBlock = 64;         // functions per checksum block
constexpr int kAlphaBlocks = kTelexFunctionsPerType / kAlphaBlock;
constexpr std::uint16_t kAlphaCrcSeed = 0xE553;
constexpr std::uint8_t kEndOfTypes = 255;

// Trace code of this link's lines: category 2, the given subcategory.
constexpr std::uint32_t TelexTraceCode(std::uint32_t subcategory) {
  return (kTraceTelexTrunkingHandler & 0x3FF) << 16 | (subcategory & 0x3F) << 10;
}
constexpr std::uint32_t kTelexAnySubcategory = 63;

inline std::uint16_t GetBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace orun
