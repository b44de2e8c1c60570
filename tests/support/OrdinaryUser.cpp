/*
 * Switches the effective identity to the nobody account while an OrdinaryUser lives, keeping the
 * old group and supplementary groups for the destructor to restore. OpenWayTo widens modes along a
 * path up to the sandbox, and ShutAway closes a file to its owner, opens the way to its folder,
 * then starts the switch through the caller's optional and checks the file is still found.
 */
#include "OrdinaryUser.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString SystemProblem(const char* step)
{
    // Reads errno at once, so it must be called straight after the failing call.
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromStdString(std::generic_category().message(errno)));
}

} // namespace

OrdinaryUser::OrdinaryUser()
{
    // Only root can change identity; elsewhere m_switched stays false and the destructor does
    // nothing.
    if (geteuid() != 0)
        return;
    const passwd* nobody = getpwnam("nobody");
    const uid_t user = nobody ? nobody->pw_uid : 65534;
    const gid_t group = nobody ? nobody->pw_gid : 65534;
    m_group = getegid();
    // getgroups with 0 gives the count, and the second call fills the vector.
    m_groups.resize(static_cast<size_t>(getgroups(0, nullptr)));
    if (getgroups(static_cast<int>(m_groups.size()), m_groups.data()) < 0)
        m_problem = SystemProblem("getgroups");
    // glibc hands each change to every thread of the process.
    else if (setgroups(0, nullptr) != 0)
        m_problem = SystemProblem("setgroups");
    else if (setegid(group) != 0)
        m_problem = SystemProblem("setegid");
    else if (seteuid(user) != 0)
        m_problem = SystemProblem("seteuid");
    // Set even after a failed step, so the destructor restores whatever a partial switch changed.
    m_switched = true;
}

OrdinaryUser::~OrdinaryUser()
{
    // Root comes back first because setegid and setgroups need it; any failure on the way back
    // aborts the process.
    if (!m_switched)
        return;
    // The saved user is still root, so the way back is open.
    if (seteuid(0) != 0 || setegid(m_group) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0)
        std::abort();
}

void OrdinaryUser::OpenWayTo(const QString& path)
{
    const QString sandbox = SandboxPath();
    QString entry = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(entry);
    struct stat info {};
    // lstat keeps a symbolic link from being followed; the entry gets read for others, plus
    // execute when it is a folder.
    if (lstat(native.constData(), &info) == 0)
        chmod(native.constData(), (info.st_mode & 07777) | S_IROTH | (S_ISDIR(info.st_mode) ? S_IXOTH : 0));
    // Folders above get only execute for others, enough to pass through; the climb stops at the
    // sandbox itself and does nothing for paths outside it.
    while (entry.startsWith(sandbox) && entry != sandbox) {
        entry = QFileInfo(entry).path();
        const QByteArray folder = QFile::encodeName(entry);
        if (lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            chmod(folder.constData(), (info.st_mode & 07777) | S_IXOTH);
    }
}

QString OrdinaryUser::ShutAway(const QString& path, std::optional<OrdinaryUser>& user)
{
    // Not root: clearing every permission bit shuts the file to its own owner.
    if (geteuid() != 0)
        return QFile::setPermissions(path, {}) ? QString() : QStringLiteral("the file's mode cannot be changed");
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("the file's mode cannot be changed");
    // The folder is opened so that nobody can find the file, though not read it.
    OpenWayTo(QFileInfo(path).path());
    user.emplace();
    if (!user->Active())
        return QStringLiteral("the test cannot run as an ordinary user (") + user->Problem() + QLatin1Char(')');
    // Checked as nobody: a missing file means a folder on the way stayed closed.
    if (!QFileInfo::exists(path))
        return QStringLiteral("an ordinary user cannot reach the test's folder ") + SandboxPath();
    return {};
}
