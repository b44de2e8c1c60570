// One engine instance: its last error, text result, analyses, direct-access
// handles and the loaded document with the changes to apply when it is
// saved. Every operation throws EngineError on failure; the C entries turn
// that into a result and an error code.
#pragma once

#include "DocumentAnalysis.h"
#include "Encryption.h"
#include "PdfDocument.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class EngineInstance final
{
public:
    std::mutex& Mutex() { return m_mutex; }
    int LastErrorCode() const { return m_lastError; }
    void SetLastErrorCode(int code, int systemError = 0)
    {
        m_lastError = code;
        m_lastSystemError = systemError;
    }
    int LastSystemErrorCode() const { return m_lastSystemError; }
    const std::u16string& TextResult() const { return m_textResult; }

    int AnalyseFile(const std::u16string& path, const std::u16string& password);
    const std::u16string& AnalysisInfo(int analysisId, int item);
    void DeleteAnalysis(int analysisId);

    int DAOpenFile(const std::u16string& path, const std::u16string& password);
    void DACloseFile(int handle);

    void Decrypt();
    void DecryptFile(const std::u16string& input, const std::u16string& output, const std::u16string& password);

    void LoadFromFile(const std::u16string& path, const std::u16string& password);
    void SetInformation(int key, const std::u16string& text);
    void Encrypt(const std::u16string& owner, const std::u16string& user, int strength, int permissions);
    void SaveToFile(const std::u16string& path);

private:
    struct LoadedDocument
    {
        PdfDocument document;
        bool encrypted = false;
        std::string minimumVersion;
        std::map<int, std::string> xmpValues;
        std::optional<EncryptionSettings> encryption;
    };

    PdfDocument TakeDocument(const std::string& path, const std::u16string& password);
    LoadedDocument& Loaded();

    std::mutex m_mutex;
    int m_lastError = 0;
    int m_lastSystemError = 0;
    std::u16string m_textResult;
    int m_nextAnalysisId = 1;
    std::map<int, AnalysisItems> m_analyses;
    // The last analysed document, kept for a following load or decryption
    // of the same unchanged file, so a batch parses each file once.
    std::optional<PdfDocument> m_analysed;
    int m_nextHandle = 1;
    std::map<int, std::shared_ptr<QPDF>> m_handles;
    std::optional<LoadedDocument> m_loaded;
};
