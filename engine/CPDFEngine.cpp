#include "CPDFEngine.h"

#include "CPelbrookProjApp.h"
#include "VarneloEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <atomic>
#include <memory>

namespace {

constexpr const char* kLibraryName = "VarneloEngine";

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Reported once per run: a missing library makes every operation fail, and
// one message says why.
std::atomic_flag g_loadFailureShown = ATOMIC_FLAG_INIT;

} // namespace

struct CPDFEngine::Entries
{
    decltype(&DPLCreateLibrary) CreateLibrary = nullptr;
    decltype(&DPLReleaseLibrary) ReleaseLibrary = nullptr;
    decltype(&DPLLastErrorCode) LastErrorCode = nullptr;
    decltype(&DPLLastSystemErrorCode) LastSystemErrorCode = nullptr;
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
};

CPDFEngine::CPDFEngine()
    : m_entries(Bind())
{
    if (!m_entries) {
        if (!g_loadFailureShown.test_and_set())
            theApp.MessageBox(nullptr, LoadFailureText(), kProductTitle, MB_ICONINFORMATION);
        return;
    }
    m_instance = m_entries->CreateLibrary();
}

CPDFEngine::~CPDFEngine()
{
    if (m_instance > 0)
        m_entries->ReleaseLibrary(m_instance);
}

QString CPDFEngine::LoadFailureText()
{
    return QStringLiteral("The PDF engine could not be loaded: lib%1.so").arg(QLatin1String(kLibraryName));
}

// The library is loaded and its entries found once, by the first engine
// object, and stay for the life of the process: a batch or a search makes
// one engine object per file, and loading, unloading and looking up the
// entries each time would cost a good part of the work.
const CPDFEngine::Entries* CPDFEngine::Bind()
{
    static const std::unique_ptr<const Entries> entries = Resolve();
    return entries.get();
}

std::unique_ptr<const CPDFEngine::Entries> CPDFEngine::Resolve()
{
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QStringLiteral("lib%1.so").arg(QLatin1String(kLibraryName)));
    QLibrary library(besideProgram);
    if (!library.load()) {
        library.setFileName(QLatin1String(kLibraryName));
        if (!library.load())
            return nullptr;
    }
    auto entries = std::make_unique<Entries>();
    auto resolve = [&library](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library.resolve(name));
        return entry != nullptr;
    };
    Entries& e = *entries;
    const bool complete = resolve(e.CreateLibrary, "DPLCreateLibrary") && resolve(e.ReleaseLibrary, "DPLReleaseLibrary")
        && resolve(e.LastErrorCode, "DPLLastErrorCode")
        && resolve(e.LastSystemErrorCode, "DPLLastSystemErrorCode") && resolve(e.AnalyseFile, "DPLAnalyseFile")
        && resolve(e.GetAnalysisInfo, "DPLGetAnalysisInfo")
        && resolve(e.StringResultLength, "DPLStringResultLength")
        && resolve(e.DeleteAnalysis, "DPLDeleteAnalysis") && resolve(e.DAOpenFile, "DPLDAOpenFile")
        && resolve(e.DACloseFile, "DPLDACloseFile") && resolve(e.Decrypt, "DPLDecrypt")
        && resolve(e.DecryptFile, "DPLDecryptFile") && resolve(e.LoadFromFile, "DPLLoadFromFile")
        && resolve(e.SetInformation, "DPLSetInformation")
        && resolve(e.EncodePermissions, "DPLEncodePermissions") && resolve(e.Encrypt, "DPLEncrypt")
        && resolve(e.SaveToFile, "DPLSaveToFile");
    // QLibrary leaves the library loaded when it goes.
    return complete ? std::move(entries) : nullptr;
}

int CPDFEngine::LastErrorCode()
{
    return IsLoaded() ? m_entries->LastErrorCode(m_instance) : ErrorCode::kEngineUnavailable;
}

int CPDFEngine::LastSystemErrorCode()
{
    return IsLoaded() ? m_entries->LastSystemErrorCode(m_instance) : 0;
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
