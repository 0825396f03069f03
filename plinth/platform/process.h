// Platform layer: starting a process from an application name and a command
// line, with the semantics of the Win32 process calls: the child receives the
// command line split into arguments by the Windows rules, and the caller gets
// process and thread handles that it closes when it no longer needs them.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

struct KernelObject;
// A process or thread handle; null is never one.
using Handle = KernelObject*;

inline constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;

struct ProcessInformation {
    Handle process;
    Handle thread;
    uint32_t processId;
    uint32_t threadId;
};

// Starts the program at `applicationName` (a path, not searched for; the
// backslash is a separator) with `commandLine` as its arguments; a null
// command line stands for the application name alone, a null application name
// for the first argument of the command line. The child inherits the caller's
// environment and current directory and no other open handle. 1 with
// *information filled, or 0 with the last error set (2 when the program does
// not exist, 5 when it may not be run, 193 when it is no program, 8 without
// memory).
int32_t createProcess(const char* applicationName, const char* commandLine,
                      ProcessInformation* information);
// 0 for a handle that is not open.
int32_t closeHandle(Handle handle);

// --- Set-up ---------------------------------------------------------------

// Waits until the process ends and stores its exit code (128 + the signal
// for a process ended by a signal); 0 for a handle that is not an open
// process handle.
int32_t waitForProcess(Handle process, uint32_t* exitCode);
// Process and thread handles opened and not yet closed.
int32_t openHandleCount();
// Copies the application name and command line of the latest createProcess
// call (of any thread, started or not) into the buffers, each cut to fit and
// terminated; a null argument is given back as the empty text. 0 before the
// first call or when a buffer is missing.
int32_t lastProcessStart(char* applicationName, int32_t applicationSize, char* commandLine,
                         int32_t commandSize);

}  // namespace plinth::platform
