// Every step that needs the engine, in a program that cannot find the engine
// library: each says so, and the one-time notice comes once.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFDestinationPathDlg.h"
#include "CPDFEngine.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QDir>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class WithoutEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QLibrary(QStringLiteral("VarneloEngine")).load())
            GTEST_SKIP() << "the engine library is on the system's search path";
        input = SandboxPath(QStringLiteral("input.pdf"));
        MakePdf(input);
        folder = SandboxPath(QStringLiteral("out"));
        QDir().mkpath(folder);
    }

    static QString Unavailable() { return CPDFEngine::LoadFailureText(); }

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
    const QString failure = input + QStringLiteral("\r\n") + Unavailable();
    auto waitForWorker = [] { return WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }); };

    CMultipleFilesDlg list(nullptr);
    list.Create();
    TestDesktop().AnswerFiles({input});
    Find<QPushButton>(&list, QStringLiteral("m_btnAddFiles"))->click();
    ASSERT_TRUE(waitForWorker());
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
