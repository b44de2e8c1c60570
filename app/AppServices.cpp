// The services every page and worker shares.
#include "CPelbrookProjApp.h"
#include "CSingleInstanceGuard.h"
#include "PrivateFolder.h"

#include "CPDFEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace {

struct ErrorText
{
    int code;
    const char* text;
};

constexpr std::array<ErrorText, 22> kErrorTexts{{
    {101, "The Strength parameter passed to the Encrypt function was invalid."},
    {102, "The Permissions parameter passed to the Encrypt function was invalid. Use the EncodePermissions "
          "function to construct a value for this parameter."},
    {103, "The Encrypt function was used on a document that was already encrypted."},
    {104, "The Encrypt function failed for an unknown reason."},
    {201, "The SetInformation function failed because the document is encrypted."},
    {202, "The Key parameter passed to the SetInformation function was out of range."},
    {301, "An invalid combination of barcode and option was sent to the DrawBarcode function."},
    {302, "Non-numeric characters were sent to DrawBarcode using EAN-13."},
    {303, "The EAN-13 barcode has an invalid checksum character."},
    {401, "Could not open input file"},
    {402, "Output file already exists and could not be deleted."},
    {403, "Could not open output file."},
    {404, "Invalid password."},
    {405, "Document is not encrypted."},
    {406, "Document is already encrypted."},
    {407, "Invalid encryption strength."},
    {408, "Invalid permissions."},
    {409, "Invalid file structure, file is damaged."},
    {410, "One of the input files is encrypted."},
    {411, "File not found."},
    {412, "Invalid page range list."},
    {501, "The specified FileHandle was invalid."},
}};

const QString kTempFolderName = QStringLiteral("VarneloPelbrookTmp");
const QString kHelpFileName = QStringLiteral("Varnelo Pelbrook.chm");

// The user's temporary folder. Qt gives the empty text when TMPDIR names no
// folder that exists; the name itself then serves, so that what is made
// there fails with the system's reason instead of landing elsewhere.
QString TempRoot()
{
    const QString root = QDir::tempPath();
    return root.isEmpty() ? QDir::cleanPath(qEnvironmentVariable("TMPDIR")) : root;
}

// Every entry of the folder but the one named except; what cannot be deleted stays.
void DeleteEntries(CPelbrookProjApp& app, const QString& folder, const QString& except)
{
    // A link is removed itself, never followed.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.fileName() == except)
            continue;
        if (entry.isDir() && !entry.isSymLink()) {
            app.DeleteFolderTree(entry.filePath());
            QDir().rmdir(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

// Removes the private folders of runs that have ended without clearing them
// (a crash, a kill): those that no running instance holds. Only folders of
// this user, closed as mkdtemp makes them, go; a link, another user's folder
// or anything else of that name stays.
void RemoveFoldersOfEndedRuns(CPelbrookProjApp& app, const QString& tempRoot)
{
    QDirIterator entries(tempRoot, {kTempFolderName + QStringLiteral("-??????")},
                         QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        const int lock = TakeAbandonedFolder(folder);
        if (lock < 0)
            continue;
        // The hold file goes last: a run that has just made this folder and
        // makes its hold file anew after that keeps the folder.
        DeleteEntries(app, folder, kHoldFileName);
        QFile::remove(folder + QLatin1Char('/') + kHoldFileName);
        QDir().rmdir(folder);
        close(lock);
    }
}

bool HasHelpViewer()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/vnd.ms-htmlhelp")});
    return query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QString CPelbrookProjApp::GetErrorText(int code) const
{
    if (code == ErrorCode::kEngineUnavailable)
        return CPDFEngine::LoadFailureText();
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return {};
}

QString CPelbrookProjApp::GetTempFolder(int* error) const
{
    std::lock_guard guard(m_tempFolderLock);
    const QString root = TempRoot();
    const QString usual = root + QLatin1Char('/') + kTempFolderName;
    if (error)
        *error = 0;
    // Kept for the rest of the run, so that work copies stay where they were put.
    if (m_hPrivateTempLock >= 0) {
        if (HoldsFolder(m_hPrivateTempLock, m_strPrivateTempFolder))
            return m_strPrivateTempFolder + QLatin1Char('/');
        ReleasePrivateTempFolder();
    }
    // Every start of this user in this temporary folder finds the usual folder
    // by its name, and each clears it as it starts: it is used only while the
    // lock beside it keeps the others out. It holds decrypted copies, so a link
    // or another user's folder in its place is never used either.
    if (g_instanceGuard.HoldsTempLock(root) && MakePrivateFolder(usual))
        return usual + QLatin1Char('/');
    const int lock = MakeHeldFolder(usual + QStringLiteral("-XXXXXX"), m_strPrivateTempFolder);
    if (lock < 0) {
        // Nothing may be written there: the caller tells the folder and the reason.
        if (error)
            *error = errno;
        return usual + QLatin1Char('/');
    }
    m_hPrivateTempLock = lock;
    return m_strPrivateTempFolder + QLatin1Char('/');
}

void CPelbrookProjApp::ClearTempFolder()
{
    int error = 0;
    const QString folder = GetTempFolder(&error);
    if (error == 0) {
        DeleteFolderTree(folder);
        QDir().rmdir(folder);
    }
    {
        std::lock_guard guard(m_tempFolderLock);
        ReleasePrivateTempFolder();
    }
    RemoveFoldersOfEndedRuns(*this, TempRoot());
}

void CPelbrookProjApp::ReleasePrivateTempFolder() const
{
    if (m_hPrivateTempLock >= 0)
        close(m_hPrivateTempLock);
    m_hPrivateTempLock = -1;
    m_strPrivateTempFolder.clear();
}

void CPelbrookProjApp::DeleteFolderTree(const QString& folder)
{
    DeleteEntries(*this, folder, QString());
}

void CPelbrookProjApp::OpenHelpFile()
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString helpFile = folder + kHelpFileName;
    if (!QFileInfo::exists(helpFile)) {
        MessageBox(nullptr, QStringLiteral("Varnelo Pelbrook help file not found, please re-install the software."),
                   kProductTitle, MB_ICONINFORMATION);
        return;
    }
    // Without a compiled-help viewer the same pages open in the browser.
    ShellOpen(HasHelpViewer() ? helpFile : folder + QStringLiteral("help/index.html"));
}

