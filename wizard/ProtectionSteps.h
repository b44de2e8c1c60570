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

// The first path in folder (ending in a separator) that nothing occupies:
// prefix + name, else prefix, a counter from 0 and name. Outputs never overwrite.
QString FreeOutputPath(const QString& folder, const QString& prefix, const QString& name);

// The engine's code for its last failure; -1 when it names none, never 0.
int EngineFailureCode(CPDFEngine& engine);
