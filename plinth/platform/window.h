// Platform layer: Windows and their texts.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

}  // namespace plinth::platform
