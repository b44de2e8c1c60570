// The analysis of one input, its work copy, the PDF date display form and the file details page.
#include "CPDFEngine.h"
#include "CPDFFileInfoDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "FileAnalysis.h"
#include "PdfDate.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Asks the qpdf tool to describe the file's encryption and counts the file as decrypted only when
// that output contains "File is not encrypted"; any other output counts as still encrypted.
bool IsDecryptedCopy(const QString& path)
{
    QString output;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), path}, &output);
    return output.contains(QStringLiteral("File is not encrypted"));
}

// Builds a three-page PDF whose only info entry is /Author "Ann", which the tests later read back,
// then writes an encrypted copy with the given user password. Both sandbox names are fixed, so
// each call overwrites the files of the previous one.
QString EncryptedPdf(const QString& user)
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString encrypted = SandboxPath(QStringLiteral("encrypted.pdf"));
    MakePdf(plain, 3, {{QStringLiteral("/Author"), QStringLiteral("Ann")}});
    EncryptPdf(plain, encrypted, user, QStringLiteral("owner"), 256);
    return encrypted;
}

// Counts every regular file, hidden ones included, in the application's temp folder, so the tests
// can check how many work copies an analysis left there.
QStringList TempFolderEntries()
{
    return QDir(theApp.GetTempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Keeps the order the engine needs: build the record while the analysis id is still alive, then
// delete the analysis. A zero id is only a non-fatal expectation, so a failed analysis still goes
// on to BuildFileInfoRecord with id 0 and reports the engine's error code.
FileInfoRecord Analyse(const QString& path, const QString& password)
{
    CPDFEngine engine;
    const int id = engine.AnalyseFile(path, password);
    EXPECT_NE(id, 0) << engine.LastErrorCode();
    FileInfoRecord record = BuildFileInfoRecord(engine, id, path, password);
    engine.DeleteAnalysis(id);
    return record;
}

} // namespace

TEST(PdfDate, DisplayForm)
{
    // FormatPdfDate removes "D:", then cuts the rest by fixed positions into year, month, day,
    // hour, minute and second, drops what follows, and always writes the separators. For
    // "D:201501" the year is 2015, the month 01 and the rest empty, giving "2015-01- ::". The last
    // case shows the cut counts from the string's start: "x20150120103000" yields year "x201",
    // month "50" and day "12".
    const std::pair<const char*, const char*> cases[] = {
        {"D:20150120103000+05'30'", "2015-01-20 10:30:00"},
        {"20150120103000Z", "2015-01-20 10:30:00"},
        {"D:20150120103000", "2015-01-20 10:30:00"},
        {"D:2015", "2015-- ::"},
        {"D:201501", "2015-01- ::"},
        {"D:2015012010", "2015-01-20 10::"},
        {"", "-- ::"},
        {"xD:20150120103000", "x201-50-12 01:03:00"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FormatPdfDate(QString::fromLatin1(input)), QString::fromLatin1(expected)) << input;
}

TEST(FileAnalysis, APlainInputKeepsTheEnginesTextsAndNeedsNoWorkCopy)
{
    const QString path = SandboxPath(QStringLiteral("plain.pdf"));
    MakePdf(path, 3,
            {{QStringLiteral("/Title"), QStringLiteral("T")}, {QStringLiteral("/Author"), QStringLiteral("Ann")},
             {QStringLiteral("/Subject"), QStringLiteral("S")}, {QStringLiteral("/Keywords"), QStringLiteral("k1 k2")},
             {QStringLiteral("/Creator"), QStringLiteral("C")}, {QStringLiteral("/Producer"), QStringLiteral("P")},
             {QStringLiteral("/CreationDate"), QStringLiteral("D:20150120103000+05'30'")},
             {QStringLiteral("/ModDate"), QStringLiteral("D:20160203040506Z")}});
    // The input is not encrypted, yet the given password is still carried into the record
    // unchanged.
    const FileInfoRecord record = Analyse(path, QStringLiteral("given"));
    EXPECT_EQ(record.m_strFileName, path);
    // The size is kept as the decimal text of the byte count.
    EXPECT_EQ(record.m_strFileSize, QString::number(QFileInfo(path).size()));
    EXPECT_EQ(record.m_strTitle, QStringLiteral("T"));
    EXPECT_EQ(record.m_strAuthor, QStringLiteral("Ann"));
    EXPECT_EQ(record.m_strSubject, QStringLiteral("S"));
    EXPECT_EQ(record.m_strKeywords, QStringLiteral("k1 k2"));
    EXPECT_EQ(record.m_strCreator, QStringLiteral("C"));
    EXPECT_EQ(record.m_strProducer, QStringLiteral("P"));
    EXPECT_EQ(record.m_strPageCount, QStringLiteral("3"));
    // The record keeps dates in raw PDF form; they are turned into the display form only on the
    // details page.
    EXPECT_EQ(record.m_strCreationDate, QStringLiteral("D:20150120103000+05'30'"));
    EXPECT_EQ(record.m_strModDate, QStringLiteral("D:20160203040506Z"));
    EXPECT_EQ(record.m_strPassword, QStringLiteral("given"));
    EXPECT_EQ(record.m_bEncrypted, 0);
    // An unencrypted input needs no work copy, so the work path stays empty and nothing is written
    // to the temp folder.
    EXPECT_TRUE(record.m_strWorkPath.isEmpty());
    EXPECT_TRUE(TempFolderEntries().isEmpty());
}

TEST(FileAnalysis, EachWorkCopyGetsANewNameInThePrivateFolder)
{
    const QString input = EncryptedPdf(QStringLiteral("pw"));
    QSet<QString> names;
    // Work copies are named "Tmp", then one to four uppercase hex digits, then ".pdf".
    const QRegularExpression pattern(QStringLiteral("^Tmp[0-9A-F]{1,4}\\.pdf$"));
    for (int i = 0; i < 5; ++i) {
        const FileInfoRecord record = Analyse(input, QStringLiteral("pw"));
        EXPECT_EQ(record.m_bEncrypted, 1);
        EXPECT_EQ(record.m_strAuthor, QStringLiteral("Ann"));
        const QFileInfo copy(record.m_strWorkPath);
        // GetTempFolder returns the folder with a trailing slash, so the slash is added before
        // comparing.
        EXPECT_EQ(copy.absolutePath() + QLatin1Char('/'), theApp.GetTempFolder());
        EXPECT_TRUE(pattern.match(copy.fileName()).hasMatch()) << copy.fileName().toStdString();
        EXPECT_TRUE(IsDecryptedCopy(copy.filePath()));
        names.insert(copy.fileName());
    }
    // Five distinct names show that no name is reused. Five files left in the folder show that
    // DeleteAnalysis does not remove work copies.
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(TempFolderEntries().size(), 5);
}

TEST(FileAnalysis, AFailedDecryptionLeavesNoFileAndPointsAtTheInput)
{
    const QString input = EncryptedPdf(QStringLiteral("pw"));
    CPDFEngine engine;
    const int id = engine.AnalyseFile(input, QStringLiteral("pw"));
    // A fatal assert, because with a zero id the rest of the test would prove nothing.
    ASSERT_NE(id, 0);
    // The analysis itself used the right password; only the record is built with a wrong one, so
    // only the decryption into a work copy fails.
    const FileInfoRecord record = BuildFileInfoRecord(engine, id, input, QStringLiteral("wrong"));
    engine.DeleteAnalysis(id);
    EXPECT_EQ(record.m_bEncrypted, 1);
    // On failure the work path falls back to the input itself and the folder stays empty, so no
    // partial copy is left.
    EXPECT_EQ(record.m_strWorkPath, input);
    EXPECT_TRUE(TempFolderEntries().isEmpty()) << TempFolderEntries().join(u' ').toStdString();
}

// Only the file name's ending is ours to choose: a ".tmp" in a folder name
// must not send the encrypted input on undecrypted.
TEST(FileAnalysis, ATemporaryPathContainingDotTmpStillGetsItsWorkCopy)
{
    const QString odd = SandboxPath(QStringLiteral("odd.tmp"));
    ASSERT_TRUE(QDir().mkpath(odd));
    // The temp folder is redirected under a directory whose name ends in ".tmp". The assert below
    // confirms that GetTempFolder follows TMPDIR, since otherwise this test would prove nothing.
    qputenv("TMPDIR", QFile::encodeName(odd));
    ASSERT_TRUE(theApp.GetTempFolder().startsWith(odd));
    const QString input = EncryptedPdf(QStringLiteral("pw"));
    const FileInfoRecord record = Analyse(input, QStringLiteral("pw"));
    EXPECT_EQ(record.m_bEncrypted, 1);
    EXPECT_NE(record.m_strWorkPath, input);
    EXPECT_TRUE(record.m_strWorkPath.startsWith(odd + QStringLiteral("/"))) << record.m_strWorkPath.toStdString();
    EXPECT_TRUE(IsDecryptedCopy(record.m_strWorkPath));
}

namespace {

// Open creates the main dialog first and snapshots the log only afterwards, so its start-up output
// is left out of NewLog. The records go into theApp before the page is created, which is when the
// page reads them.
class DetailsPage : public ::testing::Test
{
protected:
    void Open(const std::vector<FileInfoRecord>& records)
    {
        main = std::make_unique<CPelbrookProjDlg>();
        main->Create();
        logAtStart = LogText();
        theApp.m_vecFileInfo = records;
        // The page is given the main dialog as its parent. The page is also held by owned, which
        // is declared after main and is therefore destroyed before it.
        page = new CPDFFileInfoDlg(main.get());
        owned.reset(page);
        page->Create();
        page->show();
    }

    QString Field(const char* name) const { return Find<QLineEdit>(page, QString::fromLatin1(name))->text(); }
    // Assumes the log only grows by appending, so everything after the snapshot is new.
    QString NewLog() const { return LogText().mid(logAtStart.size()); }

    std::unique_ptr<CPelbrookProjDlg> main;
    std::unique_ptr<CPDFFileInfoDlg> owned;
    CPDFFileInfoDlg* page = nullptr;
    QString logAtStart;
};

// Fills every text field. The leading zero in the size shows the page displays the size text as
// given. The password is set only to check that it never reaches the log.
FileInfoRecord FullRecord()
{
    FileInfoRecord r;
    r.m_strFileName = QStringLiteral("/in/a.pdf");
    r.m_strFileSize = QStringLiteral("012345");
    r.m_strAuthor = QStringLiteral("Ann");
    r.m_strTitle = QStringLiteral("Title");
    r.m_strSubject = QStringLiteral("Subject");
    r.m_strKeywords = QStringLiteral("k1, k2");
    r.m_strCreator = QStringLiteral("Creator");
    r.m_strProducer = QStringLiteral("Producer");
    r.m_strPDFVersion = QStringLiteral("1.7");
    r.m_strPageCount = QStringLiteral("12");
    r.m_strCreationDate = QStringLiteral("D:20150120103000+05'30'");
    r.m_strModDate = QStringLiteral("D:20160203040506Z");
    r.m_strPassword = QStringLiteral("secret");
    return r;
}

} // namespace

TEST_F(DetailsPage, ShowsAndLogsTheRecord)
{
    Open({FullRecord()});
    EXPECT_EQ(Field("m_editFileName"), QStringLiteral("/in/a.pdf"));
    EXPECT_EQ(Field("m_editTitle"), QStringLiteral("Title"));
    EXPECT_EQ(Field("m_editSubject"), QStringLiteral("Subject"));
    EXPECT_EQ(Field("m_editAuthor"), QStringLiteral("Ann"));
    EXPECT_EQ(Field("m_editCreator"), QStringLiteral("Creator"));
    EXPECT_EQ(Field("m_editProducer"), QStringLiteral("Producer"));
    EXPECT_EQ(Field("m_editKeywords"), QStringLiteral("k1, k2"));
    EXPECT_EQ(Field("m_editCreated"), QStringLiteral("2015-01-20 10:30:00"));
    EXPECT_EQ(Field("m_editModified"), QStringLiteral("2016-02-03 04:05:06"));
    EXPECT_EQ(Field("m_editPDFVersion"), QStringLiteral("1.7"));
    EXPECT_EQ(Field("m_editFileSize"), QStringLiteral("012345"));
    EXPECT_EQ(Field("m_editPageCount"), QStringLiteral("12"));
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    // The log writes one CRLF-terminated line per field in a fixed order, with dates in display
    // form and no password line.
    EXPECT_EQ(NewLog(), QStringLiteral("Selected PDF File description:\r\n"
                                       "PDF File name: /in/a.pdf\r\n"
                                       "PDF File Title: Title\r\n"
                                       "PDF File Subject: Subject\r\n"
                                       "PDF File Author: Ann\r\n"
                                       "PDF File Creator: Creator\r\n"
                                       "PDF File Producer: Producer\r\n"
                                       "PDF File Keywords: k1, k2\r\n"
                                       "PDF File Creation Time: 2015-01-20 10:30:00\r\n"
                                       "PDF File Modification Time: 2016-02-03 04:05:06\r\n"
                                       "PDF File Version: 1.7\r\n"
                                       "PDF File Size: 012345\r\n"
                                       "Total number of pages: 12\r\n"));
    EXPECT_FALSE(NewLog().contains(QStringLiteral("secret")));
}

TEST_F(DetailsPage, AnEmptyDateIsNeitherShownNorLogged)
{
    FileInfoRecord record = FullRecord();
    record.m_strCreationDate.clear();
    Open({record});
    EXPECT_TRUE(Field("m_editCreated").isEmpty());
    EXPECT_EQ(Field("m_editModified"), QStringLiteral("2016-02-03 04:05:06"));
    EXPECT_FALSE(NewLog().contains(QStringLiteral("Creation Time")));
    // The empty creation date drops its whole line, so the keywords line runs straight into the
    // modification line.
    EXPECT_TRUE(NewLog().contains(QStringLiteral("PDF File Keywords: k1, k2\r\nPDF File Modification Time: ")));
}

// Thirteen lines minus the two date lines, which are left out when empty, give eleven bare entries
// after the heading.
TEST_F(DetailsPage, AnEmptyRecordGivesElevenBareEntries)
{
    Open({FileInfoRecord{}});
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_EQ(NewLog(), QStringLiteral("Selected PDF File description:\r\nPDF File name: \r\nPDF File Title: \r\n"
                                       "PDF File Subject: \r\nPDF File Author: \r\nPDF File Creator: \r\n"
                                       "PDF File Producer: \r\nPDF File Keywords: \r\nPDF File Version: \r\n"
                                       "PDF File Size: \r\nTotal number of pages: \r\n"));
}

TEST_F(DetailsPage, NoRecordLeavesTheFieldsEmptyAndTheLogUntouched)
{
    // With no record at all, not even the heading is written.
    Open({});
    EXPECT_TRUE(Field("m_editFileName").isEmpty());
    EXPECT_TRUE(NewLog().isEmpty());
}

TEST_F(DetailsPage, NextClosesTheBlockAndOpensTheSecuritySettings)
{
    Open({FullRecord()});
    const QString before = LogText();
    Find<QPushButton>(page, QStringLiteral("m_btnNext"))->click();
    // Next adds only a lone CRLF, which closes the description block in the log.
    EXPECT_EQ(LogText().mid(before.size()), QStringLiteral("\r\n"));
    EXPECT_FALSE(page->isVisible());
    CSecuritySettingsDlg* settings = page->findChild<CSecuritySettingsDlg*>();
    // The settings dialog may be a child of the page or a top-level window, so both are searched.
    // Among top-levels, the last match wins.
    if (!settings)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<CSecuritySettingsDlg*>(widget))
                settings = candidate;
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->ParentPage(), page);
    // Moving on leaves the single record in place for the next page.
    EXPECT_EQ(theApp.m_vecFileInfo.size(), 1u);
}

TEST_F(DetailsPage, BackShowsTheMainPageAgain)
{
    Open({FullRecord()});
    // The main page is hidden first, so its visibility after the click shows that Back showed it.
    main->hide();
    Find<QPushButton>(page, QStringLiteral("m_btnBack"))->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(main->isVisible());
}
