// The page of the several-files road that gathers a batch's input files: Add
// and Search fill the list on a worker, Remove and Remove All trim it, Stop
// ends a running worker, Next goes on to the security settings.
#pragma once

#include "CListFeed.h"
#include "CWizardPage.h"

#include <QString>
#include <set>
#include <utility>

class CFileListCtrl;
class CWordEllipsisLabel;
class QLabel;
class QProgressBar;
class QPushButton;

class CMultipleFilesDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CMultipleFilesDlg(CWizardPage* parent);
    ~CMultipleFilesDlg() override;

    void OnBnClickedNext() override;
    void OnBnClickedAddFiles();
    void OnBnClickedSearchFiles();
    void OnBnClickedRemove();
    void OnBnClickedRemoveAll();
    void OnBnClickedStop();

    // Run by the list workers; each hands its visible steps to the user-interface thread.
    void SearchFolder(const QString& folder, const QString& extension);
    int IsNotInList(const QString& path);
    void AddFileToList(const QString& path);

    // Driven by the list workers.
    QPushButton* m_btnStop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_staticStatus = nullptr;
    CWordEllipsisLabel* m_staticCounter = nullptr;
    CFileListCtrl* m_listFiles = nullptr;
    // "Do not show again" on the protected-file question: protected files are skipped silently.
    int m_bSkipProtectedFiles = 0;
    // The rows the running list worker has found, on their way to m_listFiles.
    CListFeed m_rowFeed;

protected:
    void OnInitDialog() override;

private:
    using FolderId = std::pair<unsigned long long, unsigned long long>;
    void SearchTree(const QString& folder, const QByteArray& extension, std::set<FolderId>& searched);
    // Refuses while a list worker runs, is about to, or is still finishing its
    // file after a Stop: until it has ended, the rows are its alone.
    bool RefuseWhileWorking(const QString& text);

    QPushButton* m_btnAddFiles = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnRemoveAll = nullptr;
    QPushButton* m_btnSearchFiles = nullptr;
};
