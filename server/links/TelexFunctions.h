#pragma once
// Labels and the functions the Trunk Master names: a local client is
// function type 0 and a local party line type 1 (matrix 255, the local
// system); a label of the RTS category is the function of matrix = system
// index, type = kind (kind 8 standing for type 130), index = number.
//
// Threads: the caller holds the configuration store's read lock, or is its
// only user.
#include <cstdint>

namespace orun {

class CConfigurationData;

constexpr int kTelexNoFunctionType = 255;
constexpr int kTelexLocalMatrix = 255;
constexpr int kTelexIfbAutoTableType = 130;  // stored in kind 8

struct TelexFunction {
  int type = kTelexNoFunctionType;
  int matrix = 0;
  int index = 0;
};

// Type 255 for a label that is no trunkable function (or no label).
TelexFunction GetRemoteFunctionOfLabel(const CConfigurationData& config, int label);
// The label id, -1 when none.
int GetLabelOfRemoteFunction(const CConfigurationData& config, int type, int matrix, int index);

}  // namespace orun
