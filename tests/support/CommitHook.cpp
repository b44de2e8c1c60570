#include "CommitHook.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_hook;
std::function<void()> g_outputHook;
std::atomic<bool> g_unnamedRefused{false};

bool FromEngine(const void* returnAddress)
{
    Dl_info info{};
    return dladdr(returnAddress, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libVarneloEngine");
}

void BeforeCommit(const void* returnAddress, const char* target)
{
    if (!target || !FromEngine(returnAddress))
        return;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (hook)
        hook(target);
}

void BeforeOutputOpens(const void* returnAddress, int flags)
{
    if ((flags & O_ACCMODE) == O_RDONLY || !FromEngine(returnAddress))
        return;
    std::function<void()> hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_outputHook;
    }
    if (hook)
        hook();
}

template <typename Function>
Function* Real(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool TakesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

void SetBeforeCommitHook(std::function<void(const std::string& targetPath)> hook)
{
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

void SetBeforeOutputOpensHook(std::function<void()> hook)
{
    std::lock_guard lock(g_mutex);
    g_outputHook = std::move(hook);
}

void SetUnnamedTemporaryFilesRefused(bool refused)
{
    g_unnamedRefused = refused;
}

void ResetCommitHook()
{
    SetBeforeCommitHook(nullptr);
    SetBeforeOutputOpensHook(nullptr);
    SetUnnamedTemporaryFilesRefused(false);
}

extern "C" {

int linkat(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, int flags)
{
    BeforeCommit(__builtin_return_address(0), newPath);
    static auto* const real = Real<int(int, const char*, int, const char*, int)>("linkat");
    return real(oldDirectory, oldPath, newDirectory, newPath, flags);
}

int link(const char* oldPath, const char* newPath) noexcept
{
    BeforeCommit(__builtin_return_address(0), newPath);
    static auto* const real = Real<int(const char*, const char*)>("link");
    return real(oldPath, newPath);
}

int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned flags) noexcept
{
    BeforeCommit(__builtin_return_address(0), newPath);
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
    BeforeOutputOpens(__builtin_return_address(0), flags);
    if ((flags & O_TMPFILE) == O_TMPFILE && g_unnamedRefused && FromEngine(__builtin_return_address(0))) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // On 64-bit systems open64 is open by another name.
    static auto* const real = Real<int(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

} // extern "C"
