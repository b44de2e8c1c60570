// The protection steps of one document that the one-file and the batch
// workers share. Each call goes to the worker's own engine object.
#pragma once

#include <QString>
#include <functional>

class CPDFEngine;

// The log labels of information keys 0 to 8, in key order.
extern const QString kInformationLabels[9];

// Sets keys 0 to 8 in order, each with valueOf(key) read at that moment, and
// logs label + value after each. Goes through every key whatever fails; gives
// 0 when all succeeded, else the engine's code of the first failure.
int SetDocumentInformation(CPDFEngine& engine, const std::function<QString(int key)>& valueOf);

// The permissions value of the eight flags of theApp, in their order.
int EncodeAppPermissions(CPDFEngine& engine);

// Encrypts with the passwords and level of theApp; 0 or the engine's code.
int EncryptWithAppSettings(CPDFEngine& engine, int permissions);

// The first path in folder (ending in a separator) that nothing occupies, a
// link that leads nowhere included (NameTaken): prefix + name, else prefix, a
// counter from 0 and name. Outputs never overwrite.
QString FreeOutputPath(const QString& folder, const QString& prefix, const QString& name);

// The engine's code for its last failure; -1 when it names none, never 0.
int EngineFailureCode(CPDFEngine& engine);

// The system's error number in plain words, as reports give it.
QString SystemReason(int error);

// How a failed step reads, in the message and the log alike: the path, the
// engine's text for code and, when the system gave a reason for the engine's
// last failure, that reason in plain words.
QString FailureReport(CPDFEngine& engine, const QString& path, int code);

// Where a save went: the path written (code 0), or the last path tried and
// the engine's code.
struct SaveOutcome
{
    QString path;
    int code = 0;
};

// Saves under the first free name of FreeOutputPath. The engine never
// replaces a file, so when one appears at that name before the save commits,
// the next free name is taken, a few times at most.
SaveOutcome SaveUnderFreeName(CPDFEngine& engine, const QString& folder, const QString& prefix, const QString& name);

// The file that a failed save is about: its input (named as the user knows
// it) when that changed or went bad while the save read it, else the output.
QString FailedFileOfSave(const SaveOutcome& saved, const QString& input);
