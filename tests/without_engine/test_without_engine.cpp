// Every step that needs the engine, in a program that cannot find the engine
// library: each says so, and the notice comes once. Then the library, or
// another engine library, put beside the program while it runs.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFDestinationPathDlg.h"
#include "CPDFEngine.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "EngineChecks.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Where the program looks for the engine library first.
QString BesideProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libVarneloEngine.so"));
}

class WithoutEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What a case that ended abnormally left in place.
        QFile::remove(BesideProgram());
        if (QLibrary(QStringLiteral("VarneloEngine")).load())
            GTEST_SKIP() << "the engine library is on the system's search path";
        input = SandboxPath(QStringLiteral("input.pdf"));
        MakePdf(input);
        folder = SandboxPath(QStringLiteral("out"));
        QDir().mkpath(folder);
    }
    void TearDown() override { QFile::remove(BesideProgram()); }

    static QString Unavailable() { return CPDFEngine::LoadFailureText(); }
    static void PutBesideProgram(const char* library)
    {
        QFile::remove(BesideProgram());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(library), BesideProgram()));
    }

    QString input;
    QString folder;
};

} // namespace

TEST_F(WithoutEngine, TheMainPageSaysTheEngineCouldNotBeLoaded)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    const QString logAtStart = LogText();
    TestDesktop().calls.clear();
    Find<QLineEdit>(&page, QStringLiteral("m_editFilePath"))->setText(input);
    for (int press = 0; press < 2; ++press)
        Find<QPushButton>(&page, QStringLiteral("m_btnNext"))->click();

    const QString failure = input + QStringLiteral("\r\n") + Unavailable();
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{Unavailable(), failure, failure}));
    EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
    const QString pressLog = input + QStringLiteral(" pdf file selected\r\n") + failure + QStringLiteral("\r\n");
    EXPECT_EQ(LogText().mid(logAtStart.size()), pressLog + pressLog);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(theApp.m_vecFileInfo.empty());
    EXPECT_EQ(theApp.IsRunning(), 0);
}

// Adding to the list, protecting one file and protecting a batch.
TEST_F(WithoutEngine, EveryLaterStepSaysSoToo)
{
    ASSERT_TRUE(theApp.CreateLog());
    auto waitForWorker = [] { return WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }); };

    CMultipleFilesDlg list(nullptr);
    list.Create();
    TestDesktop().AnswerFiles({input});
    Find<QPushButton>(&list, QStringLiteral("m_btnAddFiles"))->click();
    ASSERT_TRUE(waitForWorker());
    const QString failure = input + QStringLiteral("\r\n") + Unavailable();
    EXPECT_TRUE(TestDesktop().Messages().contains(failure)) << TestDesktop().Messages().join(u'|').toStdString();
    EXPECT_EQ(list.m_listFiles->GetItemCount(), 0);

    TestDesktop().calls.clear();
    FileInfoRecord record;
    record.m_strFileName = input;
    theApp.m_vecFileInfo = {record};
    theApp.m_strOwnerPassword = QStringLiteral("owner");
    CPDFDestinationPathDlg single(nullptr);
    single.Create();
    Find<QLineEdit>(&single, QStringLiteral("m_editOutputFolder"))->setText(folder);
    Find<QPushButton>(&single, QStringLiteral("m_btnProtect"))->click();
    ASSERT_TRUE(waitForWorker());
    EXPECT_EQ(TestDesktop().Messages(), QStringList{failure});

    CFileListCtrl rows;
    rows.AppendRow(input, QString());
    theApp.SetFileListCtrl(&rows);
    CPDFMultipleFileDesPathDlg batch(nullptr);
    batch.Create();
    Find<QLineEdit>(&batch, QStringLiteral("m_editOutputFolder"))->setText(folder);
    Find<QPushButton>(&batch, QStringLiteral("m_btnProtect"))->click();
    ASSERT_TRUE(waitForWorker());
    theApp.SetFileListCtrl(nullptr);
    EXPECT_TRUE(LogText().contains(QStringLiteral("\r\n") + failure + QStringLiteral("\r\n")));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// The user starts without the library, tries a file, puts the library beside
// the program and protects the file without a restart.
TEST_F(WithoutEngine, TheLibraryPutInPlaceServesTheNextOperation)
{
    CPelbrookProjDlg main;
    main.Create();
    main.show();
    TestDesktop().calls.clear();
    Type(&main, "m_editFilePath", input);
    Click(&main, "m_btnNext");
    EXPECT_TRUE(Unavailable().contains(QStringLiteral("libVarneloEngine.so"))) << Unavailable().toStdString();
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{Unavailable(), input + QStringLiteral("\r\n") + Unavailable()}));

    // Without the engine the security page cannot tell whether the level
    // holds the passwords: it says why and stays.
    theApp.m_nMode = 1;
    {
        CSecuritySettingsDlg security(nullptr);
        security.Create();
        security.show();
        TestDesktop().calls.clear();
        Type(&security, "m_editOwnerPassword", QStringLiteral("owner"));
        Click(&security, "m_btnNext");
        EXPECT_EQ(TestDesktop().Messages(), QStringList{Unavailable()}) << "the notice is not shown again";
        EXPECT_TRUE(LogText().endsWith(Unavailable() + QStringLiteral("\r\n")));
        EXPECT_EQ(VisiblePage<CPDFDestinationPathDlg>(), nullptr);
    }

    PutBesideProgram(OUR_ENGINE);
    TestDesktop().calls.clear();
    Click(&main, "m_btnNext");
    CPDFFileInfoDlg* details = VisiblePage<CPDFFileInfoDlg>();
    ASSERT_NE(details, nullptr) << TestDesktop().Messages().join(u'|').toStdString();
    Click(details, "m_btnNext");
    CSecuritySettingsDlg* security = VisiblePage<CSecuritySettingsDlg>();
    ASSERT_NE(security, nullptr);
    Type(security, "m_editOwnerPassword", QStringLiteral("owner"));
    Click(security, "m_btnNext");
    CPDFDestinationPathDlg* output = VisiblePage<CPDFDestinationPathDlg>();
    ASSERT_NE(output, nullptr) << TestDesktop().Messages().join(u'|').toStdString();
    Type(output, "m_editOutputFolder", folder);
    Click(output, "m_btnProtect");
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }));
    ASSERT_FALSE(output->m_strOutputPath.isEmpty());
    EXPECT_EQ(TestDesktop().Messages(),
              QStringList{QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + output->m_strOutputPath});
    EXPECT_EQ(ReportedRevision(ShowEncryption(output->m_strOutputPath, QStringLiteral("owner"))), 2);
}

// An engine may offer only the entries every engine has. It works; it gives
// no system reason for a failure, and the security page, unable to ask it
// which passwords a level holds or makes one, leaves that to its encryption.
TEST_F(WithoutEngine, AnEngineWithOnlyTheCommonEntriesWorksWithoutSystemReasons)
{
    PutBesideProgram(COMMON_ENTRIES_ENGINE);
    ProtectRequest request;
    request.input = input;
    request.output = folder + QStringLiteral("/protected.pdf");
    {
        CPDFEngine engine;
        ASSERT_TRUE(engine.IsLoaded()) << Unavailable().toStdString();
        EXPECT_EQ(Protect(engine, request), 0);
    }
    EXPECT_EQ(ReportedRevision(ShowEncryption(request.output, request.owner)), 6);
    {
        CPDFEngine engine;
        request.output = SandboxPath(QStringLiteral("gone/protected.pdf"));
        EXPECT_EQ(Protect(engine, request), 403);
        EXPECT_EQ(engine.LastSystemErrorCode(), 0) << "our engine names ENOENT here";
    }

    const QString japanese = QStringLiteral("日本€x");
    theApp.m_nMode = 1;
    CSecuritySettingsDlg security(nullptr);
    security.Create();
    security.show();
    TestDesktop().calls.clear();
    Type(&security, "m_editOwnerPassword", japanese);
    Click(&security, "m_btnNext");
    EXPECT_TRUE(TestDesktop().Messages().isEmpty()) << TestDesktop().Messages().join(u'|').toStdString();
    EXPECT_NE(VisiblePage<CPDFDestinationPathDlg>(), nullptr);
    CPDFEngine engine;
    request.owner = japanese;
    request.strength = 0;
    EXPECT_EQ(Protect(engine, request), 101) << "the 40-bit level cannot hold it";

    // One password once the 40-bit level has cut them to 32 bytes.
    request.owner = QString(32, u'c') + QStringLiteral("owner");
    request.user = QString(32, u'c') + QStringLiteral("user");
    VisiblePage<CPDFDestinationPathDlg>()->OnBnClickedBack();
    Type(&security, "m_editOwnerPassword", request.owner);
    Find<QCheckBox>(&security, QStringLiteral("m_chkRequireUserPassword"))->click();
    Type(&security, "m_editUserPassword", request.user);
    Click(&security, "m_btnNext");
    EXPECT_TRUE(TestDesktop().Messages().isEmpty()) << TestDesktop().Messages().join(u'|').toStdString();
    EXPECT_NE(VisiblePage<CPDFDestinationPathDlg>(), nullptr);
    EXPECT_EQ(Protect(engine, request), 101) << "its encryption refuses them";
}

// A library that lacks an entry is named with the entry. The user is told of
// each new reason once; the right library put in place serves the next
// engine object.
TEST_F(WithoutEngine, AnEngineLackingAnEntryIsNamedWithIt)
{
    TestDesktop().calls.clear();
    for (int i = 0; i < 2; ++i)
        CPDFEngine missing;
    const QString missingText = Unavailable();
    EXPECT_EQ(TestDesktop().Messages(), QStringList{missingText});

    PutBesideProgram(ENGINE_WITHOUT_SAVE);
    for (int i = 0; i < 2; ++i) {
        CPDFEngine engine;
        EXPECT_FALSE(engine.IsLoaded());
        const QString text = theApp.GetErrorText(engine.LastErrorCode());
        EXPECT_EQ(text, Unavailable());
        EXPECT_TRUE(text.contains(BesideProgram())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("DPLSaveToFile"))) << text.toStdString();
        EXPECT_EQ(TestDesktop().Messages(), (QStringList{missingText, text}));
    }

    PutBesideProgram(OUR_ENGINE);
    CPDFEngine engine;
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_EQ(TestDesktop().Messages().size(), 2);
}
