// Platform layer: Starting a process from an application name and a command line.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

}  // namespace plinth::platform
