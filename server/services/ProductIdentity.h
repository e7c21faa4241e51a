#pragma once
// The product's name as the server writes it in its activity lines and
// reports.
namespace orun {

inline constexpr const char* kProductName = "Orun";

}  // namespace orun
