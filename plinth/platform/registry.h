// Platform layer: The registry: keys, typed values and access rights.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

}  // namespace plinth::platform
