#include "ListWorkers.h"

#include "CFileListCtrl.h"
#include "CKeyboardReturn.h"
#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CWordEllipsisLabel.h"
#include "ProtectionSteps.h"
#include "UiThread.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

const QString kCheckLabel = QStringLiteral("Do not show again");

// A file picked in the root folder may come back with the separator doubled;
// folding it makes one path of the two routes to the same file.
QString FoldDoubledSeparators(QString path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

QString JoinPath(const QString& folder, QByteArrayView name)
{
    const QString text = QFile::decodeName(name.toByteArray());
    return folder.endsWith(QLatin1Char('/')) ? folder + text : folder + QLatin1Char('/') + text;
}

// Compared as the bytes the system gave: most entries of a tree are no PDF
// files, and they need not become text at all.
bool HasExtension(QByteArrayView name, const QByteArray& extension)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 &&
           qstrnicmp(name.data() + dot + 1, name.size() - dot - 1, extension.constData(), extension.size()) == 0;
}

// A folder, or a link to one: links are followed, as everywhere in the search.
bool IsFolder(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

void ShowFinalTexts(CMultipleFilesDlg* page)
{
    const int rows = RunOnUiThread([page] { return page->m_listFiles->GetItemCount(); });
    if (rows == 0) {
        RunOnUiThread([page] {
            page->m_staticCounter->clear();
            page->m_staticStatus->setText(QStringLiteral("Add files to continue the process."));
        });
        return;
    }
    const QString total = QStringLiteral("Total number of files: [%1]").arg(rows);
    theApp.Log(total);
    RunOnUiThread([page, total] {
        page->m_staticCounter->setText(total);
        page->m_staticStatus->setText(QStringLiteral("Click next to continue the process."));
    });
}

// Shows one of the worker's dialogs, which have no owner, over the page, and
// gives the page the keyboard back when it closes. The window that has the
// keyboard as the dialog opens may be none: without a window manager the X
// server drops the keyboard when the box before closes, and the page that
// box gave it back to may not have it yet.
template <typename F>
auto OverPage(CMultipleFilesDlg* page, F&& show)
{
    return RunOnUiThread([page, &show] {
        const CKeyboardReturn keyboardReturn(page);
        return show();
    });
}

// The kit's box with "Do not show again"; checked receives the check box's state.
int AskWithCheckBox(CMultipleFilesDlg* page, const QString& text, unsigned style, bool& checked)
{
    return OverPage(page,
                    [&] { return theApp.CheckMessageBox(nullptr, text, kProductTitle, style, kCheckLabel, checked); });
}

// Asks for the open password of path; IDOK with the password taken, or the prompt's refusal.
std::pair<int, QString> AskOpenPassword(CMultipleFilesDlg* page, const QString& path)
{
    return RunOnUiThread([page, &path] {
        theApp.m_strInputPath = path;
        CPDFFilePasswordDlg prompt(path);
        const int result = prompt.DoModal(page);
        return std::pair<int, QString>(result, prompt.Password());
    });
}

} // namespace

unsigned AddFilesThreadProc(CMultipleFilesDlg* page)
{
    bool duplicatesSilenced = false;
    RunOnUiThread([] { theApp.m_vecFileInfo.clear(); });
    const QStringList names = OverPage(page, [] {
        return theApp.OpenFileNames(nullptr, QStringLiteral("PDF File(s) (*.pdf)"), QStringLiteral("pdf"));
    });
    if (!names.isEmpty()) {
        RunOnUiThread([page] { page->m_staticStatus->setText(QStringLiteral("Please wait while process is running.")); });
        theApp.SetRunning(1);
        const int count = int(names.size());
        RunOnUiThread([page, count] {
            page->m_btnStop->show();
            page->m_progress->show();
            page->m_staticCounter->clear();
            page->m_progress->setRange(0, count);
            page->m_progress->setValue(0);
        });
        page->m_bSkipProtectedFiles = 0;
        page->m_rowFeed.Start(page->m_listFiles);
        int index = 0;
        for (const QString& name : names) {
            if (!theApp.IsRunning())
                break;
            ++index;
            const QString path = FoldDoubledSeparators(name);
            if (page->IsNotInList(path)) {
                if (!QFileInfo::exists(path))
                    continue;
                page->AddFileToList(path);
                page->m_rowFeed.Flush();
                RunOnUiThread([page, index] { page->m_progress->setValue(index); });
            } else if (!duplicatesSilenced) {
                bool checked = false;
                const int answer = AskWithCheckBox(page, path + QStringLiteral("already exist in the list."),
                                                   MB_OK | MB_ICONINFORMATION, checked);
                duplicatesSilenced = answer == IDOK && checked;
            }
        }
        page->m_rowFeed.Finish();
        RunOnUiThread([page, count] { page->m_progress->setValue(count); });
    }
    RunOnUiThread([page] {
        page->m_btnStop->hide();
        page->m_progress->hide();
    });
    theApp.SetRunning(0);
    ShowFinalTexts(page);
    return 1;
}

unsigned SearchFolderThreadProc(CMultipleFilesDlg* page)
{
    const QString folder = theApp.FolderName(page, QStringLiteral("Select folder to search file(s)")).trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 1;
    RunOnUiThread([page] { page->m_staticCounter->clear(); });
    theApp.SetRunning(1);
    RunOnUiThread([page] {
        page->m_staticStatus->setText(QStringLiteral("Please wait while process is running."));
        page->m_progress->show();
        page->m_btnStop->show();
        page->m_progress->setRange(0, 0);
        page->m_progress->setValue(0);
    });
    page->SearchFolder(folder, QStringLiteral("pdf"));
    RunOnUiThread([page] { page->m_progress->setRange(0, 100); });
    theApp.SetRunning(0);
    RunOnUiThread([page] {
        page->m_btnStop->hide();
        page->m_progress->hide();
    });
    ShowFinalTexts(page);
    return 1;
}

void CMultipleFilesDlg::SearchFolder(const QString& folder, const QString& extension)
{
    std::set<FolderId> searched;
    m_rowFeed.Start(m_listFiles);
    SearchTree(folder, QFile::encodeName(extension), searched);
    m_rowFeed.Finish();
}

void CMultipleFilesDlg::SearchTree(const QString& folder, const QByteArray& extension, std::set<FolderId>& searched)
{
    const QByteArray encoded = QFile::encodeName(folder);
    // A folder met again through a link is not searched twice, so no link leads into a loop.
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0 || !searched.insert({info.st_dev, info.st_ino}).second)
        return;

    // Read entry by entry from the system: std::filesystem parses a path for
    // every entry, which cost about as much as loading the PDF files found.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encoded.constData()), ::closedir);
    if (!dir)
        return;
    // An unreadable folder, or one that fails part way, ends its own search only.
    while (theApp.IsRunning()) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        m_rowFeed.FlushWhenDue();
        if (IsFolder(dir.get(), *entry)) {
            SearchTree(JoinPath(folder, name), extension, searched);
            continue;
        }
        if (!HasExtension(name, extension))
            continue;
        const QString full = JoinPath(folder, name);
        const int before = m_rowFeed.RowCount();
        if (!m_rowFeed.Contains(full) && QFileInfo::exists(full))
            AddFileToList(full);
        if (before > 0)
            m_rowFeed.EnsureVisible(before - 1);
    }
}

int CMultipleFilesDlg::IsNotInList(const QString& path)
{
    return RunOnUiThread([this, &path] { return m_listFiles->Contains(path) ? 0 : 1; });
}

void CMultipleFilesDlg::AddFileToList(const QString& path)
{
    CPDFEngine engine;
    if (engine.LoadFromFile(path, QString())) {
        m_rowFeed.Append(path, QString());
        theApp.Log(QStringLiteral("PDF file: ") + path);
        return;
    }
    const int code = engine.LastErrorCode();
    if (code <= 0)
        return;
    // A box may follow: the files found before this one are listed by then.
    m_rowFeed.Flush();
    if (code != ErrorCode::kInvalidPassword) {
        Message(FailureReport(engine, path, code));
        return;
    }
    if (m_bSkipProtectedFiles == 1)
        return;
    bool checked = false;
    const int answer = AskWithCheckBox(
        this, path + QStringLiteral(" \r\nFile is password protected, please enter password to continue the process."),
        MB_OKCANCEL | MB_ICONINFORMATION, checked);
    if (answer != IDOK)
        return;
    if (checked) {
        m_bSkipProtectedFiles = 1;
        return;
    }
    const auto [result, password] = AskOpenPassword(this, path);
    if (result != IDOK) {
        Message(QStringLiteral("Please enter valid password to add the pdf file in list."));
        return;
    }
    if (password.isEmpty())
        return;
    m_rowFeed.Append(path, password);
    theApp.Log(QStringLiteral("PDF file: ") + path);
    theApp.Log(QStringLiteral("PDF file Password: ") + CFileListCtrl::kPasswordMask);
}
