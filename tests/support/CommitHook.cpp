/*
 * Replaces link, linkat, renameat2, open, open64 and opendir so tests can run code when the engine
 * library commits an output, opens a file for writing or opens a folder, and can make its unnamed
 * temporary files fail. Each wrapper checks with dladdr that its caller lies in the engine
 * library, runs a copy of the hook taken under the mutex, then forwards to the next definition
 * found through dlsym(RTLD_NEXT). The Set functions install hooks, and ResetCommitHook clears them
 * all.
 */
#include "CommitHook.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_commitHook;
std::function<void()> g_outputHook;
std::function<void(const std::string&)> g_listedHook;
// Atomic, because open reads it without taking the mutex.
std::atomic<bool> g_unnamedRefused{false};

bool FromEngine(const void* returnAddress)
{
    Dl_info info{};
    // Only the caller's own frame counts, so calls that other libraries make for the engine are
    // ignored.
    return dladdr(returnAddress, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libVarneloEngine");
}

// A copy taken under the lock, so that a hook may be replaced while it runs.
template <typename Hook>
Hook Current(const Hook& hook)
{
    std::lock_guard lock(g_mutex);
    // The copy runs after the lock is released, so a hook that calls a Set function does not
    // deadlock on this non-recursive mutex.
    return hook;
}

// Runs the hook in slot with a path that the engine passed to a call.
void OnEnginePath(const std::function<void(const std::string&)>& slot, const void* returnAddress, const char* path)
{
    if (!path || !FromEngine(returnAddress))
        return;
    if (const auto hook = Current(slot))
        hook(path);
}

void BeforeOutputOpens(const void* returnAddress, int flags)
{
    // Only opens for writing or reading and writing reach the hook.
    if ((flags & O_ACCMODE) == O_RDONLY || !FromEngine(returnAddress))
        return;
    if (const auto hook = Current(g_outputHook))
        hook();
}

template <typename Function>
Function* Real(const char* name)
{
    // RTLD_NEXT finds the next definition after this object in lookup order; the call sites cache
    // it in statics.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool TakesMode(int flags)
{
    // O_TMPFILE includes the O_DIRECTORY bits, so the whole mask is compared; the mode argument is
    // present only in these cases.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

void SetBeforeCommitHook(std::function<void(const std::string& targetPath)> hook)
{
    std::lock_guard lock(g_mutex);
    g_commitHook = std::move(hook);
}

void SetBeforeOutputOpensHook(std::function<void()> hook)
{
    std::lock_guard lock(g_mutex);
    g_outputHook = std::move(hook);
}

void SetFolderListedHook(std::function<void(const std::string& folder)> hook)
{
    std::lock_guard lock(g_mutex);
    g_listedHook = std::move(hook);
}

void SetUnnamedTemporaryFilesRefused(bool refused)
{
    // No lock is needed, since the flag is atomic.
    g_unnamedRefused = refused;
}

void ResetCommitHook()
{
    SetBeforeCommitHook(nullptr);
    SetBeforeOutputOpensHook(nullptr);
    SetFolderListedHook(nullptr);
    SetUnnamedTemporaryFilesRefused(false);
}

extern "C" {

int linkat(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, int flags)
{
    // The return address is read here, because inside OnEnginePath it would be this wrapper's. The
    // hook sees the target before the link is made.
    OnEnginePath(g_commitHook, __builtin_return_address(0), newPath);
    static auto* const real = Real<int(int, const char*, int, const char*, int)>("linkat");
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}

int link(const char* oldPath, const char* newPath) noexcept
{
    OnEnginePath(g_commitHook, __builtin_return_address(0), newPath);
    static auto* const real = Real<int(const char*, const char*)>("link");
    return real(oldPath, newPath);
}

int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned flags) noexcept
{
    OnEnginePath(g_commitHook, __builtin_return_address(0), newPath);
    static auto* const real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    // The output hook runs even for an open that is then refused below.
    BeforeOutputOpens(__builtin_return_address(0), flags);
    // The open fails with EOPNOTSUPP without reaching the real open.
    if ((flags & O_TMPFILE) == O_TMPFILE && g_unnamedRefused && FromEngine(__builtin_return_address(0))) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // On 64-bit systems open64 is open by another name.
    static auto* const real = Real<int(const char*, int, ...)>("open");
    // The mode is always passed on and is ignored when the flags take none.
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

DIR* opendir(const char* path)
{
    // The hook runs before the folder is opened.
    OnEnginePath(g_listedHook, __builtin_return_address(0), path);
    static auto* const real = Real<DIR*(const char*)>("opendir");
    return real(path);
}

} // extern "C"
