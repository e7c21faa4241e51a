#pragma once
// Connector names of a device's channels must be unique: a connector is
// attached to the first channel of its name.
#include <string>
#include <vector>

namespace orun {

// Every name that several channels share becomes "<name> (#k)", k = 1, 2, …
// in channel order, skipping any k whose result another channel already
// bears; names held once stay as they are.
void MakeChannelNamesUnique(std::vector<std::string>& names);

}  // namespace orun
