// Every test program starts here: offscreen widgets, private temporary and
// data folders, and the scripted desktop in place of Qt's dialogs.
#include "ScriptedDesktop.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/pelbrook-test-XXXXXX"));
    QDir(sandbox.path()).mkpath(QStringLiteral("tmp"));
    QDir(sandbox.path()).mkpath(QStringLiteral("data"));
    qputenv("TMPDIR", QFile::encodeName(sandbox.filePath(QStringLiteral("tmp"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("data"))));
    qputenv("PELBROOK_TEST_SANDBOX", QFile::encodeName(sandbox.path()));

    QApplication application(argc, argv);
    ResetTestDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
