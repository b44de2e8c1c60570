#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kHoldFile[] = ".held";

// Locks the hold file of the open folder, made when missing (or, with
// O_EXCL in flags, only when missing); -1 when that fails or another holds it.
int LockHoldFile(int folder, int flags)
{
    const int file = openat(folder, kHoldFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
    if (file < 0)
        return -1;
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(file);
        errno = error;
        return -1;
    }
    return file;
}

// Whether the locked file is still the folder's hold file.
bool StillInFolder(int file, int folder)
{
    struct stat held {};
    struct stat there {};
    return fstat(file, &held) == 0 && fstatat(folder, kHoldFile, &there, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

int OpenFolder(const QByteArray& path)
{
    return open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

const QString kHoldFileName = QString::fromLatin1(kHoldFile);

bool MakePrivateFolder(const QString& path)
{
    // Without a trailing separator, which would make lstat follow a link.
    const QString folder = QDir::cleanPath(path);
    QDir().mkpath(QDir::cleanPath(folder + QStringLiteral("/..")));
    const QByteArray native = QFile::encodeName(folder);
    mkdir(native.constData(), 0700);
    struct stat info {};
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    return (info.st_mode & 077) == 0 || chmod(native.constData(), 0700) == 0;
}

int MakeHeldFolder(const QString& nameTemplate, QString& path)
{
    // A start that removes abandoned folders may come upon a new one before
    // its maker holds it. Whoever makes the hold file decides: such a folder
    // is left to that start, and the maker tries a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray name = QFile::encodeName(nameTemplate);
        if (!mkdtemp(name.data()))
            return -1;
        const int folder = OpenFolder(name);
        if (folder < 0)
            continue;
        int lock = LockHoldFile(folder, O_EXCL);
        if (lock >= 0 && !StillInFolder(lock, folder)) {
            close(lock);
            lock = -1;
        }
        close(folder);
        if (lock >= 0) {
            path = QFile::decodeName(name);
            return lock;
        }
    }
    errno = EAGAIN;
    return -1;
}

bool HoldsFolder(int lock, const QString& path)
{
    const int folder = OpenFolder(QFile::encodeName(QDir::cleanPath(path)));
    if (folder < 0)
        return false;
    const bool held = StillInFolder(lock, folder);
    close(folder);
    return held;
}

int TakeAbandonedFolder(const QString& path)
{
    const int folder = OpenFolder(QFile::encodeName(QDir::cleanPath(path)));
    if (folder < 0)
        return -1;
    struct stat info {};
    const bool ours = fstat(folder, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
    const int lock = ours ? LockHoldFile(folder, 0) : -1;
    close(folder);
    return lock;
}
