// The one-file road walked with the pages' own buttons, from the main page to a
// protected file that tools we did not write open.
#include "CPDFDestinationPathDlg.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "EngineChecks.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a freshly built main page, already shown, plus two sandbox paths. One is a
// two-page PDF titled "Road Title" that the tests protect or encrypt further. The other is an
// output folder that Protect types into the output page.
class OneFileRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.Create();
        main.show();
        plain = SandboxPath(QStringLiteral("plain.pdf"));
        MakePdf(plain, 2, {{QStringLiteral("/Title"), QStringLiteral("Road Title")}});
        folder = SandboxPath(QStringLiteral("out"));
        // mkpath also creates any missing parent folders, and it returns without error when the
        // folder is already there.
        QDir().mkpath(folder);
    }

    // Main page to the details page; the prompt, if it comes, gets the password.
    CPDFFileInfoDlg* OpenFile(const QString& path, const QString& openPassword = QString())
    {
        // The prompt is modal, so its answer has to be queued before Next is clicked. Once the
        // prompt opens, nothing after the click runs until it closes. With no password, no answer
        // is queued.
        if (!openPassword.isEmpty()) {
            OnNextModalOf<CPDFFilePasswordDlg>([openPassword](CPDFFilePasswordDlg* prompt) {
                Type(prompt, "m_editPassword", openPassword);
                Click(prompt, "m_btnOK");
            });
        }
        Type(&main, "m_editFilePath", path);
        Click(&main, "m_btnNext");
        // This gives null when the details page is not the visible one, for example after a
        // refused file, so callers check the result before using it.
        return VisiblePage<CPDFFileInfoDlg>();
    }

    // Details, security settings and output pages; gives the written file, empty when the run failed.
    QString Protect(CPDFFileInfoDlg* details, const QString& owner, const QString& user, int level)
    {
        Click(details, "m_btnNext");
        CSecuritySettingsDlg* security = VisiblePage<CSecuritySettingsDlg>();
        if (!security)
            return {};
        Type(security, "m_editOwnerPassword", owner);
        Find<QCheckBox>(security, QStringLiteral("m_chkRequireUserPassword"))->click();
        Type(security, "m_editUserPassword", user);
        auto* levels = Find<QComboBox>(security, QStringLiteral("m_comboEncryptionLevel"));
        // Home selects the first level and each Down moves one entry further. Level 0 is the first
        // entry and level 2 the third; the tests expect those to give revisions 2 and 4.
        QTest::keyClick(levels, Qt::Key_Home);
        for (int i = 0; i < level; ++i)
            QTest::keyClick(levels, Qt::Key_Down);
        Click(security, "m_btnNext");
        CPDFDestinationPathDlg* output = VisiblePage<CPDFDestinationPathDlg>();
        if (!output)
            return {};
        Type(output, "m_editOutputFolder", folder);
        Click(output, "m_btnProtect");
        // This polls until the run has no worker and is no longer running. A timeout counts as
        // failure and yields an empty path.
        if (!WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }))
            return {};
        // Success is read only from this exact status text. Any other status, including an error,
        // makes Protect return an empty string.
        const bool completed =
            Find<QLabel>(output, QStringLiteral("m_staticStatus"))->text() == QStringLiteral("Pelbrook process completed.");
        return completed ? output->m_strOutputPath : QString();
    }

    CPelbrookProjDlg main;
    QString plain;
    QString folder;
};

} // namespace

// The password typed for the first file must not follow the user to the next.
TEST_F(OneFileRoad, APasswordFileThenBackThenAnOwnerOnlyFileIsProtected)
{
    const QString locked = SandboxPath(QStringLiteral("locked.pdf"));
    // The first file needs an open password and uses 256-bit keys. The second has only an owner
    // password and uses 128-bit keys, so it opens without a prompt.
    EncryptPdf(plain, locked, QStringLiteral("open-first"), QStringLiteral("owner-first"), 256);
    const QString ownerOnly = SandboxPath(QStringLiteral("owner-only.pdf"));
    EncryptPdf(plain, ownerOnly, QString(), QStringLiteral("owner-second"), 128);

    CPDFFileInfoDlg* first = OpenFile(locked, QStringLiteral("open-first"));
    ASSERT_NE(first, nullptr);
    Click(first, "m_btnBack");
    ASSERT_TRUE(main.isVisible());

    // This drops what the first file's round recorded, so the check after Protect sees only this
    // run's messages.
    TestDesktop().calls.clear();
    CPDFFileInfoDlg* second = OpenFile(ownerOnly);
    ASSERT_NE(second, nullptr);
    // A single record means the first file's entry was dropped when the user went back.
    ASSERT_EQ(theApp.m_vecFileInfo.size(), 1u);
    const FileInfoRecord record = theApp.m_vecFileInfo[0];
    EXPECT_TRUE(record.m_strPassword.isEmpty());
    // The engine works on a copy inside the application's temp folder, not on the input file
    // itself.
    ASSERT_TRUE(record.m_strWorkPath.startsWith(theApp.GetTempFolder())) << record.m_strWorkPath.toStdString();

    const QString output = Protect(second, QStringLiteral("new-owner"), QStringLiteral("new-open"), 2);
    ASSERT_FALSE(output.isEmpty()) << TestDesktop().Messages().join(u'|').toStdString();
    // Exactly one message is expected: the completion notice followed by the written path.
    EXPECT_EQ(TestDesktop().Messages(), QStringList{QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + output});
    const QString shown = ShowEncryption(output, QStringLiteral("new-owner"));
    // Level 2 was chosen in Protect, and it is reported as revision 4.
    EXPECT_EQ(ReportedRevision(shown), 4) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is owner password"))) << shown.toStdString();
    // The password of the file that was read in must not open the file that was written.
    EXPECT_NE(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=owner-second"), output}), 0);
    // The new open password lets the file be read, and its title and both pages survive.
    const QString info = PdfInfo(output, QStringLiteral("new-open"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Road Title")) << info.toStdString();
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("2")) << info.toStdString();
    EXPECT_TRUE(PdfInfoField(info, QStringLiteral("Encrypted")).startsWith(QStringLiteral("yes"))) << info.toStdString();
}

// At the levels that store passwords in PDFDocEncoding, a letter typed as a
// base and a combining accent reaches the file as the one composed letter.
TEST_F(OneFileRoad, ADecomposedPasswordProtectsAFileThatOpensWithTheComposedOne)
{
    // The accent in each password is typed as a separate combining mark after its base letter.
    const QString owner = QStringLiteral("Cafe\u0301-owner");
    const QString user = QStringLiteral("nai\u0308ve");
    const QByteArray composedUser = QByteArrayLiteral("na\xEFve"); // PDFDocEncoding of "naïve"
    // The composed password is kept as raw bytes in a file. With --password-mode=bytes, qpdf
    // passes those bytes to the file unchanged, without recoding them.
    const QString passwordFile = SandboxPath(QStringLiteral("password.bin"));
    QFile bytes(passwordFile);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    bytes.write(composedUser);
    bytes.close();
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        CPDFFileInfoDlg* details = OpenFile(plain);
        ASSERT_NE(details, nullptr);
        const QString output = Protect(details, owner, user, level);
        ASSERT_FALSE(output.isEmpty()) << TestDesktop().Messages().join(u'|').toStdString();

        QString shown;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password-mode=bytes"),
                                                   QStringLiteral("--password-file=") + passwordFile, output},
                          &shown),
                  0)
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is user password"))) << shown.toStdString();
        shown = ShowEncryption(output, QStringLiteral("Caf\u00e9-owner"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is owner password"))) << shown.toStdString();
        // Level 0 should write revision 2 and level 2 should write revision 4, the same mapping
        // Protect relies on.
        EXPECT_EQ(ReportedRevision(shown), level == 0 ? 2 : 4);
        QString text;
        // mutool takes the composed password on its command line and renders page 1 as text.
        EXPECT_EQ(RunTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-p"), QStringLiteral("na\u00efve"),
                                                     QStringLiteral("-F"), QStringLiteral("txt"), output, QStringLiteral("1")},
                          &text),
                  0)
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << text.toStdString();

        // Back to the main page for the next level.
        VisiblePage<CPDFDestinationPathDlg>()->OnBnClickedBack();
        VisiblePage<CSecuritySettingsDlg>()->OnBnClickedBack();
        VisiblePage<CPDFFileInfoDlg>()->OnBnClickedBack();
        ASSERT_TRUE(main.isVisible());
        // This clears the recorded messages, so a failure at the next level prints only that
        // level's messages.
        TestDesktop().calls.clear();
    }
}
