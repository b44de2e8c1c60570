#include "ProtectFilesWorker.h"

#include "CFileListCtrl.h"
#include "CPDFEngine.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "FileAnalysis.h"
#include "PdfDate.h"
#include "ProtectionSteps.h"
#include "UiThread.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cerrno>

namespace {

const QString kOutputPrefix = QStringLiteral("VARNELO_");

// What the page says the outputs receive for information keys 1 to 6.
struct InformationChoice
{
    bool keepOwn[5] = {};
    QString typed[5];
    QString producer;
};

// A row of the list, and the page's information choice read when its file
// starts, so that a change made during the run applies from the next file on.
struct ListedFile
{
    QString path;
    QString password;
    InformationChoice information;
};

// Removes the decrypted work copy as soon as its file is done.
class WorkCopy final
{
public:
    WorkCopy() = default;
    ~WorkCopy()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    WorkCopy(const WorkCopy&) = delete;
    WorkCopy& operator=(const WorkCopy&) = delete;

    void Set(const QString& path) { m_path = path; }

private:
    QString m_path;
};

int StartRun(CPDFMultipleFileDesPathDlg* page)
{
    return RunOnUiThread([page] {
        CFileListCtrl* list = theApp.GetFileListCtrl();
        page->m_progress->show();
        page->m_progress->setValue(0);
        const int count = list ? list->GetItemCount() : 0;
        page->m_progress->setRange(0, count);
        page->m_staticCounter->setText(QStringLiteral("Please wait for the running process.."));
        page->m_btnStop->show();
        page->EnableInputs(false);
        return count;
    });
}

InformationChoice ReadInformationChoice(const CPDFMultipleFileDesPathDlg* page)
{
    const QCheckBox* boxes[] = {page->m_chkDefaultAuthor, page->m_chkDefaultTitle, page->m_chkDefaultSubject,
                                page->m_chkDefaultKeywords, page->m_chkDefaultCreator};
    const QLineEdit* edits[] = {page->m_editAuthor, page->m_editTitle, page->m_editSubject, page->m_editKeywords,
                                page->m_editCreator};
    InformationChoice choice;
    for (int field = 0; field < 5; ++field) {
        choice.keepOwn[field] = boxes[field]->isChecked();
        if (!choice.keepOwn[field])
            choice.typed[field] = edits[field]->text();
    }
    choice.producer = page->m_editProducer->text();
    return choice;
}

// A row of the list and the page's information choice. Being handed over
// after every earlier step, it also waits until the page has shown them, so
// a Stop or a change made while a file was shown is seen by the next file.
ListedFile ReadListedFile(const CPDFMultipleFileDesPathDlg* page, int row)
{
    return RunOnUiThread([page, row] {
        ListedFile listed;
        if (CFileListCtrl* list = theApp.GetFileListCtrl(); list && row < list->GetItemCount()) {
            listed.path = list->GetPath(row);
            listed.password = list->GetPassword(row);
        }
        listed.information = ReadInformationChoice(page);
        return listed;
    });
}

// Progress, current file and counter, in that order. The worker does not wait
// while the page repaints.
void ShowFileStart(CPDFMultipleFileDesPathDlg* page, int row, int count, const QString& path)
{
    PostToUiThread([page, row, count, path] {
        page->m_progress->setValue(row + 1);
        page->m_editCurrentFile->setText(path);
        page->m_staticCounter->setText(QStringLiteral("[%1/%2]").arg(row + 1).arg(count));
    });
}

void LogFailure(CPDFEngine& engine, const QString& path, int code)
{
    theApp.Log(FailureReport(engine, path, code));
}

// How one listed file ended.
struct FileOutcome
{
    bool written = false;
    // Set when the output folder refuses files: every later file would fail
    // the same way, so the run stops with this report.
    QString stopReport;
};

// Whether a failed save was refused by the output folder itself, for a
// reason that every later file would meet the same way: the folder gone or
// no longer a folder, no right to write in it, a read-only file system, no
// space or quota left. A failure of the file's own (its name too long, its
// input damaged, its names taken) leaves the folder open to the next file.
bool FolderRefusesFiles(CPDFEngine& engine, const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return true;
    switch (engine.LastSystemErrorCode()) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

void LogDetails(const FileInfoRecord& record)
{
    theApp.Log(QStringLiteral("Selected PDF File description:"));
    theApp.Log(QStringLiteral("PDF File Title: ") + record.m_strTitle);
    theApp.Log(QStringLiteral("PDF File Subject: ") + record.m_strSubject);
    theApp.Log(QStringLiteral("PDF File Author: ") + record.m_strAuthor);
    theApp.Log(QStringLiteral("PDF File Creator: ") + record.m_strCreator);
    theApp.Log(QStringLiteral("PDF File Producer: ") + record.m_strProducer);
    theApp.Log(QStringLiteral("PDF File Keywords: ") + record.m_strKeywords);
    if (!record.m_strCreationDate.isEmpty())
        theApp.Log(QStringLiteral("PDF File Creation Time: ") + FormatPdfDate(record.m_strCreationDate));
    if (!record.m_strModDate.isEmpty())
        theApp.Log(QStringLiteral("PDF File Modification Time: ") + FormatPdfDate(record.m_strModDate));
    theApp.Log(QStringLiteral("PDF File Version: ") + record.m_strPDFVersion);
    theApp.LogEmptyLine();
}

QString InformationValue(const FileInfoRecord& record, const InformationChoice& choice, int key)
{
    const QString own[] = {record.m_strAuthor, record.m_strTitle, record.m_strSubject, record.m_strKeywords,
                           record.m_strCreator};
    switch (key) {
    case 0: return record.m_strPDFVersion;
    case 6: return choice.producer;
    case 7: return record.m_strCreationDate;
    case 8: return record.m_strModDate;
    default: return choice.keepOwn[key - 1] ? own[key - 1] : choice.typed[key - 1];
    }
}

// The loaded document through information, permissions, encryption and save
// into folder, each failure and the output logged.
FileOutcome ProtectLoaded(CPDFEngine& engine, const QString& folder, const ListedFile& file,
                          const FileInfoRecord& record)
{
    int code = SetDocumentInformation(engine, [&](int key) { return InformationValue(record, file.information, key); });
    if (code == 0)
        code = EncryptWithAppSettings(engine, EncodeAppPermissions(engine));
    if (code != 0) {
        LogFailure(engine, file.path, code);
        return {};
    }
    // The engine writes the output whole or not at all.
    const SaveOutcome saved =
        SaveUnderFreeName(engine, folder, kOutputPrefix, CPDFMultipleFileDesPathDlg::GetFileNameFromPath(file.path));
    if (saved.code != 0) {
        const QString report = FailureReport(engine, FailedFileOfSave(saved, file.path), saved.code);
        theApp.Log(report);
        return {false, FolderRefusesFiles(engine, folder) ? report : QString()};
    }
    theApp.Log(QStringLiteral("Output PDF file path: \r\n") + saved.path);
    return {true, {}};
}

// Analyses, decrypts where needed and protects one listed file.
FileOutcome ProtectListedFile(CPDFMultipleFileDesPathDlg* page, CPDFEngine& engine, const ListedFile& file)
{
    const int analysisId = engine.AnalyseFile(file.path, file.password);
    if (analysisId == 0) {
        LogFailure(engine, file.path, EngineFailureCode(engine));
        return {};
    }
    FileInfoRecord record;
    ReadFileInfo(engine, analysisId, record);
    LogDetails(record);

    WorkCopy workCopy;
    QString loadPath = file.path;
    if (record.m_bEncrypted) {
        // A copy that cannot be made fails this file alone: a plain input
        // further down the list needs none.
        QString failure;
        loadPath = MakeWorkCopy(engine, file.path, file.password, &failure);
        workCopy.Set(loadPath);
        if (!failure.isEmpty()) {
            theApp.Log(failure);
            engine.DeleteAnalysis(analysisId);
            return {};
        }
    }
    engine.DeleteAnalysis(analysisId);

    if (!engine.LoadFromFile(loadPath, file.password)) {
        LogFailure(engine, file.path, EngineFailureCode(engine));
        return {};
    }
    theApp.Log(QStringLiteral("Output PDF file details:"));
    return ProtectLoaded(engine, page->m_strOutputFolder, file, record);
}

void EndRun(CPDFMultipleFileDesPathDlg* page, int count, int protectedCount)
{
    RunOnUiThread([page, count] {
        if (count > 0)
            page->m_progress->setValue(count);
        page->EnableInputs(true);
    });
    const QString completion = QStringLiteral("Pelbrook process completed. Output Folder path: \r\n") +
                               page->m_strOutputFolder +
                               QStringLiteral("\r\n%1 of %2 listed PDF files protected.").arg(protectedCount).arg(count);
    theApp.Log(completion);
    theApp.LogEmptyLine();
    RunOnUiThread([page] {
        page->m_btnStop->hide();
        page->m_progress->hide();
        page->m_staticStatus->clear();
        page->m_staticCounter->clear();
        page->m_editCurrentFile->setText(QStringLiteral("Pelbrook process completed"));
    });
    theApp.SetRunning(0);
    theApp.MessageBox(page, completion, kProductTitle, MB_ICONINFORMATION);
}

} // namespace

unsigned ProtectFilesThreadProc(CPDFMultipleFileDesPathDlg* page)
{
    // The page marked the run busy before starting this thread.
    const int count = StartRun(page);
    int protectedCount = 0;
    for (int row = 0; row < count; ++row) {
        const ListedFile file = ReadListedFile(page, row);
        if (!theApp.IsRunning() || page->StopRequested())
            break;
        ShowFileStart(page, row, count, file.path);
        CPDFEngine engine;
        theApp.Log(file.path + QStringLiteral(" is processing."));
        const FileOutcome outcome = ProtectListedFile(page, engine, file);
        protectedCount += outcome.written ? 1 : 0;
        if (!outcome.stopReport.isEmpty()) {
            theApp.MessageBox(page, outcome.stopReport, kProductTitle, MB_ICONINFORMATION);
            break;
        }
    }
    EndRun(page, count, protectedCount);
    return 1;
}
