/*
 * Answers whether any directory entry exists at a path, using lstat.
 */
#include "NameTaken.h"

#include <QFile>
#include <sys/stat.h>

bool NameTaken(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}
