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

// The user sees which file failed and the engine's reason; the log keeps the same.
void ReportFailure(CPDFDestinationPathDlg* page, const QString& path, int code)
{
    const QString text = path + QStringLiteral("\r\n") + theApp.GetErrorText(code);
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

    bool completed = false;
    const QString output = page->m_strOutputPath;
    theApp.Log(QStringLiteral("Output PDF file details:"));
    QLineEdit* const edits[6] = {page->m_editAuthor,   page->m_editTitle,   page->m_editSubject,
                                 page->m_editKeywords, page->m_editCreator, page->m_editProducer};
    if (!engine.LoadFromFile(page->m_strSourcePath, page->m_strPassword)) {
        ReportFailure(page, page->m_strFileName, EngineFailureCode(engine));
    } else if (const int code =
                   SetDocumentInformation(engine, [&](int key) { return InformationValue(page, key, edits); })) {
        ReportFailure(page, page->m_strFileName, code);
    } else {
        const int permissions = EncodeAppPermissions(engine);
        theApp.LogEmptyLine();
        if (const int code = EncryptWithAppSettings(engine, permissions)) {
            ReportFailure(page, output, code);
        } else if (!engine.SaveToFile(output)) {
            // The engine writes the output whole or not at all.
            ReportFailure(page, output, EngineFailureCode(engine));
        } else {
            const QString text = QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + output;
            theApp.Log(text);
            theApp.MessageBox(page, text, kProductTitle, MB_ICONINFORMATION | MB_OK);
            completed = true;
        }
    }

    RunOnUiThread([page, completed] {
        page->m_progress->setRange(0, 1);
        page->m_progress->hide();
        page->m_staticStatus->setText(completed ? QStringLiteral("Pelbrook process completed.")
                                                : QStringLiteral("Click Protect PDF button to continue the process."));
        page->EnableEdits(true);
    });
    theApp.SetRunning(0);
    return 1;
}
