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
#include <cstdlib>
#include <sys/stat.h>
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

// Removes the fallback folders that earlier runs left behind when they ended
// without clearing them (a crash). Called only while this instance holds the
// lock on the temporary folder, so no running instance of this user works in
// any of them. Only folders of this user, closed as mkdtemp makes them, go;
// a link, another user's folder or anything else of that name stays.
void RemoveFoldersOfEndedRuns(CPelbrookProjApp& app, const QString& tempRoot)
{
    QDirIterator entries(tempRoot, {kTempFolderName + QStringLiteral("-??????")},
                         QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        struct stat info {};
        if (lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700)
            continue;
        app.DeleteFolderTree(folder);
        QDir().rmdir(folder);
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

QString CPelbrookProjApp::GetTempFolder() const
{
    std::lock_guard guard(m_tempFolderLock);
    const QString usual = QDir::tempPath() + QLatin1Char('/') + kTempFolderName;
    const QString& current = m_strPrivateTempFolder.isEmpty() ? usual : m_strPrivateTempFolder;
    // The folder holds decrypted copies: a link or another user's folder in its place is never used.
    if (MakePrivateFolder(current))
        return current + QLatin1Char('/');
    // Kept for the rest of the run, so that work copies stay where they were put.
    QByteArray fresh = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (mkdtemp(fresh.data()))
        m_strPrivateTempFolder = QFile::decodeName(fresh);
    return (m_strPrivateTempFolder.isEmpty() ? usual + QStringLiteral("-XXXXXX") : m_strPrivateTempFolder)
        + QLatin1Char('/');
}

void CPelbrookProjApp::ClearTempFolder()
{
    const QString folder = GetTempFolder();
    if (QFileInfo::exists(folder)) {
        DeleteFolderTree(folder);
        QDir().rmdir(folder);
    }
    const QString tempRoot = QDir::tempPath();
    if (g_instanceGuard.HoldsTempLock(tempRoot))
        RemoveFoldersOfEndedRuns(*this, tempRoot);
}

void CPelbrookProjApp::DeleteFolderTree(const QString& folder)
{
    // What cannot be deleted stays. A link is removed itself, never followed.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.isDir() && !entry.isSymLink()) {
            DeleteFolderTree(entry.filePath());
            QDir().rmdir(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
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

