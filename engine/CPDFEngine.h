// One PDF engine instance for one operation on one thread. The library is
// loaded by name (the executable's folder first, then the system's search
// path) when the first object is made; the destructor releases the engine
// instance on every way out.
#pragma once

#include "ErrorCodes.h"

#include <QString>
#include <array>
#include <memory>

class CPDFEngine final
{
public:
    CPDFEngine();
    ~CPDFEngine();
    CPDFEngine(const CPDFEngine&) = delete;
    CPDFEngine& operator=(const CPDFEngine&) = delete;

    // False when the library or one of its entries could not be loaded; every
    // method then fails and LastErrorCode gives ErrorCode::kEngineUnavailable,
    // whose text names the missing library.
    bool IsLoaded() const { return m_instance > 0; }

    int LastErrorCode();
    // The system's error number behind the last failure; 0 when it had none.
    int LastSystemErrorCode();
    int AnalyseFile(const QString& path, const QString& password);
    QString GetAnalysisInfo(int analysisId, int item);
    int DeleteAnalysis(int analysisId);
    int DAOpenFile(const QString& path, const QString& password);
    int DACloseFile(int handle);
    int Decrypt();
    int DecryptFile(const QString& inputPath, const QString& outputPath, const QString& password);
    int LoadFromFile(const QString& path, const QString& password);
    int SetInformation(int key, const QString& text);
    int EncodePermissions(int print, int copy, int change, int comments, int formFill,
                          int accessibility, int assembly, int highResPrint);
    int Encrypt(const QString& owner, const QString& user, int strength, int permissions);
    int SaveToFile(const QString& path);

    // The message naming the library, shown once per run when it is missing.
    static QString LoadFailureText();

private:
    struct Entries;
    static const Entries* Bind();
    static std::unique_ptr<const Entries> Resolve();

    const Entries* m_entries = nullptr;
    int m_instance = 0;
};
