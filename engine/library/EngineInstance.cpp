/*
 * Handles the engine's calls for one instance. It keeps analyses by id, documents opened through
 * DAOpenFile by handle, and one loaded document together with its pending changes. SetInformation
 * and Encrypt only record these changes; SaveToFile applies them and writes the file. The document
 * opened by AnalyseFile is kept so that a following DecryptFile or LoadFromFile of the same
 * unchanged file can reuse it through TakeDocument. SetInformation, Encrypt and SaveToFile need an
 * earlier LoadFromFile, otherwise Loaded throws.
 */
#include "EngineInstance.h"

#include "EngineError.h"
#include "PageTree.h"
#include "TextCodec.h"
#include "XmpMetadata.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <regex>

namespace {

// Keys 0 to 8 index kInfoKeys. Key 0 sets the version and has no /Info key.
constexpr int kKeyVersion = 0;
constexpr int kKeyModDate = 8;

const char* const kInfoKeys[] = {nullptr,     "/Author",   "/Title",        "/Subject", "/Keywords",
                                 "/Creator",  "/Producer", "/CreationDate", "/ModDate"};

bool IsVersionText(const std::string& text)
{
    // For example, "1.7" and "1.10" match, while "17" and "1.7a" do not.
    static const std::regex version("[0-9]\\.[0-9]{1,2}");
    return text.size() <= 4 && std::regex_match(text, version);
}

QPDFObjectHandle InfoDictionary(QPDF& pdf)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A missing /Info, or one that is not a dictionary, is replaced with a new indirect
    // dictionary.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    return info;
}

} // namespace

PdfDocument EngineInstance::TakeDocument(const std::string& path, const std::u16string& password)
{
    // The kept document is taken out in every case, so it is reused at most once.
    std::optional<PdfDocument> analysed = std::move(m_analysed);
    m_analysed.reset();
    if (analysed && analysed->path == path
        && (analysed->password == password || !analysed->pdf->isEncrypted())
        && StatInputFile(path) == analysed->input->Identity())
        return std::move(*analysed);
    analysed.reset();
    return OpenPdfDocument(path, password);
}

EngineInstance::LoadedDocument& EngineInstance::Loaded()
{
    if (!m_loaded)
        throw EngineError{ErrorCode::kEncryptFailed};
    return *m_loaded;
}

int EngineInstance::AnalyseFile(const std::u16string& path, const std::u16string& password)
{
    // Reset first, so that an open that fails leaves no document from an earlier analysis.
    m_analysed.reset();
    PdfDocument document = OpenPdfDocument(Utf16ToUtf8(path), password);
    AnalysisItems items = AnalyseDocument(document, path);
    const int id = m_nextAnalysisId++;
    m_analyses.emplace(id, std::move(items));
    m_analysed = std::move(document);
    return id;
}

const std::u16string& EngineInstance::AnalysisInfo(int analysisId, int item)
{
    // Cleared first, so a call that throws leaves the result empty. The returned reference stays
    // valid until the next call.
    m_textResult.clear();
    const auto found = m_analyses.find(analysisId);
    if (found == m_analyses.end() || item < 0 || item >= kAnalysisItemCount)
        throw EngineError{ErrorCode::kInvalidHandle};
    m_textResult = found->second[item];
    return m_textResult;
}

void EngineInstance::DeleteAnalysis(int analysisId)
{
    if (m_analyses.erase(analysisId) == 0)
        throw EngineError{ErrorCode::kInvalidHandle};
}

int EngineInstance::DAOpenFile(const std::u16string& path, const std::u16string& password)
{
    PdfDocument document = OpenPdfDocument(Utf16ToUtf8(path), password);
    const int handle = m_nextHandle++;
    // Only the QPDF object is kept under the handle; the rest of the PdfDocument is dropped.
    m_handles.emplace(handle, std::move(document.pdf));
    return handle;
}

void EngineInstance::DACloseFile(int handle)
{
    if (m_handles.erase(handle) == 0)
        throw EngineError{ErrorCode::kInvalidHandle};
}

void EngineInstance::Decrypt()
{
    // Only marks the document. SaveToFile then drops the encryption unless Encrypt has set new
    // settings.
    if (m_loaded)
        m_loaded->encrypted = false;
}

void EngineInstance::DecryptFile(const std::u16string& input, const std::u16string& output,
                                 const std::u16string& password)
{
    const std::string outputPath = Utf16ToUtf8(output);
    PdfDocument document = TakeDocument(Utf16ToUtf8(input), password);
    RefuseToOverwrite(outputPath, document.input->Identity());
    // The decrypted copy is created readable and writable by its owner only.
    WritePdfDocument(document, outputPath, kPrivateFileMode,
                     [](QPDFWriter& writer) { writer.setPreserveEncryption(false); });
}

void EngineInstance::LoadFromFile(const std::u16string& path, const std::u16string& password)
{
    // Reset first, so that a load that fails leaves nothing loaded.
    m_loaded.reset();
    LoadedDocument loaded;
    loaded.document = TakeDocument(Utf16ToUtf8(path), password);
    loaded.encrypted = loaded.document.pdf->isEncrypted();
    m_loaded = std::move(loaded);
}

void EngineInstance::SetInformation(int key, const std::u16string& text)
{
    LoadedDocument& loaded = Loaded();
    if (key < kKeyVersion || key > kKeyModDate)
        throw EngineError{ErrorCode::kKeyOutOfRange};
    // Information cannot be changed while the loaded file is still encrypted, or after Encrypt.
    if (loaded.encrypted || loaded.encryption)
        throw EngineError{ErrorCode::kInformationEncrypted};
    const std::string utf8 = Utf16ToUtf8(text);
    if (key == kKeyVersion) {
        // Text that is not a version clears any earlier minimum version. For example, "2.0" is
        // kept, while "two" clears it.
        loaded.minimumVersion = IsVersionText(utf8) ? utf8 : std::string();
        return;
    }
    ReadDocument(loaded.document, [&] {
        InfoDictionary(*loaded.document.pdf)
            .replaceKey(kInfoKeys[key], QPDFObjectHandle::newString(Utf8ToPdfText(utf8)));
    });
    // The same value is kept by key so that SaveToFile can write it into the XMP packet as well.
    loaded.xmpValues[key] = utf8;
}

void EngineInstance::Encrypt(const std::u16string& owner, const std::u16string& user, int strength,
                             int permissions)
{
    LoadedDocument& loaded = Loaded();
    // A file that is still encrypted must first be marked with Decrypt. A second Encrypt is
    // refused.
    if (loaded.encrypted)
        throw EngineError{ErrorCode::kEncryptEncrypted};
    if (loaded.encryption)
        throw EngineError{ErrorCode::kAlreadyEncrypted};
    loaded.encryption = MakeEncryptionSettings(owner, user, strength, permissions);
}

void EngineInstance::SaveToFile(const std::u16string& path)
{
    LoadedDocument& loaded = Loaded();
    const std::string target = Utf16ToUtf8(path);
    RefuseToOverwrite(target, loaded.document.input->Identity());
    QPDF& pdf = *loaded.document.pdf;
    ReadDocument(loaded.document, [&] {
        // A packet may decode to what any one stream of its document may.
        if (!loaded.xmpValues.empty())
            UpdateXmpMetadata(pdf, loaded.xmpValues, loaded.document.decodeBudget->filterLimit);
        KeepOnlyStandardTrailerKeys(pdf);
        CutPageTreeLoops(pdf);
        CountPages(pdf); // a document saved without analysis is refused for the same trees
    });
    // Never more open than its input, as cp gives a copy: whoever may read the
    // copy may open it when it has no open password.
    WritePdfDocument(loaded.document, target, loaded.document.input->ReadWriteBits(), [&loaded](QPDFWriter& writer) {
        // Version text that was refused or never given leaves the version to the writer.
        if (!loaded.minimumVersion.empty())
            writer.setMinimumPDFVersion(loaded.minimumVersion);
        if (loaded.encryption)
            ApplyEncryption(writer, *loaded.encryption);
        else if (!loaded.encrypted)
            writer.setPreserveEncryption(false);
    });
}
