// The application object: starts the program, holds everything one page hands
// on to another, and offers the services every page and worker shares.
#pragma once

#include "CLogFile.h"
#include "CWorkerThread.h"
#include "FileInfoRecord.h"
#include "IDesktop.h"
#include "Product.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CFileListCtrl;
class QDialog;
class QWidget;

class CPelbrookProjApp final
{
public:
    CPelbrookProjApp();
    ~CPelbrookProjApp();
    CPelbrookProjApp(const CPelbrookProjApp&) = delete;
    CPelbrookProjApp& operator=(const CPelbrookProjApp&) = delete;

    // Start-up: needs a QApplication; runs the main page that makeMainPage
    // builds modally and returns when it has ended, always false (the process
    // ends afterwards).
    bool InitInstance(const std::function<std::unique_ptr<QDialog>()>& makeMainPage);

    void SetRunning(int value) { m_bRunning.store(value); }
    int IsRunning() const { return m_bRunning.load(); }
    void SetFileListCtrl(CFileListCtrl* list) { m_pFileList = list; }
    CFileListCtrl* GetFileListCtrl() const { return m_pFileList; }

    // Shared services.
    QString GetErrorText(int code) const;
    // The folder of the decrypted work copies, ending in a separator. When
    // none can be made, error (when given) gets the system's reason and the
    // path is the usual folder's, named in the report and never written to.
    QString GetTempFolder(int* error = nullptr) const;
    void ClearTempFolder();
    void DeleteFolderTree(const QString& folder);
    void OpenHelpFile();
    void ShowAboutBox();

    // The log of the run. CreateLog sets m_strLogPath and opens m_fileLog.
    bool CreateLog();
    void Log(const QString& entry) { m_fileLog.Write(entry); }
    void LogEmptyLine() { m_fileLog.WriteEmptyLine(); }

    // Modal and external calls; safe from any thread (a worker waits while
    // the user-interface thread shows them).
    void SetDesktop(std::unique_ptr<IDesktop> desktop);
    IDesktop& Desktop();
    int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);
    int CheckMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                        const QString& checkLabel, bool& checked);
    QString OpenFileName(QWidget* owner, const QString& filter);
    QStringList OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix);
    QString FolderName(QWidget* owner, const QString& title);
    bool ShellOpen(const QString& target);

    // The program runs at most one worker at a time.
    bool StartWorker(std::function<void()> body) { return m_worker.Start(std::move(body)); }
    bool HasWorker() const { return m_worker.IsActive(); }
    // A run is under way, or its thread has cleared the flag but not yet ended
    // (for example while its last message is still open).
    bool IsBusy() const { return IsRunning() || HasWorker(); }
    // Clears the running flag and waits, with the user interface alive, until
    // the worker has ended.
    void StopWorkers();

    std::atomic<int> m_bRunning{0};
    QString m_strInputPath;
    int m_nMode = 1;
    CFileListCtrl* m_pFileList = nullptr;
    CLogFile m_fileLog;
    QString m_strOwnerPassword;
    QString m_strUserPassword;
    int m_nEncryptionLevel = 0;
    int m_bAllowPrinting = 0;
    int m_bAllowCopying = 0;
    int m_bAllowChanging = 0;
    int m_bAllowComments = 0;
    int m_bAllowFormFill = 0;
    int m_bAllowAccessibility = 0;
    int m_bAllowAssembly = 0;
    int m_bAllowHighResPrinting = 0;
    std::vector<FileInfoRecord> m_vecFileInfo;
    QString m_strOpenPassword;
    QString m_strLogPath;

    // Set once the main page has run: only that instance clears the temporary folder at exit.
    bool m_bRanMainPage = false;

private:
    // Closes the lock of the private folder and forgets the folder.
    void ReleasePrivateTempFolder() const;

    // The fresh private folder used in place of the usual one, and the lock
    // that holds it (-1 when none), so that no other start removes it.
    mutable std::mutex m_tempFolderLock;
    mutable QString m_strPrivateTempFolder;
    mutable int m_hPrivateTempLock = -1;
    std::unique_ptr<IDesktop> m_desktop;
    CWorkerThread m_worker;
};

extern CPelbrookProjApp theApp;
