#include "common/base/MakerTexts.h"

namespace orun {

const char* const kMakerName = "Pelliton";

MakerLines GetMakerLines() {
  // The values follow the field order of MakerLines; swapping two would still compile, as all are
  // strings.
  return {kMakerName, std::string("Copyright (C) ") + kMakerName + ". All rights reserved.",
          "Warning: this computer program is protected by copyright law and international treaties. Unauthorized "
          "reproduction or distribution of this program, or any portion of it, may result in severe civil and "
          "criminal penalties, and will be prosecuted to the maximum extent possible under the law.",
          "For help with this program, contact the support desk of your intercom system's supplier, or visit the "
          "maker's support pages."};
}

}  // namespace orun
