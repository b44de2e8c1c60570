// One PDF engine instance for one operation on one thread. The constructor
// loads the library by name (the executable's folder first, then the
// system's search path), resolves its entries and creates the instance; the
// destructor releases the instance and unloads the library, on every way out.
#pragma once

#include "ErrorCodes.h"

#include <QString>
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
    // whose text is LoadFailureText.
    bool IsLoaded() const { return m_instance > 0; }

    int LastErrorCode();
    // The system's error number behind the last failure; 0 when it had none,
    // or when the library does not report it.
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
    // Nonzero when Encrypt can use the password at this strength. A library
    // without this check of ours gives 1: its Encrypt alone decides.
    int PasswordFitsStrength(const QString& password, int strength);
    // Nonzero when Encrypt refuses the two passwords because the strength
    // prepares them into one. A library without this check of ours gives 0:
    // its Encrypt alone decides.
    int PasswordsCoincide(const QString& owner, const QString& user, int strength);

    // What the last load that failed could not find: the library, with the
    // system's reason, or the entry the library lacks.
    static QString LoadFailureText();

private:
    struct Entries;

    void* m_library = nullptr;
    std::unique_ptr<const Entries> m_entries;
    int m_instance = 0;
};
