#pragma once
// What a pulled medium's description says about its stream, kept in the
// medium's queue so that viewers are described as the source is: the codec
// name, H.264's parameter sets (base64) and an audio medium's clock rate,
// channels and configuration (MPEG4-GENERIC's AudioSpecificConfig, hex).
#include <string>

namespace orun {

struct StreamFormat {
  std::string codecName;
  std::string sprop;
  int clockRate = 0;  // 0: not given
  int channels = 0;   // 0: not given
  std::string config;
};

}  // namespace orun
