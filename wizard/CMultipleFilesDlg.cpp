/*
 * Builds the page's buttons, status label, file list, counter and progress bar, and wires each
 * button to its handler. Add and Search start a list worker through theApp, which receives the
 * page itself. Remove and Remove All change the list on the user-interface thread, but only while
 * no worker is busy. OnInitDialog registers the list with theApp, and the destructor stops the
 * workers before the list is destroyed, because a worker holds this page.
 */
#include "CMultipleFilesDlg.h"

#include "CFileListCtrl.h"
#include "CPelbrookProjApp.h"
#include "CSecuritySettingsDlg.h"
#include "CWordEllipsisLabel.h"
#include "ListWorkers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CMultipleFilesDlg::CMultipleFilesDlg(CWizardPage* parent)
    : CWizardPage(parent, FrameRules{false, MB_ICONINFORMATION, false})
{
    m_btnAddFiles = AddImageButton(QStringLiteral("m_btnAddFiles"), QStringLiteral("Add PDF files"),
                                   QStringLiteral(":/images/add.png"), QStringLiteral("Add PDF files"), 5, 56, 70, 16);
    m_btnSearchFiles = AddImageButton(QStringLiteral("m_btnSearchFiles"), QStringLiteral("Search PDF files"),
                                      QStringLiteral(":/images/search.png"),
                                      QStringLiteral("Search PDF file(s) in selected folder"), 80, 56, 75, 16);
    m_btnRemove = AddImageButton(QStringLiteral("m_btnRemove"), QStringLiteral("Remove"), QStringLiteral(":/images/remove.png"),
                                 QStringLiteral("Remove selected PDF file(s) from the list"), 160, 56, 60, 16);
    m_btnRemoveAll = AddImageButton(QStringLiteral("m_btnRemoveAll"), QStringLiteral("Remove All"),
                                    QStringLiteral(":/images/removeall.png"),
                                    QStringLiteral("Remove all PDF files from the list"), 225, 56, 62, 16);
    // The Stop button stays hidden from OnInitDialog on; the list workers drive it from then on.
    m_btnStop = AddStopButton(292, 56, 52, 16);
    AddHelpButton(6, 278);
    AddNextButton();
    AddCloseButton();

    m_staticStatus = new QLabel(this);
    m_staticStatus->setObjectName(QStringLiteral("m_staticStatus"));
    Place(m_staticStatus, 70, 283, 124, 8);

    m_listFiles = new CFileListCtrl(this);
    m_listFiles->setObjectName(QStringLiteral("m_listFiles"));
    Place(m_listFiles, 6, 76, 366, 183);

    m_staticCounter = new CWordEllipsisLabel(this);
    m_staticCounter->setObjectName(QStringLiteral("m_staticCounter"));
    Place(m_staticCounter, 9, 262, 364, 13);

    // The bar takes almost the same area as the counter and starts hidden, so at most one of them
    // is meant to show at a time.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("m_progress"));
    m_progress->setTextVisible(false);
    Place(m_progress, 7, 264, 366, 10);

    AddBackButton(200, 278);

    connect(m_btnAddFiles, &QPushButton::clicked, this, &CMultipleFilesDlg::OnBnClickedAddFiles);
    connect(m_btnSearchFiles, &QPushButton::clicked, this, &CMultipleFilesDlg::OnBnClickedSearchFiles);
    connect(m_btnRemove, &QPushButton::clicked, this, &CMultipleFilesDlg::OnBnClickedRemove);
    connect(m_btnRemoveAll, &QPushButton::clicked, this, &CMultipleFilesDlg::OnBnClickedRemoveAll);
    connect(m_btnStop, &QPushButton::clicked, this, &CMultipleFilesDlg::OnBnClickedStop);
}

CMultipleFilesDlg::~CMultipleFilesDlg()
{
    // A worker may still be filling or reading this list: it ends before the list goes.
    theApp.StopWorkers();
}

void CMultipleFilesDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_btnStop->hide();
    m_progress->hide();
    // Once registered here, theApp can reach this page's list through GetFileListCtrl. The list's
    // destructor undoes the registration if it still applies.
    theApp.SetFileListCtrl(m_listFiles);
    m_staticStatus->setText(QStringLiteral("Add pdf files to continue the process."));
    m_staticCounter->clear();
    // The list is the page's first tab stop: the keyboard starts there, not on the buttons above it.
    m_listFiles->setFocus();
}

void CMultipleFilesDlg::OnBnClickedNext()
{
    // Next checks only IsRunning, not the wider IsBusy, so it refuses while a process runs and
    // then requires at least one row.
    if (theApp.IsRunning()) {
        Message(QStringLiteral("Please stop the running process to continue the application."));
        return;
    }
    if (m_listFiles->GetItemCount() == 0) {
        Message(QStringLiteral("Please add pdf file(s) in list to continue the application."));
        return;
    }
    theApp.LogEmptyLine();
    OpenNextPage<CSecuritySettingsDlg>();
}

bool CMultipleFilesDlg::RefuseWhileWorking(const QString& text)
{
    if (!theApp.IsBusy())
        return false;
    Message(text);
    return true;
}

void CMultipleFilesDlg::OnBnClickedAddFiles()
{
    const QString refusal = QStringLiteral("Please stop the running process to add file(s) in the list.");
    if (RefuseWhileWorking(refusal))
        return;
    // This reminder appears before each start attempt, even one that StartWorker then refuses with
    // the same text as RefuseWhileWorking.
    Message(QStringLiteral("Please make sure that PDF file(s) is not corrupted."));
    // The worker captures this page, which is why the destructor calls StopWorkers before
    // m_listFiles goes away.
    if (!theApp.StartWorker([this] { AddFilesThreadProc(this); }))
        Message(refusal);
}

void CMultipleFilesDlg::OnBnClickedSearchFiles()
{
    const QString refusal = QStringLiteral("Please stop the running process to search pdf files");
    if (RefuseWhileWorking(refusal))
        return;
    Message(QStringLiteral("Please make sure that PDF file(s) is not corrupted."));
    if (!theApp.StartWorker([this] { SearchFolderThreadProc(this); }))
        Message(refusal);
}

void CMultipleFilesDlg::OnBnClickedRemove()
{
    if (RefuseWhileWorking(QStringLiteral("Please stop the running process to remove file(s) from the list.")))
        return;
    if (m_listFiles->GetItemCount() == 0) {
        Message(QStringLiteral("No file(s) is present in the list to remove."));
        return;
    }
    // The counter is cleared before the selection check, so a "No file(s) selected" answer leaves
    // the counter blank.
    m_staticCounter->clear();
    if (!m_listFiles->HasSelection()) {
        Message(QStringLiteral("No file(s) selected to remove."));
        return;
    }
    m_listFiles->RemoveSelectedRows();
    const int rows = m_listFiles->GetItemCount();
    // For example, removing 2 of 5 rows logs and shows "Total number of files: [3]". An emptied
    // list shows the prompt and logs nothing.
    if (rows > 0) {
        const QString total = QStringLiteral("Total number of files: [%1]").arg(rows);
        theApp.Log(total);
        m_staticCounter->setText(total);
    } else {
        m_staticCounter->setText(QStringLiteral("Add files to continue the process."));
    }
}

void CMultipleFilesDlg::OnBnClickedRemoveAll()
{
    if (RefuseWhileWorking(QStringLiteral("Please stop the running process to remove file(s) from the list.")))
        return;
    if (m_listFiles->GetItemCount() == 0) {
        Message(QStringLiteral("No file is present in the list to remove"));
        return;
    }
    m_listFiles->RemoveAllRows();
    const QString text = QStringLiteral("Add files to continue the process.");
    // Unlike Remove emptying the list, Remove All also logs the prompt text.
    m_staticCounter->setText(text);
    theApp.Log(text);
}

void CMultipleFilesDlg::OnBnClickedStop()
{
    // A Yes answer only sets the running state to 0. It does not wait for the worker, and
    // RefuseWhileWorking keeps refusing until theApp is no longer busy.
    if (Message(QStringLiteral("Do you want to stop the running process."), MB_YESNO | MB_ICONINFORMATION) == IDYES)
        theApp.SetRunning(0);
}
