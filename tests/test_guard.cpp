// The single-instance lock, seen by real processes of the same user.
#include "CSingleInstanceGuard.h"
#include "TestSupport.h"
#include "guard/GuardHolder.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Guard, SecondProcessIsRefusedWhileTheFirstHoldsTheName)
{
    UsePrivateRuntimeFolder();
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

TEST(Guard, KilledHolderLeavesTheNameFree)
{
    UsePrivateRuntimeFolder();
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

TEST(Guard, PlantedLinkInPlaceOfTheLockFileIsNotFollowed)
{
    UsePrivateRuntimeFolder();
    const QString target = SandboxPath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, SandboxPath(QStringLiteral("run/Global-{VARNELOPelbrookv3}.lock"))));
    CSingleInstanceGuard guard(kInstanceName);
    EXPECT_FALSE(QFile::exists(target));
    // Not held, but not refused either: the instance runs.
    EXPECT_EQ(guard.IsAnotherInstanceRunning(), 0);
}
