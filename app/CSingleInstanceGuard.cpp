#include "CSingleInstanceGuard.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The per-user runtime folder, or a private folder in /tmp where the session
// has none. Gives an empty path when neither is usable.
QByteArray RuntimeFolder()
{
    QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = "/tmp/pelbrook-runtime-" + QByteArray::number(getuid());
        mkdir(folder.constData(), 0700);
    }
    struct stat info {};
    if (lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    return folder;
}

QByteArray LockFileName(const QString& name)
{
    QString file = name;
    file.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return file.toUtf8() + ".lock";
}

} // namespace

CSingleInstanceGuard::CSingleInstanceGuard(const QString& name)
{
    const QByteArray folder = RuntimeFolder();
    if (folder.isEmpty()) {
        m_dwLastError = EACCES;
        return;
    }
    const QByteArray path = folder + '/' + LockFileName(name);
    // Close-on-exec: a viewer started through the shell must not keep the lock alive.
    m_hMutex = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_hMutex < 0) {
        m_dwLastError = errno;
        return;
    }
    if (flock(m_hMutex, LOCK_EX | LOCK_NB) != 0)
        m_dwLastError = errno == EWOULDBLOCK ? kAlreadyExists : errno;
}

CSingleInstanceGuard::~CSingleInstanceGuard()
{
    if (m_hMutex >= 0) {
        close(m_hMutex);
        m_hMutex = -1;
    }
}
