#pragma once
// The socket class code instantiates; it adds nothing to its base.
#include "common/net/CIpSocket2.h"

namespace orun {

class CIpSocket : public CIpSocket2 {};

}  // namespace orun
