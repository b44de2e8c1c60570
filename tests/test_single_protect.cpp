// The one-file road's output page and its worker, and the whole road from the
// main page to a protected file checked with qpdf and poppler.
#include "CPDFDestinationPathDlg.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kCompleted = QStringLiteral("Pelbrook process completed.");
const QString kClickProtect = QStringLiteral("Click Protect PDF button to continue the process.");

template <typename T>
T* VisiblePage()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<T*>(widget); page && page->isVisible())
            return page;
    return nullptr;
}

QString EditText(QWidget* page, const char* name)
{
    return Find<QLineEdit>(page, QLatin1String(name))->text();
}

void SetEdit(QWidget* page, const char* name, const QString& text)
{
    Find<QLineEdit>(page, QLatin1String(name))->setText(text);
}

QString Status(QWidget* page)
{
    return Find<QLabel>(page, QStringLiteral("m_staticStatus"))->text();
}

// Presses Protect and lets the run, with its closing box, end.
void ProtectAndWait(CPDFDestinationPathDlg* page)
{
    page->OnBnClickedProtect();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }));
}

QString MakeFolder(const QString& name)
{
    const QString path = SandboxPath(name);
    QDir().mkpath(path);
    return path;
}

// Key: value lines of pdfinfo; empty when it refuses the file.
std::map<QString, QString> PdfInfo(const QString& path, const QString& userPassword)
{
    QStringList args{QStringLiteral("-rawdates")};
    if (!userPassword.isNull())
        args << QStringLiteral("-upw") << userPassword;
    QString output;
    if (RunTool(QStringLiteral("pdfinfo"), args << path, &output) != 0)
        return {};
    std::map<QString, QString> fields;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

QString ShowEncryption(const QString& path, const QString& password)
{
    QString output;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + password, path},
            &output);
    return output;
}

bool QpdfOpens(const QString& path, const QString& password)
{
    return RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + password, path})
        == 0;
}

FileInfoRecord RecordOf(const QString& input)
{
    FileInfoRecord record;
    record.m_strFileName = input;
    record.m_strAuthor = QStringLiteral("Input Author");
    record.m_strTitle = QStringLiteral("Input Title");
    record.m_strSubject = QStringLiteral("Input Subject");
    record.m_strKeywords = QStringLiteral("input, keywords");
    record.m_strCreator = QStringLiteral("Input Creator");
    record.m_strProducer = QStringLiteral("Input Producer");
    record.m_strPDFVersion = QStringLiteral("1.4");
    record.m_strCreationDate = QStringLiteral("D:20200102030405Z");
    record.m_strModDate = QStringLiteral("D:20210203040506Z");
    return record;
}

// The output page opened on its own over a record, with settings in theApp.
class OutputPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(theApp.CreateLog());
        input = SandboxPath(QStringLiteral("input.pdf"));
        MakePdf(input, 2);
        theApp.m_vecFileInfo = {RecordOf(input)};
        theApp.m_strOwnerPassword = QStringLiteral("owner");
        theApp.m_nEncryptionLevel = 4;
        folder = MakeFolder(QStringLiteral("out"));
    }

    CPDFDestinationPathDlg& Page()
    {
        if (!page) {
            page = std::make_unique<CPDFDestinationPathDlg>(nullptr);
            page->Create();
            page->show();
        }
        return *page;
    }

    QString input;
    QString folder;
    std::unique_ptr<CPDFDestinationPathDlg> page;
};

} // namespace

TEST_F(OutputPage, StartsFromTheRecordWithTheFixedProducer)
{
    struct Case { int encrypted; const char* workPath; QString source; };
    const Case cases[] = {{0, "", input}, {1, "/tmp/work.pdf", QStringLiteral("/tmp/work.pdf")}};
    for (const Case& c : cases) {
        FileInfoRecord record = RecordOf(input);
        record.m_bEncrypted = c.encrypted;
        record.m_strWorkPath = QLatin1String(c.workPath);
        record.m_strPassword = QStringLiteral("open");
        theApp.m_vecFileInfo = {record};
        CPDFDestinationPathDlg out(nullptr);
        out.Create();
        EXPECT_EQ(out.m_strSourcePath, c.source);
        EXPECT_EQ(out.m_strPassword, QStringLiteral("open"));
        EXPECT_EQ(out.m_bEncrypted, c.encrypted);
        EXPECT_EQ(out.m_strPDFVersion, QStringLiteral("1.4"));
        EXPECT_EQ(out.m_strCreationDate, QStringLiteral("D:20200102030405Z"));
        EXPECT_EQ(out.m_strModDate, QStringLiteral("D:20210203040506Z"));
        EXPECT_EQ(EditText(&out, "m_editAuthor"), QStringLiteral("Input Author"));
        EXPECT_EQ(EditText(&out, "m_editTitle"), QStringLiteral("Input Title"));
        EXPECT_EQ(EditText(&out, "m_editSubject"), QStringLiteral("Input Subject"));
        EXPECT_EQ(EditText(&out, "m_editKeywords"), QStringLiteral("input, keywords"));
        EXPECT_EQ(EditText(&out, "m_editCreator"), QStringLiteral("Input Creator"));
        EXPECT_EQ(EditText(&out, "m_editProducer"), kProducerText);
        EXPECT_TRUE(Find<QLineEdit>(&out, QStringLiteral("m_editProducer"))->isReadOnly());
        EXPECT_EQ(EditText(&out, "m_editOutputFolder"), QString());
        EXPECT_EQ(EditText(&out, "m_editOutputFileName"), QStringLiteral("Resultant.pdf"));
        EXPECT_EQ(Status(&out), kClickProtect);
        EXPECT_TRUE(Find<QProgressBar>(&out, QStringLiteral("m_progress"))->isHidden());
    }
    EXPECT_TRUE(kProducerText.contains(QStringLiteral("Varnelo")));
    EXPECT_TRUE(kProducerText.contains(QStringLiteral(".example")));
}

TEST_F(OutputPage, ProtectRefusesAMissingFolderOrNameAndChangesNothing)
{
    struct Case { QString folder; const char* name; const char* message; };
    const Case cases[] = {
        {QString(), "Resultant.pdf", "Please select valid folder path to save output PDF file."},
        {folder + QStringLiteral("/missing"), "Resultant.pdf", "Please select valid folder path to save output PDF file."},
        {folder, "", "Please enter PDF file name."},
    };
    const QString logBefore = LogText();
    for (const Case& c : cases) {
        TestDesktop().calls.clear();
        SetEdit(&Page(), "m_editOutputFolder", c.folder);
        SetEdit(&Page(), "m_editOutputFileName", QString::fromUtf8(c.name));
        Page().OnBnClickedProtect();
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << c.message;
        EXPECT_EQ(TestDesktop().calls[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(Status(&Page()), kClickProtect);
        EXPECT_FALSE(theApp.IsRunning());
        EXPECT_FALSE(theApp.HasWorker());
    }
    EXPECT_EQ(LogText(), logBefore);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(OutputPage, OutputPathAddsTheExtensionAndNeverOverwrites)
{
    struct Case
    {
        const char* name;
        bool trailingSlash;
        QStringList existing; // files, or folders when ending in "/"
        const char* expected;
    };
    const Case cases[] = {
        {"Resultant", false, {}, "Resultant.pdf"},
        {"report.PDF", false, {}, "report.PDF.pdf"},
        {"a.pdf.txt", true, {}, "a.pdf.txt"},
        {"Resultant.pdf", false, {"Resultant.pdf"}, "0Resultant.pdf"},
        {"Resultant.pdf", false, {"Resultant.pdf", "0Resultant.pdf/"}, "1Resultant.pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString dir = MakeFolder(QStringLiteral("case%1").arg(++n));
        for (const QString& existing : c.existing) {
            if (existing.endsWith(QLatin1Char('/')))
                QDir(dir).mkdir(existing);
            else
                MakePdf(dir + QLatin1Char('/') + existing);
        }
        SetEdit(&Page(), "m_editOutputFolder", c.trailingSlash ? dir + QLatin1Char('/') : dir);
        SetEdit(&Page(), "m_editOutputFileName", QString::fromUtf8(c.name));
        const QString logBefore = LogText();
        ProtectAndWait(&Page());
        const QString expected = dir + QLatin1Char('/') + QString::fromUtf8(c.expected);
        EXPECT_EQ(Page().m_strOutputPath, expected);
        EXPECT_TRUE(LogText().mid(logBefore.size()).startsWith(
            QStringLiteral("Output PDF File path: \r\n") + expected + QStringLiteral("\r\n\r\nOutput PDF file details:\r\n")));
        EXPECT_TRUE(QFileInfo(expected).isFile()) << c.expected;
    }
}

TEST_F(OutputPage, SuccessfulRunLogsEveryStepAndTypedInformationReachesTheFile)
{
    SetEdit(&Page(), "m_editOutputFolder", folder);
    SetEdit(&Page(), "m_editTitle", QStringLiteral("Typed Title \u00e9"));
    SetEdit(&Page(), "m_editAuthor", QString());
    SetEdit(&Page(), "m_editKeywords", QStringLiteral("typed, words"));
    const QString logBefore = LogText();
    ProtectAndWait(&Page());

    const QString output = folder + QStringLiteral("/Resultant.pdf");
    EXPECT_EQ(LogText().mid(logBefore.size()),
              QStringLiteral("Output PDF File path: \r\n") + output + "\r\n\r\n"
                  + "Output PDF file details:\r\nPDF file version:1.4\r\nPDF file Author:\r\n"
                  + "PDF file Title:Typed Title \u00e9\r\nPDF file Subject:Input Subject\r\n"
                  + "PDF file Keywords:typed, words\r\nPDF file Creator:Input Creator\r\n"
                  + "PDF file Producer:" + kProducerText + "\r\n"
                  + "PDF file Creation Date:D:20200102030405Z\r\nPDF file Modification Date:D:20210203040506Z\r\n"
                  + "\r\nPelbrook process completed. Output PDF file path: \r\n" + output + "\r\n");
    ASSERT_EQ(TestDesktop().calls.size(), 1u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + output);
    EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
    EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(Status(&Page()), kCompleted);

    auto info = PdfInfo(output, QString());
    EXPECT_EQ(info[QStringLiteral("Title")], QStringLiteral("Typed Title \u00e9"));
    EXPECT_TRUE(info[QStringLiteral("Author")].isEmpty());
    EXPECT_EQ(info[QStringLiteral("Subject")], QStringLiteral("Input Subject"));
    EXPECT_EQ(info[QStringLiteral("Keywords")], QStringLiteral("typed, words"));
    EXPECT_EQ(info[QStringLiteral("Creator")], QStringLiteral("Input Creator"));
    EXPECT_EQ(info[QStringLiteral("Producer")], kProducerText);
    EXPECT_EQ(info[QStringLiteral("CreationDate")], QStringLiteral("D:20200102030405Z"));
    EXPECT_EQ(info[QStringLiteral("ModDate")], QStringLiteral("D:20210203040506Z"));
    EXPECT_EQ(info[QStringLiteral("Pages")], QStringLiteral("2"));
}

TEST_F(OutputPage, PageIsBusyFromProtectUntilTheCompletionBoxIsClosed)
{
    SetEdit(&Page(), "m_editOutputFolder", folder);
    // The worker's boxes wait for this thread, which runs no events until WaitFor.
    Page().OnBnClickedProtect();
    EXPECT_EQ(theApp.IsRunning(), 1) << "busy before the worker has run";
    EXPECT_EQ(Status(&Page()), QStringLiteral("Please wait for the running process.."));
    Page().OnBnClickedProtect();
    QStringList refusals;
    bool editsDisabled = false;
    bool progressShown = false;
    TestDesktop().AnswerWith([&](const DesktopCall&, bool&) {
        editsDisabled = !Find<QLineEdit>(&Page(), QStringLiteral("m_editTitle"))->isEnabled()
            && !Find<QLineEdit>(&Page(), QStringLiteral("m_editOutputFileName"))->isEnabled();
        progressShown = Find<QProgressBar>(&Page(), QStringLiteral("m_progress"))->isVisible();
        const size_t before = TestDesktop().calls.size();
        Page().OnBnClickedProtect();
        Page().OnBnClickedBack();
        Page().OnBnClickedClose();
        for (size_t i = before; i < TestDesktop().calls.size(); ++i)
            refusals << TestDesktop().calls[i].text;
        return IDOK;
    });

    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }));

    EXPECT_EQ(TestDesktop().Messages().front(), kWaitForRunning) << "the second press is refused";
    EXPECT_EQ(refusals, QStringList(3, kWaitForRunning));
    EXPECT_TRUE(editsDisabled);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(Page().isVisible());
    EXPECT_TRUE(Find<QLineEdit>(&Page(), QStringLiteral("m_editTitle"))->isEnabled());
    EXPECT_TRUE(Find<QProgressBar>(&Page(), QStringLiteral("m_progress"))->isHidden());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Resultant.pdf")});
}

TEST_F(OutputPage, FailedLoadOrSaveIsReportedAndLeavesNoFile)
{
    const QString damaged = SandboxPath(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    const QString notAFolder = SandboxPath(QStringLiteral("plain-file"));
    MakePdf(notAFolder);
    struct Case { QString source; QString folder; QString failedPath; };
    const Case cases[] = {
        {damaged, folder, damaged},
        {input, notAFolder, notAFolder + QStringLiteral("/Resultant.pdf")},
    };
    for (const Case& c : cases) {
        TestDesktop().calls.clear();
        theApp.m_vecFileInfo = {RecordOf(c.source)};
        CPDFDestinationPathDlg out(nullptr);
        out.Create();
        out.show();
        SetEdit(&out, "m_editOutputFolder", c.folder);
        const QString logBefore = LogText();
        ProtectAndWait(&out);

        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        const QString shown = TestDesktop().calls[0].text;
        EXPECT_TRUE(shown.startsWith(c.failedPath + QStringLiteral("\r\n"))) << shown.toStdString();
        EXPECT_GT(shown.size(), c.failedPath.size() + 2) << "the engine's reason follows the path";
        EXPECT_FALSE(shown.contains(QStringLiteral("completed")));
        const QString logged = LogText().mid(logBefore.size());
        EXPECT_TRUE(logged.endsWith(shown + QStringLiteral("\r\n"))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("completed")));
        EXPECT_EQ(Status(&out), kClickProtect);
        EXPECT_TRUE(Find<QLineEdit>(&out, QStringLiteral("m_editTitle"))->isEnabled());
        EXPECT_FALSE(QFileInfo::exists(out.m_strOutputPath));
    }
    EXPECT_TRUE(QDir(folder).isEmpty());
}
