#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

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
