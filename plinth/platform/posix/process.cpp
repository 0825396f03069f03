// Processes start with posix_spawn, the command line split by the rules a
// Windows program's start-up code applies (command_line.h), so that the child
// sees the arguments a Windows child would. Handles are records
// in the layer's own table; a process whose handle is closed before it ends is
// reaped later, when the table is next used, so that no child is left a zombie
// for longer than that.
#include "plinth/platform/platform.h"
#include "plinth/platform/posix/command_line.h"
#include "plinth/platform/posix/record_table.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace plinth::platform {

namespace {

enum class Kind : uint8_t { PROCESS, THREAD };

struct KernelRecord {
    uintptr_t handle;
    Kind kind;
    bool closed;   // a process handle closed while its child may still run
    bool exited;   // the child has been reaped and exitCode holds its code
    pid_t pid;
    uint32_t exitCode;
};

pthread_mutex_t processMutex = PTHREAD_MUTEX_INITIALIZER;
posix::RecordTable<KernelRecord> kernelObjects;

// What the latest createProcess was asked to start (malloc'd copies).
struct LatestStart {
    bool recorded;
    char* applicationName;
    char* commandLine;
} latestStart;

void recordStart(const char* applicationName, const char* commandLine) {
    std::free(latestStart.applicationName);
    std::free(latestStart.commandLine);
    latestStart.recorded = true;
    latestStart.applicationName = applicationName == nullptr ? nullptr : strdup(applicationName);
    latestStart.commandLine = commandLine == nullptr ? nullptr : strdup(commandLine);
}

void copyCut(const char* text, char* out, int32_t size) {
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    if (length > 0) std::memcpy(out, text, length);
    out[length] = '\0';
}

KernelRecord* findOpen(Handle handle) {
    KernelRecord* record = kernelObjects.find(reinterpret_cast<uintptr_t>(handle));
    return record == nullptr || record->closed ? nullptr : record;
}

Handle asHandle(uintptr_t handle) { return reinterpret_cast<Handle>(handle); }

// The application name as a POSIX path; null when memory runs out.
char* programPath(const char* applicationName) {
    char* path = strdup(applicationName);
    if (path == nullptr) return nullptr;
    for (char* p = path; *p != '\0'; ++p)
        if (*p == '\\') *p = '/';
    return path;
}

uint32_t spawnError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_INVALID_PARAMETER;
    }
}

uint32_t exitCodeOf(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

// Drops the records of closed process handles whose child has ended.
void reapClosed() {
    for (uint32_t i = 0; i < kernelObjects.count;) {
        KernelRecord* record = &kernelObjects.records[i];
        if (record->closed && waitpid(record->pid, nullptr, WNOHANG) != 0) {
            kernelObjects.remove(record);
        } else {
            ++i;
        }
    }
}

int spawn(const char* applicationName, char** argv, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return error;
    // No handle inheritance: the child gets standard input, output and error only.
    error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0) {
        if (applicationName != nullptr) {
            char* path = programPath(applicationName);
            error = path == nullptr ? ENOMEM : posix_spawn(pid, path, &actions, nullptr, argv, environ);
            std::free(path);
        } else {
            error = posix_spawnp(pid, argv[0], &actions, nullptr, argv, environ);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Files the two handles of a started child; false when memory runs out.
bool addHandles(pid_t pid, ProcessInformation* information) {
    KernelRecord* thread = kernelObjects.add();
    if (thread == nullptr) return false;
    thread->kind = Kind::THREAD;
    thread->pid = pid;
    uintptr_t threadHandle = thread->handle;
    KernelRecord* process = kernelObjects.add();
    if (process == nullptr) {
        kernelObjects.remove(kernelObjects.find(threadHandle));
        return false;
    }
    process->kind = Kind::PROCESS;
    process->pid = pid;
    *information = {.process = asHandle(process->handle),
                    .thread = asHandle(threadHandle),
                    .processId = static_cast<uint32_t>(pid),
                    .threadId = static_cast<uint32_t>(pid)};
    return true;
}

}  // namespace

int32_t createProcess(const char* applicationName, const char* commandLine,
                      ProcessInformation* information) {
    const char* line = commandLine != nullptr ? commandLine : applicationName;
    if (line == nullptr || information == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    posix::TableLock lock(&processMutex);
    recordStart(applicationName, commandLine);
    reapClosed();
    char** argv = posix::splitCommandLine(line);
    if (argv == nullptr) {
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    pid_t pid = 0;
    int error = spawn(applicationName, argv, &pid);
    std::free(argv);
    if (error != 0) {
        setLastError(spawnError(error));
        return 0;
    }
    if (!addHandles(pid, information)) {
        // The child runs but cannot be handed out: reap it later.
        KernelRecord* orphan = kernelObjects.add();
        if (orphan != nullptr) {
            orphan->closed = true;
            orphan->pid = pid;
        }
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return 1;
}

int32_t closeHandle(Handle handle) {
    posix::TableLock lock(&processMutex);
    KernelRecord* record = findOpen(handle);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (record->kind == Kind::PROCESS && !record->exited)
        record->closed = true;
    else
        kernelObjects.remove(record);
    reapClosed();
    return 1;
}

int32_t waitForProcess(Handle process, uint32_t* exitCode) {
    pid_t pid;
    {
        posix::TableLock lock(&processMutex);
        KernelRecord* record = findOpen(process);
        if (record == nullptr || record->kind != Kind::PROCESS) return 0;
        if (record->exited) {
            if (exitCode != nullptr) *exitCode = record->exitCode;
            return 1;
        }
        pid = record->pid;
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) return 0;
    posix::TableLock lock(&processMutex);
    KernelRecord* record = findOpen(process);
    if (record == nullptr) return 0;
    record->exited = true;
    record->exitCode = exitCodeOf(status);
    if (exitCode != nullptr) *exitCode = record->exitCode;
    return 1;
}

int32_t lastProcessStart(char* applicationName, int32_t applicationSize, char* commandLine,
                         int32_t commandSize) {
    if (applicationName == nullptr || applicationSize <= 0 || commandLine == nullptr ||
        commandSize <= 0)
        return 0;
    posix::TableLock lock(&processMutex);
    if (!latestStart.recorded) return 0;
    copyCut(latestStart.applicationName, applicationName, applicationSize);
    copyCut(latestStart.commandLine, commandLine, commandSize);
    return 1;
}

int32_t openHandleCount() {
    posix::TableLock lock(&processMutex);
    int32_t count = 0;
    for (uint32_t i = 0; i < kernelObjects.count; ++i)
        if (!kernelObjects.records[i].closed) ++count;
    return count;
}

}  // namespace plinth::platform
