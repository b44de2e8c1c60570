#include "AtomicOutputFile.h"

#include "EngineError.h"

#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

std::string TemporaryNameFor(const std::string& target)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Short enough that the suffix never pushes it over the file-name limit.
    const std::string name = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    return folder + "." + name + "." + suffix + ".part";
}

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& target)
    : m_target(target)
{
    for (int attempt = 0; attempt < 16 && !m_stream; ++attempt) {
        m_temporary = TemporaryNameFor(target);
        const int fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        m_stream = ::fdopen(fd, "wb");
        if (!m_stream) {
            ::close(fd);
            ::unlink(m_temporary.c_str());
        }
    }
    if (!m_stream)
        throw EngineError{ErrorCode::kCannotOpenOutput};
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (m_stream) {
        std::fclose(m_stream);
        ::unlink(m_temporary.c_str());
    }
}

bool AtomicOutputFile::HasWriteError() const
{
    return m_stream && std::ferror(m_stream);
}

void AtomicOutputFile::Commit()
{
    FILE* stream = m_stream;
    m_stream = nullptr;
    const bool clean = !std::ferror(stream);
    const bool written = std::fclose(stream) == 0 && clean;
    if (!written || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        throw EngineError{ErrorCode::kCannotOpenOutput};
    }
}
