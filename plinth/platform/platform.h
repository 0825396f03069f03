// What the library needs from the operating system, in the library's own
// terms and with the semantics the parts rely on (those of Win32). The parts
// include this header and nothing of the OS; each backend folder (posix/,
// windows/) implements every declaration. Calls marked "set-up" exist so that
// tests and portable tools can arrange the world a host service looks at.
#pragma once

#include "plinth/platform/errors.h"
#include "plinth/platform/threads.h"
#include "plinth/platform/time.h"
#include "plinth/platform/mutex.h"
#include "plinth/platform/files.h"
#include "plinth/platform/registry.h"
#include "plinth/platform/window.h"
#include "plinth/platform/gdi.h"
#include "plinth/platform/process.h"
