// Platform layer: Memory device contexts, bitmaps and bit-block transfers.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

}  // namespace plinth::platform
