/*
 * Builds the last page of the single-file path and starts its protection run. OnInitDialog fills
 * the information edits from the front record of theApp.m_vecFileInfo. It also keeps that record's
 * version, dates, password, encryption flag and paths in members, which ProtectFileThreadProc
 * reads as a friend. OnBnClickedProtect checks that the app is idle, that the folder exists and
 * that a name was given. It then marks the app running, settles m_strOutputPath through
 * SettleOutputPath, logs it and hands the page to the worker.
 */
#include "CPDFDestinationPathDlg.h"

#include "CPelbrookProjApp.h"
#include "ProtectionSteps.h"
#include "ProtectFileWorker.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Kept in a helper because the base constructor needs the rules in the initializer list, before
// the page body runs.
CWizardPage::FrameRules OutputPageRules()
{
    CWizardPage::FrameRules rules;
    rules.refusesWhileRunning = true;
    rules.waitStyle = MB_ICONINFORMATION;
    rules.logsLogPath = true;
    return rules;
}

} // namespace

CPDFDestinationPathDlg::CPDFDestinationPathDlg(CWizardPage* parent)
    : CWizardPage(parent, OutputPageRules())
{
    auto* descriptionGroup = new QGroupBox(QStringLiteral("Output PDF File Description:"), this);
    Place(descriptionGroup, 9, 67, 362, 123);
    auto* folderGroup = new QGroupBox(QStringLiteral("Select directory path to save the output PDF file"), this);
    Place(folderGroup, 9, 193, 362, 51);

    // Qt's default tab order follows creation order, so the keyboard walks the six information
    // edits, then the folder, the browse button and the file name.
    m_editAuthor = AddEdit(QStringLiteral("m_editAuthor"), 63, 78, 301, 14);
    m_editTitle = AddEdit(QStringLiteral("m_editTitle"), 63, 96, 301, 14);
    m_editSubject = AddEdit(QStringLiteral("m_editSubject"), 63, 114, 301, 14);
    m_editKeywords = AddEdit(QStringLiteral("m_editKeywords"), 63, 133, 301, 14);
    m_editCreator = AddEdit(QStringLiteral("m_editCreator"), 63, 151, 301, 14);
    m_editProducer = AddEdit(QStringLiteral("m_editProducer"), 63, 169, 301, 14);
    // OnInitDialog puts kProducerText here, not the input's producer, and the user cannot change
    // it.
    m_editProducer->setReadOnly(true);
    m_editOutputFolder = AddEdit(QStringLiteral("m_editOutputFolder"), 17, 207, 322, 14);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("m_btnBrowse"));
    // Kept from becoming the default button when it takes focus.
    browse->setAutoDefault(false);
    Place(browse, 344, 206, 21, 16);
    // OnInitDialog presets this to "Resultant.pdf".
    m_editOutputFileName = AddEdit(QStringLiteral("m_editOutputFileName"), 101, 224, 110, 14);

    AddHelpButton(4, 277);
    m_btnBack = AddBackButton(187, 278);
    m_btnProtect = AddProtectButton();
    m_btnClose = AddCloseButton();

    m_staticStatus = new QLabel(this);
    m_staticStatus->setObjectName(QStringLiteral("m_staticStatus"));
    Place(m_staticStatus, 14, 263, 161, 8);
    auto label = [this](const QString& text, int x, int y, int width) {
        Place(new QLabel(text, this), x, y, width, 8);
    };
    label(QStringLiteral("Title:"), 20, 100, 17);
    label(QStringLiteral("Author:"), 20, 81, 30);
    label(QStringLiteral("Subject:"), 20, 119, 28);
    label(QStringLiteral("Keywords:"), 20, 137, 35);
    label(QStringLiteral("Creator:"), 20, 155, 28);
    label(QStringLiteral("Producer:"), 20, 173, 32);
    label(QStringLiteral("Output PDF File Name:"), 21, 226, 74);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("m_progress"));
    m_progress->setTextVisible(false);
    Place(m_progress, 7, 250, 366, 9);

    connect(browse, &QPushButton::clicked, this, &CPDFDestinationPathDlg::OnBnClickedBrowse);
    connect(m_btnProtect, &QPushButton::clicked, this, &CPDFDestinationPathDlg::OnBnClickedProtect);
}

// Parents the edit to the page so it is deleted with the page. The object name given matches the
// member that stores the edit.
QLineEdit* CPDFDestinationPathDlg::AddEdit(const QString& name, int x, int y, int width, int height)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    Place(edit, x, y, width, height);
    return edit;
}

// Only the front record is read. On an empty list the edits stay blank and the members keep their
// defaults, so m_strSourcePath stays empty.
void CPDFDestinationPathDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    if (!theApp.m_vecFileInfo.empty()) {
        const FileInfoRecord record = theApp.m_vecFileInfo.front();
        m_editTitle->setText(record.m_strTitle);
        m_editSubject->setText(record.m_strSubject);
        m_editAuthor->setText(record.m_strAuthor);
        m_editCreator->setText(record.m_strCreator);
        m_editProducer->setText(kProducerText);
        m_editKeywords->setText(record.m_strKeywords);
        m_strPDFVersion = record.m_strPDFVersion;
        m_strModDate = record.m_strModDate;
        m_strCreationDate = record.m_strCreationDate;
        m_strPassword = record.m_strPassword;
        m_bEncrypted = record.m_bEncrypted;
        // Only a flag of exactly 1 picks the work copy: with 1 the source is m_strWorkPath, and
        // with 0 or any other value it is the chosen file's name.
        m_strSourcePath = m_bEncrypted == 1 ? record.m_strWorkPath : record.m_strFileName;
        m_strFileName = record.m_strFileName;
    }
    // These three run whether or not a record was found.
    m_progress->hide();
    m_editOutputFileName->setText(QStringLiteral("Resultant.pdf"));
    m_staticStatus->setText(QStringLiteral("Click Protect PDF button to continue the process."));
}

void CPDFDestinationPathDlg::EnableEdits(bool enable)
{
    // Producer is in the list too, so it greys out with the rest even though it is read-only.
    for (QLineEdit* edit : {m_editAuthor, m_editTitle, m_editSubject, m_editKeywords, m_editCreator, m_editProducer,
                            m_editOutputFolder, m_editOutputFileName})
        edit->setEnabled(enable);
}

// Each check shows its message and returns before any state changes, so a refused press leaves the
// page as it was.
void CPDFDestinationPathDlg::OnBnClickedProtect()
{
    if (theApp.IsBusy()) {
        Message(kWaitForRunning);
        return;
    }
    const QString folder = m_editOutputFolder->text();
    // Only existence is tested, so the path of an existing file also passes here.
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        Message(QStringLiteral("Please select valid folder path to save output PDF file."));
        return;
    }
    const QString name = m_editOutputFileName->text();
    if (name.isEmpty()) {
        Message(QStringLiteral("Please enter PDF file name."));
        return;
    }
    // Busy from here on, so a second press cannot start a second run.
    theApp.SetRunning(1);
    m_staticStatus->setText(QStringLiteral("Please wait for the running process.."));
    // Settled before logging so the log shows the path the worker will use.
    SettleOutputPath(folder, name);
    theApp.Log(QStringLiteral("Output PDF File path: "));
    theApp.Log(m_strOutputPath);
    theApp.LogEmptyLine();
    // The worker receives this page and reads its members, so they must all be set before this
    // call.
    theApp.StartWorker([this] { ProtectFileThreadProc(this); });
}

// Folder "/out" with name "report" becomes "/out/" and "report.pdf". The ".pdf" test is
// case-sensitive and matches anywhere, so "A.PDF" becomes "A.PDF.pdf" while "x.pdf.bak" is kept as
// is.
void CPDFDestinationPathDlg::SettleOutputPath(QString folder, QString name)
{
    if (!name.contains(QLatin1String(".pdf")))
        name += QLatin1String(".pdf");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_strOutputFolder = folder;
    m_strOutputName = name;
    // m_strOutputPath is whatever FreeOutputPath returns for these, with an empty middle argument.
    // Protect then logs it.
    m_strOutputPath = FreeOutputPath(folder, QString(), name);
}

void CPDFDestinationPathDlg::OnBnClickedBrowse()
{
    // The base class does the browsing and writes the result into the folder edit it is given.
    BrowseForOutputFolder(m_editOutputFolder);
}
