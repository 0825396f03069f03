// Platform layer: Thread-local slots, standard error and OS mutexes.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

}  // namespace plinth::platform
