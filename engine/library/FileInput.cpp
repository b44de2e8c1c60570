#include "FileInput.h"

#include "EngineError.h"

#include <qpdf/QIntC.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The fuzz build makes all three small, so that its inputs of a few
// kilobytes are read window by window too.
#ifndef VARNELO_INPUT_OPEN_WINDOW
// Opening a document reads a few kilobytes here and there, as libqpdf's
// stdio reading does with its 4 KiB buffer.
#define VARNELO_INPUT_OPEN_WINDOW (16 * 1024)
#endif
#ifndef VARNELO_INPUT_WHOLE_LIMIT
#define VARNELO_INPUT_WHOLE_LIMIT (8 * 1024 * 1024)
#endif
#ifndef VARNELO_INPUT_WINDOW
// libqpdf reads stream data 10 KB at a time: a window that stays in the
// cache between the system's copy and libqpdf's measured faster than a
// mebibyte.
#define VARNELO_INPUT_WINDOW (256 * 1024)
#endif

constexpr size_t kOpenWindowSize = VARNELO_INPUT_OPEN_WINDOW;
constexpr qpdf_offset_t kWholeFileLimit = VARNELO_INPUT_WHOLE_LIMIT;
constexpr size_t kWindowSize = VARNELO_INPUT_WINDOW;

FileIdentity IdentityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

EngineError OpenFailure(int error)
{
    return {error == ENOENT || error == ENOTDIR ? ErrorCode::kFileNotFound : ErrorCode::kCannotOpenInput, error};
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileIdentity StatInputFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw OpenFailure(errno);
    if (!S_ISREG(info.st_mode))
        throw EngineError{ErrorCode::kCannotOpenInput};
    return IdentityOf(info);
}

FileInput::FileInput(const std::string& path)
    : m_name(path)
{
    // A FIFO or device would block or never end: only regular files are read.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw OpenFailure(errno);
    struct stat info;
    if (fstat(m_fd, &info) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw EngineError{ErrorCode::kCannotOpenInput, error};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(m_fd);
        throw EngineError{ErrorCode::kCannotOpenInput};
    }
    m_identity = IdentityOf(info);
    m_size = info.st_size;
    // Room for the largest window this file will be read through, made once
    // and left untouched until read into: a save's whole file is not
    // allocated anew (and the heap not reshuffled) once the opening is done.
    m_window.reset(new char[std::max(WholeReadWindow(), kOpenWindowSize)]);
    SetWindowSize(kOpenWindowSize);
}

FileInput::~FileInput()
{
    ::close(m_fd);
}

bool FileInput::Unchanged() const
{
    struct stat info;
    return fstat(m_fd, &info) == 0 && IdentityOf(info) == m_identity;
}

mode_t FileInput::ReadWriteBits() const
{
    struct stat info;
    return fstat(m_fd, &info) == 0 ? info.st_mode & 0666 : 0600;
}

void FileInput::ExpectWholeRead()
{
    SetWindowSize(WholeReadWindow());
}

size_t FileInput::WholeReadWindow() const
{
    return m_size <= kWholeFileLimit ? static_cast<size_t>(m_size) : kWindowSize;
}

void FileInput::SetWindowSize(size_t size)
{
    m_capacity = std::max<size_t>(size, 1);
    m_windowStart = 0;
    m_windowLength = 0;
}

// Offsets come from the file's own numbers (a stream's /Length), so a sum
// that would pass the largest offset throws, as libqpdf's buffer input does.
void FileInput::seek(qpdf_offset_t offset, int whence)
{
    switch (whence) {
    case SEEK_SET:
        m_lastSeekTarget = offset;
        break;
    case SEEK_CUR:
        QIntC::range_check(m_position, offset);
        offset += m_position;
        break;
    case SEEK_END:
        QIntC::range_check(m_size, offset);
        offset += m_size;
        break;
    default:
        throw std::logic_error("invalid seek origin");
    }
    if (offset < 0)
        throw std::runtime_error(m_name + ": seek before the beginning of the file");
    m_position = offset;
}

size_t FileInput::read(char* buffer, size_t length)
{
    last_offset = std::min(m_position, m_size);
    const size_t count = ReadAt(buffer, length, m_position);
    m_position += static_cast<qpdf_offset_t>(count);
    return count;
}

void FileInput::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}

qpdf_offset_t FileInput::findAndSkipNextEOL()
{
    if (m_position >= m_size) {
        m_position = m_size;
        last_offset = m_size;
        return m_size;
    }
    auto isEol = [](char c) { return c == '\r' || c == '\n'; };
    while (Load(m_position)) {
        const char* begin = m_window.get() + (m_position - m_windowStart);
        const char* end = m_window.get() + m_windowLength;
        const char* eol = std::find_if(begin, end, isEol);
        m_position += eol - begin;
        if (eol == end)
            continue;
        const qpdf_offset_t result = m_position;
        ++m_position;
        while (Load(m_position) && isEol(m_window[m_position - m_windowStart]))
            ++m_position;
        return result;
    }
    m_position = m_size;
    return m_size;
}

bool FileInput::Load(qpdf_offset_t offset)
{
    if (offset >= m_windowStart && offset < m_windowStart + static_cast<qpdf_offset_t>(m_windowLength))
        return true;
    if (offset >= m_size)
        return false;
    // Whole windows, so going back a little after reading forward stays within one.
    const qpdf_offset_t start = offset - offset % static_cast<qpdf_offset_t>(m_capacity);
    m_windowStart = start;
    m_windowLength = 0;
    const size_t wanted = static_cast<size_t>(std::min<qpdf_offset_t>(m_size - start, m_capacity));
    while (m_windowLength < wanted) {
        const ssize_t count = ::pread(m_fd, m_window.get() + m_windowLength, wanted - m_windowLength,
                                      start + static_cast<qpdf_offset_t>(m_windowLength));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw QPDFExc(qpdf_e_system, m_name, "", offset, std::string("read failed: ") + std::strerror(errno));
        if (count == 0)
            break; // truncated since it was opened
        m_windowLength += static_cast<size_t>(count);
    }
    return offset < m_windowStart + static_cast<qpdf_offset_t>(m_windowLength);
}

size_t FileInput::ReadAt(char* buffer, size_t length, qpdf_offset_t offset)
{
    size_t done = 0;
    while (done < length && Load(offset + static_cast<qpdf_offset_t>(done))) {
        const qpdf_offset_t at = offset + static_cast<qpdf_offset_t>(done);
        const size_t available = m_windowLength - static_cast<size_t>(at - m_windowStart);
        const size_t count = std::min(available, length - done);
        std::memcpy(buffer + done, m_window.get() + (at - m_windowStart), count);
        done += count;
    }
    return done;
}
