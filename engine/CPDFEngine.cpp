#include "CPDFEngine.h"

#include "CPelbrookProjApp.h"
#include "VarneloEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <link.h>
#include <mutex>

namespace {

constexpr char kFileName[] = "libVarneloEngine.so";

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString LibraryFailure(const QString& reason)
{
    QString text = QStringLiteral("The PDF engine could not be loaded: ") + QLatin1String(kFileName);
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    return text;
}

QString LastLoaderError()
{
    return QString::fromLocal8Bit(dlerror());
}

// The program's folder stays where it is while the program runs.
const QByteArray& BesideProgram()
{
    static const QByteArray path =
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kFileName)));
    return path;
}

// The executable's folder first, then the system's search path. Null when
// neither loads, with the reason in failure.
void* OpenLibrary(QString& failure)
{
    // Every symbol is bound now, so a library that does not fit this system
    // fails here rather than in the middle of a save.
    constexpr int kMode = RTLD_NOW | RTLD_LOCAL;
    if (void* library = dlopen(BesideProgram().constData(), kMode))
        return library;
    // A copy beside the program that cannot be loaded (a library it needs is
    // missing) gives the reason worth telling.
    QString reason = LastLoaderError();
    if (void* library = dlopen(kFileName, kMode))
        return library;
    if (!QFileInfo::exists(QFile::decodeName(BesideProgram())))
        reason = LastLoaderError();
    failure = LibraryFailure(reason);
    return nullptr;
}

// The file the loader took the library from.
QByteArray LoadedFile(void* library)
{
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return kFileName;
    return map->l_name;
}

// Once a library has served, one reference to it stays for the life of the
// process. A search or a batch makes one engine object after another, and
// without it the end of each would unload the library, libqpdf with it, for
// the next object to map, relocate and initialise them again.
void KeepForTheProcess(void* library)
{
    static std::once_flag kept;
    std::call_once(kept, [library] { dlopen(LoadedFile(library).constData(), RTLD_NOW | RTLD_NOLOAD); });
}

std::mutex g_loadLock;
QString g_lastFailure;  // what GetErrorText gives for ErrorCode::kEngineUnavailable
QString g_failureShown; // the failure the user was told of since the last load that served

// The user is told once while the same failure repeats: a batch or a search
// without the library makes an engine object per file. A library put in place
// serves the next object, and a failure after it, or for another reason, is
// told again.
void NoteLoadFailure(const QString& text)
{
    {
        std::lock_guard lock(g_loadLock);
        g_lastFailure = text;
        if (g_failureShown == text)
            return;
        g_failureShown = text;
    }
    theApp.MessageBox(nullptr, text, kProductTitle, MB_ICONINFORMATION);
}

void NoteLoadServed()
{
    std::lock_guard lock(g_loadLock);
    g_failureShown.clear();
}

} // namespace

struct CPDFEngine::Entries
{
    decltype(&DPLCreateLibrary) CreateLibrary = nullptr;
    decltype(&DPLReleaseLibrary) ReleaseLibrary = nullptr;
    decltype(&DPLLastErrorCode) LastErrorCode = nullptr;
    decltype(&DPLAnalyseFile) AnalyseFile = nullptr;
    decltype(&DPLGetAnalysisInfo) GetAnalysisInfo = nullptr;
    decltype(&DPLStringResultLength) StringResultLength = nullptr;
    decltype(&DPLDeleteAnalysis) DeleteAnalysis = nullptr;
    decltype(&DPLDAOpenFile) DAOpenFile = nullptr;
    decltype(&DPLDACloseFile) DACloseFile = nullptr;
    decltype(&DPLDecrypt) Decrypt = nullptr;
    decltype(&DPLDecryptFile) DecryptFile = nullptr;
    decltype(&DPLLoadFromFile) LoadFromFile = nullptr;
    decltype(&DPLSetInformation) SetInformation = nullptr;
    decltype(&DPLEncodePermissions) EncodePermissions = nullptr;
    decltype(&DPLEncrypt) Encrypt = nullptr;
    decltype(&DPLSaveToFile) SaveToFile = nullptr;
    // Our own additions: null when the library does not have them.
    decltype(&DPLLastSystemErrorCode) LastSystemErrorCode = nullptr;
    decltype(&DPLPasswordFitsStrength) PasswordFitsStrength = nullptr;
    decltype(&DPLPasswordsCoincide) PasswordsCoincide = nullptr;

    // Null when the library lacks an entry every engine has; failure then names it.
    static std::unique_ptr<const Entries> Resolve(void* library, QString& failure)
    {
        auto entries = std::make_unique<Entries>();
        const char* missing = nullptr;
        auto resolve = [&](auto& entry, const char* name, bool required = true) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
            if (!entry && required && !missing)
                missing = name;
        };
        Entries& e = *entries;
        resolve(e.CreateLibrary, "DPLCreateLibrary");
        resolve(e.ReleaseLibrary, "DPLReleaseLibrary");
        resolve(e.LastErrorCode, "DPLLastErrorCode");
        resolve(e.AnalyseFile, "DPLAnalyseFile");
        resolve(e.GetAnalysisInfo, "DPLGetAnalysisInfo");
        resolve(e.StringResultLength, "DPLStringResultLength");
        resolve(e.DeleteAnalysis, "DPLDeleteAnalysis");
        resolve(e.DAOpenFile, "DPLDAOpenFile");
        resolve(e.DACloseFile, "DPLDACloseFile");
        resolve(e.Decrypt, "DPLDecrypt");
        resolve(e.DecryptFile, "DPLDecryptFile");
        resolve(e.LoadFromFile, "DPLLoadFromFile");
        resolve(e.SetInformation, "DPLSetInformation");
        resolve(e.EncodePermissions, "DPLEncodePermissions");
        resolve(e.Encrypt, "DPLEncrypt");
        resolve(e.SaveToFile, "DPLSaveToFile");
        resolve(e.LastSystemErrorCode, "DPLLastSystemErrorCode", false);
        resolve(e.PasswordFitsStrength, "DPLPasswordFitsStrength", false);
        resolve(e.PasswordsCoincide, "DPLPasswordsCoincide", false);
        if (!missing)
            return entries;
        failure = QStringLiteral("The PDF engine could not be loaded: %1 lacks the entry %2")
                      .arg(QFile::decodeName(LoadedFile(library)), QLatin1String(missing));
        return nullptr;
    }
};

CPDFEngine::CPDFEngine()
{
    QString failure;
    m_library = OpenLibrary(failure);
    if (m_library)
        m_entries = Entries::Resolve(m_library, failure);
    if (!m_entries) {
        // Nothing of a library that failed stays loaded: one put in its place is read afresh.
        if (m_library)
            dlclose(m_library);
        m_library = nullptr;
        NoteLoadFailure(failure);
        return;
    }
    KeepForTheProcess(m_library);
    NoteLoadServed();
    m_instance = m_entries->CreateLibrary();
}

CPDFEngine::~CPDFEngine()
{
    if (m_instance > 0)
        m_entries->ReleaseLibrary(m_instance);
    if (m_library)
        dlclose(m_library);
}

QString CPDFEngine::LoadFailureText()
{
    std::lock_guard lock(g_loadLock);
    return g_lastFailure.isEmpty() ? LibraryFailure(QString()) : g_lastFailure;
}

int CPDFEngine::LastErrorCode()
{
    return IsLoaded() ? m_entries->LastErrorCode(m_instance) : ErrorCode::kEngineUnavailable;
}

int CPDFEngine::LastSystemErrorCode()
{
    return IsLoaded() && m_entries->LastSystemErrorCode ? m_entries->LastSystemErrorCode(m_instance) : 0;
}

int CPDFEngine::AnalyseFile(const QString& path, const QString& password)
{
    return IsLoaded() ? m_entries->AnalyseFile(m_instance, Utf16(path), Utf16(password)) : 0;
}

QString CPDFEngine::GetAnalysisInfo(int analysisId, int item)
{
    if (!IsLoaded())
        return {};
    const char16_t* text = m_entries->GetAnalysisInfo(m_instance, analysisId, item);
    if (!text)
        return {};
    return QString::fromUtf16(text, m_entries->StringResultLength(m_instance));
}

int CPDFEngine::DeleteAnalysis(int analysisId)
{
    return IsLoaded() ? m_entries->DeleteAnalysis(m_instance, analysisId) : 0;
}

int CPDFEngine::DAOpenFile(const QString& path, const QString& password)
{
    return IsLoaded() ? m_entries->DAOpenFile(m_instance, Utf16(path), Utf16(password)) : 0;
}

int CPDFEngine::DACloseFile(int handle)
{
    return IsLoaded() ? m_entries->DACloseFile(m_instance, handle) : 0;
}

int CPDFEngine::Decrypt()
{
    return IsLoaded() ? m_entries->Decrypt(m_instance) : 0;
}

int CPDFEngine::DecryptFile(const QString& inputPath, const QString& outputPath, const QString& password)
{
    return IsLoaded() ? m_entries->DecryptFile(m_instance, Utf16(inputPath), Utf16(outputPath), Utf16(password))
                      : 0;
}

int CPDFEngine::LoadFromFile(const QString& path, const QString& password)
{
    return IsLoaded() ? m_entries->LoadFromFile(m_instance, Utf16(path), Utf16(password)) : 0;
}

int CPDFEngine::SetInformation(int key, const QString& text)
{
    return IsLoaded() ? m_entries->SetInformation(m_instance, key, Utf16(text)) : 0;
}

int CPDFEngine::EncodePermissions(int print, int copy, int change, int comments, int formFill,
                                  int accessibility, int assembly, int highResPrint)
{
    return IsLoaded() ? m_entries->EncodePermissions(m_instance, print, copy, change, comments, formFill,
                                                     accessibility, assembly, highResPrint)
                      : 0;
}

int CPDFEngine::Encrypt(const QString& owner, const QString& user, int strength, int permissions)
{
    return IsLoaded() ? m_entries->Encrypt(m_instance, Utf16(owner), Utf16(user), strength, permissions) : 0;
}

int CPDFEngine::SaveToFile(const QString& path)
{
    return IsLoaded() ? m_entries->SaveToFile(m_instance, Utf16(path)) : 0;
}

int CPDFEngine::PasswordFitsStrength(const QString& password, int strength)
{
    if (!IsLoaded())
        return 0;
    if (!m_entries->PasswordFitsStrength)
        return 1;
    return m_entries->PasswordFitsStrength(m_instance, Utf16(password), strength);
}

int CPDFEngine::PasswordsCoincide(const QString& owner, const QString& user, int strength)
{
    if (!IsLoaded() || !m_entries->PasswordsCoincide)
        return 0;
    return m_entries->PasswordsCoincide(m_instance, Utf16(owner), Utf16(user), strength);
}
