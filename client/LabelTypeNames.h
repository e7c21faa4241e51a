#pragma once
// The names the clients show for the kind of a label and for a client type.
// Texts are returned by value, so two threads may ask at once.
#include <string>

namespace orun {

inline constexpr const char* kInvalidLabelTypeText = "INVALID LABEL TYPE";
inline constexpr const char* kInvalidFunctionTypeText = "INVALID FUNCTION TYPE";

// The long (longName true) or short name of a client type; "INVALID LABEL
// TYPE" for a code no row has.
std::string GetClientTypeName(int clientType, bool longName);
// Local kind 0: the client type's name; local party lines and fixed groups,
// the nine RTS kinds and the Delec channels by name; anything else "INVALID
// LABEL TYPE".
std::string GetLabelTypeName(int category, int kind, int clientType, bool longName);

// The long (" RTS Port", with its leading blank) or short ("Port") name of
// an RTS alpha function type 0..7; "INVALID FUNCTION TYPE" for any other.
std::string GetRtsAlphaFunctionTypeName(int type, bool longName);

}  // namespace orun
