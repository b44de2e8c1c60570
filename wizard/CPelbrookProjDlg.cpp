#include "CPelbrookProjDlg.h"

#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "FileAnalysis.h"
#include "ProtectionSteps.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A choice that sits on the top edge of its frame, as a group box title does.
// Each stands alone, so Tab reaches both; the page sets both marks itself.
QRadioButton* MakeChoice(QWidget* page, const QString& name, const QString& text)
{
    auto* radio = new QRadioButton(text, page);
    radio->setObjectName(name);
    radio->setAutoExclusive(false);
    radio->setAutoFillBackground(true);
    return radio;
}

} // namespace

CPelbrookProjDlg::CPelbrookProjDlg(CWizardPage* parent)
    : CWizardPage(parent, FrameRules{true, MB_YESNO | MB_ICONQUESTION, false})
{
    m_btnBrowse = new QPushButton(QStringLiteral("..."), this);
    m_btnBrowse->setObjectName(QStringLiteral("m_btnBrowse"));
    m_btnBrowse->setAutoDefault(false);
    Place(m_btnBrowse, 344, 141, 20, 16);
    AddHelpButton(5, 278);
    m_btnNext = AddNextButton();
    m_btnClose = AddCloseButton();

    m_editFilePath = new QLineEdit(this);
    m_editFilePath->setObjectName(QStringLiteral("m_editFilePath"));
    m_editFilePath->setEnabled(false);
    Place(m_editFilePath, 16, 142, 323, 14);
    // The frames stay beneath the controls they surround, so those take the mouse.
    auto* singleFrame = new QGroupBox(this);
    Place(singleFrame, 10, 128, 360, 36);
    singleFrame->lower();
    m_radioSingleFile = MakeChoice(this, QStringLiteral("m_radioSingleFile"), QStringLiteral("Select single PDF file path:"));
    Place(m_radioSingleFile, 15, 127, 101, 10);
    m_radioMultipleFiles = MakeChoice(this, QStringLiteral("m_radioMultipleFiles"), QStringLiteral("Select mutiple PDF Files"));
    Place(m_radioMultipleFiles, 15, 179, 91, 10);
    auto* severalFrame = new QGroupBox(this);
    Place(severalFrame, 10, 168, 360, 30);
    severalFrame->lower();

    connect(m_radioSingleFile, &QRadioButton::clicked, this, &CPelbrookProjDlg::OnBnClickedSingleFile);
    connect(m_radioMultipleFiles, &QRadioButton::clicked, this, &CPelbrookProjDlg::OnBnClickedMultipleFiles);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CPelbrookProjDlg::OnBnClickedBrowse);
}

void CPelbrookProjDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    theApp.m_bRanMainPage = true;
    theApp.ClearTempFolder();
    m_radioSingleFile->setChecked(true);
    OnBnClickedSingleFile();
    // Tells the user itself when the log cannot be created; the page works on.
    theApp.CreateLog();
}

void CPelbrookProjDlg::OnBnClickedSingleFile()
{
    m_radioMultipleFiles->setChecked(false);
    m_radioSingleFile->setChecked(true);
    m_editFilePath->setEnabled(true);
    m_btnBrowse->setEnabled(true);
}

void CPelbrookProjDlg::OnBnClickedMultipleFiles()
{
    m_radioMultipleFiles->setChecked(true);
    m_radioSingleFile->setChecked(false);
    m_editFilePath->setEnabled(false);
    m_btnBrowse->setEnabled(false);
}

void CPelbrookProjDlg::OnBnClickedBrowse()
{
    if (theApp.IsRunning()) {
        Message(kWaitForRunning, MB_YESNO | MB_ICONQUESTION);
        return;
    }
    Message(QStringLiteral("Please make sure that PDF file is not corrupted."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path = theApp.OpenFileName(this, QStringLiteral(".PDF Files (*.pdf)"));
    QApplication::restoreOverrideCursor();
    if (!path.isEmpty())
        m_editFilePath->setText(path);
}

void CPelbrookProjDlg::OnBnClickedNext()
{
    if (theApp.IsRunning()) {
        Message(kWaitForRunning, MB_YESNO | MB_ICONQUESTION);
        return;
    }
    if (m_radioSingleFile->isChecked()) {
        OpenOneFile();
        return;
    }
    theApp.m_nMode = 2;
    OpenNextPage<CMultipleFilesDlg>();
}

void CPelbrookProjDlg::OpenOneFile()
{
    const QString path = m_editFilePath->text();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Message(QStringLiteral("Please enter valid PDF file to continue the process."));
        return;
    }
    theApp.Log(path + QStringLiteral(" pdf file selected"));
    theApp.SetRunning(1);
    CPDFEngine engine;
    theApp.m_strInputPath = path;
    // The password that opened this very file; one typed for an earlier file
    // would make its work copy fail.
    QString password;
    const std::optional<int> analysisId = AnalyseOneFile(engine, path, password);
    if (!analysisId) {
        theApp.SetRunning(0);
        return;
    }
    theApp.m_vecFileInfo.clear();
    QString failure;
    FileInfoRecord record = BuildFileInfoRecord(engine, *analysisId, path, password, &failure);
    if (!failure.isEmpty()) {
        // Without its decrypted copy the file could only fail later, for a
        // reason that is not the real one: it goes no further.
        theApp.Log(failure);
        Message(failure);
        engine.DeleteAnalysis(*analysisId);
        theApp.SetRunning(0);
        return;
    }
    theApp.m_vecFileInfo.push_back(std::move(record));
    theApp.LogEmptyLine();
    engine.DeleteAnalysis(*analysisId);
    theApp.SetRunning(0);
    theApp.m_nMode = 1;
    OpenNextPage<CPDFFileInfoDlg>();
}

std::optional<int> CPelbrookProjDlg::AnalyseOneFile(CPDFEngine& engine, const QString& path, QString& password)
{
    const int analysisId = engine.AnalyseFile(path, QString());
    if (analysisId != 0)
        return analysisId;
    // Without a reason from the engine the road goes on; the record shows what
    // the failed analysis left.
    const int code = engine.LastErrorCode();
    if (code <= 0)
        return analysisId;
    if (code != ErrorCode::kInvalidPassword) {
        ReportEngineFailure(engine, path, code);
        return std::nullopt;
    }
    const QString notice = QStringLiteral("File is password protected, please enter password to continue the process.");
    theApp.Log(notice);
    Message(notice);
    CPDFFilePasswordDlg prompt(path);
    if (prompt.DoModal(this) != IDOK) {
        const QString refusal = QStringLiteral("Please enter password to continue the application.");
        Message(refusal);
        theApp.Log(refusal);
        return std::nullopt;
    }
    password = prompt.Password();
    // The prompt hands on a password it could not test, and the file may have
    // gone or changed since: this analysis is checked like the first.
    const int retriedId = engine.AnalyseFile(path, password);
    if (retriedId == 0) {
        ReportEngineFailure(engine, path, engine.LastErrorCode());
        return std::nullopt;
    }
    return retriedId;
}

void CPelbrookProjDlg::ReportEngineFailure(CPDFEngine& engine, const QString& path, int code)
{
    const QString text = FailureReport(engine, path, code);
    theApp.Log(text);
    Message(text);
}
