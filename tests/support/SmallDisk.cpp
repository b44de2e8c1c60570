/*
 * Mounts a tmpfs of a given size over a folder inside a mount namespace that belongs to this
 * process alone. The constructor records the first failing step instead of throwing, and the
 * destructor unmounts only when every step worked; Fill then uses up the space.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <system_error>

namespace {

QString SystemProblem(const char* step)
{
    // Reads errno at once, so it must be called straight after the failing system call; for
    // example it gives "unshare: Operation not permitted".
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromStdString(std::generic_category().message(errno)));
}

} // namespace

SmallDisk::SmallDisk(const QString& folder, int kilobytes, bool readOnly) : m_folder(folder)
{
    QDir().mkpath(folder);
    // The mounts of this process are its own, and none of them reaches the rest of the machine.
    if (::unshare(CLONE_NEWNS) != 0)
        m_problem = SystemProblem("unshare");
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        m_problem = SystemProblem("private mounts");
    else if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0),
                     QStringLiteral("size=%1k,mode=0700").arg(kilobytes).toLatin1().constData()) != 0)
        m_problem = SystemProblem("mount tmpfs");
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount go through even while a file on the disk is still open.
    if (Mounted())
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallDisk::Fill(const QString& name) const
{
    QFile filler(m_folder + QLatin1Char('/') + name);
    // Unbuffered, so each write reaches the disk at once and a full disk shows up as a short write
    // rather than at close.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, '\0');
    // Whole 4096-byte blocks go in until one is written only in part or not at all.
    while (filler.write(block) == block.size()) {
    }
    // What is left is smaller than a block.
    while (filler.write(block.constData(), 1) == 1) {
    }
}
