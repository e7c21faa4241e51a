#pragma once
// What a video window says when its stream ended by itself: a camera whose
// video Crossbar's relay cannot carry ("this camera's video cannot be
// shown: <codec>", the codec read from the relay's refusal), else why the
// stream stopped (the camera's stream ended, no picture came for a while,
// the server's refusal, or the library's error).
#include <string>

#include "platform/video/IVideoPipeline.h"

namespace orun {

std::string VideoEndText(const VideoStreamEnd& end);

}  // namespace orun
