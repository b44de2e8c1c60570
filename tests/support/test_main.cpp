// Every test program starts here: offscreen widgets, private temporary and
// data folders, and the scripted desktop in place of Qt's dialogs.
//
// The program's single-instance lock is taken before main() runs, on the
// temporary and data folders of the environment. So the tests run in a child
// that has the private folders from its first instruction on, as a real start
// has its own; test programs running side by side then never refuse each
// other, and the parent removes the folders when the child has ended.
#include "ScriptedDesktop.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunInSandbox(char* argv[])
{
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/pelbrook-test-XXXXXX"));
    if (!sandbox.isValid())
        return 1;
    QDir(sandbox.path()).mkpath(QStringLiteral("tmp"));
    QDir(sandbox.path()).mkpath(QStringLiteral("data"));
    qputenv("TMPDIR", QFile::encodeName(sandbox.filePath(QStringLiteral("tmp"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("data"))));
    qputenv("PELBROOK_TEST_SANDBOX", QFile::encodeName(sandbox.path()));

    const pid_t child = fork();
    if (child == 0) {
        // A parent ended by a time-out takes its tests along.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    if (child < 0)
        return 1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "test program ended by signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("PELBROOK_TEST_SANDBOX"))
        return RunInSandbox(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ResetTestDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
