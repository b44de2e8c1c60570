// The single-instance lock, seen by real processes of the same user.
#include "CSingleInstanceGuard.h"
#include "TestSupport.h"
#include "guard/GuardHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The effective user id in the name gives each user a separate lock folder under the temporary
// path.
QString TempLockFolder()
{
    return QDir::tempPath() + QStringLiteral("/VarneloPelbrookLock-") + QString::number(geteuid());
}

// The folder is recomputed on each call from XDG_DATA_HOME as currently set.
QString LogFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Varnelo Pelbrook");
}

// The leading slash lets the name be appended directly to either folder above.
const QString kLockFile = QStringLiteral("/.Global-{VARNELOPelbrookv3}.lock");

} // namespace

// The first holder answers held 0, and a second process is refused with 183. An in-process guard
// sees the same 183 in m_dwLastError and reports another instance. A guard under another name is
// unaffected.
TEST(Guard, SecondProcessIsRefusedWhileTheFirstHoldsTheName)
{
    UseFolders(QStringLiteral("tmp2"), QStringLiteral("data2"));
    GuardHolder first;
    ASSERT_EQ(first.Answer(), QStringLiteral("held 0"));

    GuardHolder second;
    EXPECT_EQ(second.Answer(), QStringLiteral("refused 183"));
    CSingleInstanceGuard third(kInstanceName);
    EXPECT_EQ(third.m_dwLastError, 183u);
    EXPECT_EQ(third.IsAnotherInstanceRunning(), 1);

    GuardHolder otherName(QStringLiteral("Global\\{SomethingElse}"));
    EXPECT_EQ(otherName.Answer(), QStringLiteral("held 0"));
}

// Killing the holder leaves it no chance to clean up, yet the name must be free at once. An
// in-process guard then holds it with error 0, and a process started meanwhile is refused.
TEST(Guard, KilledHolderLeavesTheNameFree)
{
    UseFolders(QStringLiteral("tmp2"), QStringLiteral("data2"));
    GuardHolder first;
    ASSERT_EQ(first.Answer(), QStringLiteral("held 0"));
    first.Kill();

    {
        CSingleInstanceGuard next(kInstanceName);
        EXPECT_EQ(next.m_dwLastError, 0u);
        EXPECT_EQ(next.IsAnotherInstanceRunning(), 0);
        GuardHolder whileHeld;
        EXPECT_EQ(whileHeld.Answer(), QStringLiteral("refused 183"));
    }
    // The destructor let go as well.
    GuardHolder afterwards;
    EXPECT_EQ(afterwards.Answer(), QStringLiteral("held 0"));
}

// The first holder uses tmp1, data1 and run1. Sharing the temporary folder, the data folder or
// both refuses a second start whatever its runtime folder. Sharing only the runtime folder (tmp2,
// data2, run1) does not.
TEST(Guard, SecondStartSharingTheTemporaryOrTheDataFolderIsRefusedWhateverItsRuntimeFolder)
{
    UseFolders(QStringLiteral("tmp1"), QStringLiteral("data1"), QStringLiteral("run1"));
    GuardHolder first;
    ASSERT_EQ(first.Answer(), QStringLiteral("held 0"));

    const struct
    {
        const char* tmp;
        const char* data;
        const char* runtime;
        const char* answer;
    } cases[] = {
        {"tmp1", "data2", "run2", "refused 183"},
        {"tmp2", "data1", "run2", "refused 183"},
        {"tmp1", "data1", "run2", "refused 183"},
        {"tmp2", "data2", "run1", "held 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tmp) + " " + c.data + " " + c.runtime);
        UseFolders(QString::fromLatin1(c.tmp), QString::fromLatin1(c.data), QString::fromLatin1(c.runtime));
        GuardHolder second;
        EXPECT_EQ(second.Answer(), QString::fromLatin1(c.answer));
    }
}

// Each case plants a symbolic link or another user's folder where a lock file or folder would go,
// before the guard starts. The guard must neither follow nor use the plant, yet must not report
// another instance either.
TEST(Guard, PlantedLinkOrForeignFolderInPlaceOfALockIsNeitherFollowedNorBlocking)
{
    const QString target = SandboxPath(QStringLiteral("target"));
    const struct
    {
        const char* what;
        bool foreign; // planted by another user: needs root
        std::function<bool()> plant;
    } cases[] = {
        {"link for the lock file beside the temporary folders", false,
         [&] { return QDir().mkpath(TempLockFolder()) && QFile::link(target, TempLockFolder() + kLockFile); }},
        {"link for the lock file in the log folder", false,
         [&] { return QDir().mkpath(LogFolder()) && QFile::link(target, LogFolder() + kLockFile); }},
        {"link for the lock folder", false,
         [&] { return QDir().mkpath(target) && QFile::link(target, TempLockFolder()); }},
        {"link for the log folder", false, [&] { return QDir().mkpath(target) && QFile::link(target, LogFolder()); }},
        {"another user's lock folder", true,
         [&] { return MakeForeignFolder(TempLockFolder()); }},
    };
    // round counts only the cases that run, and each one gets its own planted folders, so one
    // case's plant never meets the next.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root no folder owned by another user can be made, so that case is printed and
        // skipped.
        if (c.foreign && geteuid() != 0) {
            std::printf("skipped without root: %s\n", c.what);
            continue;
        }
        ++round;
        UseFolders(QStringLiteral("planted%1/tmp").arg(round), QStringLiteral("planted%1/data").arg(round));
        // An earlier case may have left target as a folder, so both removals run and target is
        // absent before planting.
        QDir(target).removeRecursively();
        QFile::remove(target);
        // plant returns false if the folder or the link cannot be made, and the test then stops
        // instead of checking a missing plant.
        ASSERT_TRUE(c.plant());

        CSingleInstanceGuard guard(kInstanceName);
        // Not held there, but not refused either: the instance runs.
        EXPECT_EQ(guard.IsAnotherInstanceRunning(), 0);
        // Nothing was made through the link or in the other user's folder.
        EXPECT_FALSE(QFileInfo(target).isFile());
        // target must hold no entry at all, hidden ones included, so nothing was written through
        // the link.
        EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        if (c.foreign)
            EXPECT_TRUE(QDir(TempLockFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}
