/*
 * Builds the last page of the several-files path. Five information edits each have a Default box,
 * and ticking a box disables its edit; OnInitDialog ticks all five. Protect checks that the app is
 * idle and the folder exists, stores the folder with a trailing '/', clears the stop flag and
 * marks the app running. It then starts ProtectFilesThreadProc with the page, undoing the running
 * mark if the worker cannot start. Stop, once confirmed, sets an atomic flag that the worker reads
 * through StopRequested.
 */
#include "CPDFMultipleFileDesPathDlg.h"

#include "CPelbrookProjApp.h"
#include "ProtectFilesWorker.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kSelectFolder = QStringLiteral("Please select valid folder path to save output PDF file.");
const QString kClickProtect = QStringLiteral("Click Protect PDF button to continue the process");

} // namespace

CPDFMultipleFileDesPathDlg::CPDFMultipleFileDesPathDlg(CWizardPage* parent)
    : CWizardPage(parent, FrameRules{true, MB_ICONINFORMATION, false})
{
    // The information fields are built first, so their edits and boxes come before the run
    // controls in the default tab order.
    BuildInformationFields();
    BuildRunControls();
}

void CPDFMultipleFileDesPathDlg::BuildInformationFields()
{
    auto* description = new QGroupBox(QStringLiteral("Output PDF File Description:"), this);
    Place(description, 9, 67, 362, 123);

    // The labels let mouse clicks pass through to whatever lies beneath them.
    auto label = [this](const QString& text, int x, int y, int width) {
        auto* widget = new QLabel(text, this);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        Place(widget, x, y, width, 8);
    };
    // Edits start at x 63. Five are 259 wide, ending at 322 before the Default boxes at 327.
    // Producer has no box, so it is 301 wide and ends at 364.
    auto edit = [this](const QString& name, int y, int width) {
        auto* widget = new QLineEdit(this);
        widget->setObjectName(name);
        Place(widget, 63, y, width, 14);
        return widget;
    };
    auto defaultBox = [this](const QString& name, int y) {
        auto* box = new QCheckBox(QStringLiteral("Default"), this);
        box->setObjectName(name);
        Place(box, 327, y, 39, 10);
        return box;
    };

    label(QStringLiteral("Author:"), 20, 81, 30);
    label(QStringLiteral("Title:"), 20, 100, 17);
    label(QStringLiteral("Subject:"), 20, 119, 28);
    label(QStringLiteral("Keywords:"), 20, 137, 35);
    label(QStringLiteral("Creator:"), 20, 155, 28);
    label(QStringLiteral("Producer:"), 20, 173, 32);

    m_editAuthor = edit(QStringLiteral("m_editAuthor"), 78, 259);
    m_editTitle = edit(QStringLiteral("m_editTitle"), 96, 259);
    m_editSubject = edit(QStringLiteral("m_editSubject"), 114, 259);
    m_editKeywords = edit(QStringLiteral("m_editKeywords"), 133, 259);
    m_editCreator = edit(QStringLiteral("m_editCreator"), 151, 259);
    m_editProducer = edit(QStringLiteral("m_editProducer"), 169, 301);
    // OnInitDialog fills this with kProducerText, and the user cannot change it.
    m_editProducer->setReadOnly(true);

    m_chkDefaultAuthor = defaultBox(QStringLiteral("m_chkDefaultAuthor"), 80);
    m_chkDefaultTitle = defaultBox(QStringLiteral("m_chkDefaultTitle"), 98);
    m_chkDefaultSubject = defaultBox(QStringLiteral("m_chkDefaultSubject"), 115);
    m_chkDefaultKeywords = defaultBox(QStringLiteral("m_chkDefaultKeywords"), 135);
    m_chkDefaultCreator = defaultBox(QStringLiteral("m_chkDefaultCreator"), 154);
    connect(m_chkDefaultAuthor, &QCheckBox::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedDefaultAuthor);
    connect(m_chkDefaultTitle, &QCheckBox::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedDefaultTitle);
    connect(m_chkDefaultSubject, &QCheckBox::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedDefaultSubject);
    connect(m_chkDefaultKeywords, &QCheckBox::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedDefaultKeywords);
    connect(m_chkDefaultCreator, &QCheckBox::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedDefaultCreator);
}

void CPDFMultipleFileDesPathDlg::BuildRunControls()
{
    auto* folderGroup = new QGroupBox(QStringLiteral("Select directory path to save the output PDF file"), this);
    Place(folderGroup, 9, 196, 362, 34);

    m_editOutputFolder = new QLineEdit(this);
    m_editOutputFolder->setObjectName(QStringLiteral("m_editOutputFolder"));
    Place(m_editOutputFolder, 17, 208, 322, 14);

    m_btnBrowse = new QPushButton(QStringLiteral("..."), this);
    m_btnBrowse->setObjectName(QStringLiteral("m_btnBrowse"));
    m_btnBrowse->setAutoDefault(false);
    Place(m_btnBrowse, 344, 206, 21, 16);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedBrowse);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("m_progress"));
    m_progress->setTextVisible(false);
    Place(m_progress, 7, 237, 365, 9);

    m_editCurrentFile = new QLineEdit(this);
    m_editCurrentFile->setObjectName(QStringLiteral("m_editCurrentFile"));
    // Display only: it shows the prompt text set in OnInitDialog.
    m_editCurrentFile->setEnabled(false);
    Place(m_editCurrentFile, 7, 250, 298, 13);

    m_staticCounter = new QLabel(this);
    m_staticCounter->setObjectName(QStringLiteral("m_staticCounter"));
    Place(m_staticCounter, 312, 250, 60, 14);

    m_staticStatus = new QLabel(this);
    m_staticStatus->setObjectName(QStringLiteral("m_staticStatus"));
    Place(m_staticStatus, 9, 267, 192, 8);

    AddHelpButton(4, 277);
    m_btnBack = AddBackButton(187, 278);
    m_btnProtect = AddProtectButton();
    connect(m_btnProtect, &QPushButton::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedProtect);
    m_btnClose = AddCloseButton();
    // Hidden by OnInitDialog when the page opens.
    m_btnStop = AddStopButton(130, 279, 52, 16);
    connect(m_btnStop, &QPushButton::clicked, this, &CPDFMultipleFileDesPathDlg::OnBnClickedStop);
}

void CPDFMultipleFileDesPathDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_btnStop->hide();
    // setChecked does not emit clicked, so the five handlers are called by hand below to disable
    // their edits.
    for (QCheckBox* box : {m_chkDefaultAuthor, m_chkDefaultTitle, m_chkDefaultSubject, m_chkDefaultKeywords,
                           m_chkDefaultCreator})
        box->setChecked(true);
    OnBnClickedDefaultAuthor();
    OnBnClickedDefaultTitle();
    OnBnClickedDefaultSubject();
    OnBnClickedDefaultKeywords();
    OnBnClickedDefaultCreator();
    m_editProducer->setText(kProducerText);
    m_progress->hide();
    m_staticStatus->clear();
    m_editCurrentFile->setText(kClickProtect);
    m_staticCounter->clear();
}

QString CPDFMultipleFileDesPathDlg::GetFileNameFromPath(QString path)
{
    // Only '/' counts as a separator. For example, "/a/b/c.pdf" gives "c.pdf", while "c.pdf" and
    // "/a/" both give an empty string.
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
    return separator < 0 ? QString() : path.mid(separator + 1);
}

void CPDFMultipleFileDesPathDlg::EnableInputs(bool enable)
{
    const std::pair<QCheckBox*, QLineEdit*> pairs[] = {
        {m_chkDefaultAuthor, m_editAuthor},     {m_chkDefaultTitle, m_editTitle},
        {m_chkDefaultSubject, m_editSubject},   {m_chkDefaultKeywords, m_editKeywords},
        {m_chkDefaultCreator, m_editCreator},
    };
    // An edit whose box is ticked or partly ticked is left as it is. Producer and the Default
    // boxes themselves are never touched here.
    for (const auto& [box, edit] : pairs) {
        if (box->checkState() == Qt::Unchecked)
            edit->setEnabled(enable);
    }
    m_editOutputFolder->setEnabled(enable);
}

void CPDFMultipleFileDesPathDlg::ApplyDefault(QCheckBox* box, QLineEdit* edit)
{
    // A ticked box disables its edit. Unticked or partly ticked enables it.
    edit->setEnabled(box->checkState() != Qt::Checked);
}

void CPDFMultipleFileDesPathDlg::OnBnClickedDefaultAuthor() { ApplyDefault(m_chkDefaultAuthor, m_editAuthor); }
void CPDFMultipleFileDesPathDlg::OnBnClickedDefaultTitle() { ApplyDefault(m_chkDefaultTitle, m_editTitle); }
void CPDFMultipleFileDesPathDlg::OnBnClickedDefaultSubject() { ApplyDefault(m_chkDefaultSubject, m_editSubject); }
void CPDFMultipleFileDesPathDlg::OnBnClickedDefaultKeywords() { ApplyDefault(m_chkDefaultKeywords, m_editKeywords); }
void CPDFMultipleFileDesPathDlg::OnBnClickedDefaultCreator() { ApplyDefault(m_chkDefaultCreator, m_editCreator); }

void CPDFMultipleFileDesPathDlg::OnBnClickedProtect()
{
    if (theApp.IsBusy()) {
        Message(kWaitForRunning);
        return;
    }
    QString folder = m_editOutputFolder->text();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        Message(kSelectFolder);
        return;
    }
    // For example, "/out" is stored as "/out/", which the worker then receives.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_strOutputFolder = folder;

    // Busy from here, so a second Protect cannot start a second run before the worker is under way.
    m_bStopRequested = false;
    theApp.SetRunning(1);
    // If the worker does not start, the running mark is undone so the page is not left busy.
    if (!theApp.StartWorker([this] { ProtectFilesThreadProc(this); })) {
        theApp.SetRunning(0);
        Message(kWaitForRunning);
    }
}

void CPDFMultipleFileDesPathDlg::OnBnClickedBrowse()
{
    BrowseForOutputFolder(m_editOutputFolder);
}

void CPDFMultipleFileDesPathDlg::OnBnClickedStop()
{
    // Only Yes sets the flag, and No lets the run go on. The flag stays set until the next Protect
    // clears it.
    if (Message(QStringLiteral("Do you want to stop the running process."), MB_YESNO | MB_ICONINFORMATION) == IDYES)
        m_bStopRequested = true;
}
