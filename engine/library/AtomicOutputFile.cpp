#include "AtomicOutputFile.h"

#include "EngineError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libqpdf hands encrypted data over 16 bytes at a time; the file sees one
// write a mebibyte. Saves of 300 MB and 1 GB, timed side by side with
// bench_engine, were no faster with 64 or 256 KiB, and spent more time in
// the system.
constexpr size_t kBufferSize = 1024 * 1024;

std::string FolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

std::string TemporaryNameIn(const std::string& folder)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, "/.varnelo-%016llx.part", static_cast<unsigned long long>(generator()));
    return folder + name;
}

bool IsTemporaryName(const char* name)
{
    static const std::regex pattern("\\.varnelo-[0-9a-f]{16}\\.part");
    return std::regex_match(name, pattern);
}

// Removes the temporary file at path when no live writer holds it locked.
void RemoveIfStale(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(path.c_str());
    ::close(fd);
}

// Whether folder is met here for the first time since the library was
// loaded. A listing costs as much as the folder holds, and a batch saves
// into one folder file after file, so each folder is listed once.
bool FirstVisit(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> visited;
    const std::lock_guard lock(mutex);
    return visited.insert(folder).second;
}

// Our temporary files that no live writer holds locked: what a process that
// died while saving left behind.
void RemoveStaleTemporaryFiles(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsTemporaryName(entry->d_name))
            RemoveIfStale(folder + '/' + entry->d_name);
    }
    ::closedir(listing);
}

// The writer locks its named temporary file for as long as it lives. A name
// lost between its creation and the lock is one that a clean-up took for
// stale and is removing.
bool HoldAsLive(int fd, const std::string& name)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK; // where nothing can be locked, nothing is cleaned up either
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

int CreateNamed(const std::string& folder, mode_t mode, std::string& name)
{
    if (FirstVisit(folder))
        RemoveStaleTemporaryFiles(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = TemporaryNameIn(folder);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0 || HoldAsLive(fd, name))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

[[noreturn]] void ThrowCommitFailure()
{
    throw EngineError{errno == EEXIST ? ErrorCode::kOutputExists : ErrorCode::kCannotOpenOutput, errno};
}

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& target, mode_t mode)
    : Pipeline("output file", nullptr)
    , m_target(target)
{
    const std::string folder = FolderOf(target);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // EISDIR: a kernel that predates unnamed files.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        m_fd = CreateNamed(folder, mode, m_temporary);
    if (m_fd < 0)
        throw EngineError{ErrorCode::kCannotOpenOutput, errno};
    // Left untouched, so a small output costs only the pages it fills.
    m_buffer.reset(new unsigned char[kBufferSize]);
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
    ::close(m_fd);
}

void AtomicOutputFile::write(unsigned char const* data, size_t length)
{
    if (m_buffered + length > kBufferSize)
        Flush();
    if (length >= kBufferSize) {
        WriteAll(data, length);
        return;
    }
    std::memcpy(m_buffer.get() + m_buffered, data, length);
    m_buffered += length;
}

void AtomicOutputFile::finish()
{
    Flush();
}

void AtomicOutputFile::Flush()
{
    WriteAll(m_buffer.get(), m_buffered);
    m_buffered = 0;
}

void AtomicOutputFile::WriteAll(const unsigned char* data, size_t length)
{
    while (length > 0 && !m_writeError) {
        const ssize_t written = ::write(m_fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_writeError = written < 0 ? errno : EIO;
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void AtomicOutputFile::CheckWritten()
{
    Flush();
    // Some file systems (NFS, quotas) report a failed write only when a
    // descriptor is closed; closing a second one keeps the file and its lock.
    if (!m_writeError) {
        const int probe = ::dup(m_fd);
        if (probe < 0 || ::close(probe) != 0)
            m_writeError = errno;
    }
    if (m_writeError)
        throw EngineError{ErrorCode::kCannotOpenOutput, m_writeError};
}

void AtomicOutputFile::Commit()
{
    GiveName();
    m_committed = true;
}

void AtomicOutputFile::GiveName()
{
    if (m_temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) != 0)
            ThrowCommitFailure();
        return;
    }
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        ThrowCommitFailure();
    // A file system that cannot rename without replacing: a second name, then the first one goes.
    if (::link(m_temporary.c_str(), m_target.c_str()) != 0)
        ThrowCommitFailure();
    ::unlink(m_temporary.c_str());
}
