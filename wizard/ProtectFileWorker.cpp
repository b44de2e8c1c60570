/*
 * Protects the one-file page's input on a worker thread. It loads the input with the page's
 * password, writes the document information, encrypts with the application's settings and saves
 * under a free name in the output folder. Each step runs only when the one before it succeeded,
 * and the first failure is logged and shown with the file concerned. Page widgets are touched only
 * through RunOnUiThread, while the page's string members are read directly. The run is marked busy
 * from start to end, with the page's edits disabled meanwhile.
 */
#include "ProtectFileWorker.h"

#include "CPDFDestinationPathDlg.h"
#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "ProtectionSteps.h"
#include "UiThread.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// Keys 0, 7 and 8 keep the page's stored version and dates. Keys 1 to 6 read edits[key - 1] on the
// user-interface thread, so key 1 is the author edit and key 6 the producer edit.
QString InformationValue(CPDFDestinationPathDlg* page, int key, QLineEdit* const edits[6])
{
    switch (key) {
    case 0:
        return page->m_strPDFVersion;
    case 7:
        return page->m_strCreationDate;
    case 8:
        return page->m_strModDate;
    default:
        return RunOnUiThread([edit = edits[key - 1]] { return edit->text(); });
    }
}

// The user sees which file failed and why; the log keeps the same.
void ReportFailure(CPDFDestinationPathDlg* page, CPDFEngine& engine, const QString& path, int code)
{
    const QString text = FailureReport(engine, path, code);
    theApp.Log(text);
    theApp.MessageBox(page, text, kProductTitle, MB_ICONINFORMATION | MB_OK);
}

} // namespace

unsigned ProtectFileThreadProc(CPDFDestinationPathDlg* page)
{
    CPDFEngine engine;
    theApp.SetRunning(1);
    RunOnUiThread([page] {
        page->EnableEdits(false);
        page->m_progress->show();
        page->m_progress->setRange(0, 0);
    });

    QString written;
    const QString output = page->m_strOutputPath;
    theApp.Log(QStringLiteral("Output PDF file details:"));
    QLineEdit* const edits[6] = {page->m_editAuthor,   page->m_editTitle,   page->m_editSubject,
                                 page->m_editKeywords, page->m_editCreator, page->m_editProducer};
    if (!engine.LoadFromFile(page->m_strSourcePath, page->m_strPassword)) {
        ReportFailure(page, engine, page->m_strFileName, EngineFailureCode(engine));
    } else if (const int code =
                   SetDocumentInformation(engine, [&](int key) { return InformationValue(page, key, edits); })) {
        ReportFailure(page, engine, page->m_strFileName, code);
    } else {
        const int permissions = EncodeAppPermissions(engine);
        theApp.LogEmptyLine();
        if (const int code = EncryptWithAppSettings(engine, permissions)) {
            // An encryption failure names the output path; the other failures name the input file.
            ReportFailure(page, engine, output, code);
        } else if (const SaveOutcome saved =
                       SaveUnderFreeName(engine, page->m_strOutputFolder, QString(), page->m_strOutputName);
                   saved.code != 0) {
            // The engine writes the output whole or not at all.
            ReportFailure(page, engine, FailedFileOfSave(saved, page->m_strFileName), saved.code);
        } else {
            // written stays empty on every failure. The final step uses it to choose the status
            // text and to decide whether m_strOutputPath is replaced.
            written = saved.path;
            const QString text = QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + written;
            theApp.Log(text);
            theApp.MessageBox(page, text, kProductTitle, MB_ICONINFORMATION | MB_OK);
        }
    }

    RunOnUiThread([page, written] {
        // Range 0 to 0 showed a busy bar; a real range ends that before the bar is hidden.
        page->m_progress->setRange(0, 1);
        page->m_progress->hide();
        if (!written.isEmpty())
            page->m_strOutputPath = written;
        page->m_staticStatus->setText(written.isEmpty() ? QStringLiteral("Click Protect PDF button to continue the process.")
                                                        : QStringLiteral("Pelbrook process completed."));
        page->EnableEdits(true);
    });
    theApp.SetRunning(0);
    return 1;
}
