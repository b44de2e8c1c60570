#include "CSingleInstanceGuard.h"

#include "CLogFile.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray LockFileName(const QString& name)
{
    QString file = name;
    file.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return '.' + file.toUtf8() + ".lock";
}

// Beside the temporary folders, and named for the user, since other users
// may share the temporary folder.
QString TempLockFolder(const QString& tempRoot)
{
    return tempRoot + QStringLiteral("/VarneloPelbrookLock-") + QString::number(geteuid());
}

// Locks the file of that name in folder; gives 0, kAlreadyExists or the
// system's error number, and the open file in handle when locked.
std::uint32_t TakeLock(const QString& folder, const QByteArray& fileName, int& handle)
{
    if (folder.isEmpty())
        return ENOENT;
    if (!MakePrivateFolder(folder))
        return EACCES;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder)) + '/' + fileName;
    // Close-on-exec: a viewer started through the shell must not keep the lock alive.
    const int file = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return errno;
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(file);
        return error == EWOULDBLOCK ? CSingleInstanceGuard::kAlreadyExists : error;
    }
    handle = file;
    return 0;
}

} // namespace

CSingleInstanceGuard::CSingleInstanceGuard(const QString& name)
    : m_lockFileName(LockFileName(name))
{
    const QString tempRoot = QDir::tempPath();
    const std::uint32_t errors[] = {
        TakeLock(tempRoot.isEmpty() ? QString() : TempLockFolder(tempRoot), m_lockFileName, m_hMutex),
        TakeLock(CLogFile::Folder(), m_lockFileName, m_hLogLock),
    };
    for (const std::uint32_t error : errors) {
        if (error == kAlreadyExists)
            m_dwLastError = kAlreadyExists;
        else if (m_dwLastError == 0)
            m_dwLastError = error;
    }
    // A refused instance lets go at once, so that a start right after the
    // running one has ended does not find a lock still taken.
    if (m_dwLastError == kAlreadyExists)
        Release();
}

CSingleInstanceGuard::~CSingleInstanceGuard()
{
    Release();
}

bool CSingleInstanceGuard::HoldsTempLock(const QString& tempRoot) const
{
    if (m_hMutex < 0 || tempRoot.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(TempLockFolder(tempRoot)) + '/' + m_lockFileName;
    struct stat held {};
    struct stat there {};
    return fstat(m_hMutex, &held) == 0 && lstat(path.constData(), &there) == 0 && held.st_dev == there.st_dev
        && held.st_ino == there.st_ino;
}

void CSingleInstanceGuard::Release()
{
    for (int* handle : {&m_hMutex, &m_hLogLock}) {
        if (*handle >= 0) {
            close(*handle);
            *handle = -1;
        }
    }
}
