// An analysed input as a record, and the decrypted work copy of an encrypted input.
// Each works on the caller's engine object, shows nothing and logs nothing.
#pragma once

#include "FileInfoRecord.h"

#include <QString>

class CPDFEngine;

// Analysis items 0 to 11 into the record's first twelve members, and the
// encrypted flag from item 13 (anything but "None", in any case, is encrypted).
void ReadFileInfo(CPDFEngine& engine, int analysisId, FileInfoRecord& record);

// Decrypts the input with the password into a file of a new, unique name in
// the temporary folder and returns that name, written or not; the empty text
// when no name could be made there. When no copy was written, failure (when
// given) tells why, as a failure is reported: the temporary folder and the
// system's reason, or the file concerned and the engine's reason.
QString MakeWorkCopy(CPDFEngine& engine, const QString& inputPath, const QString& password,
                     QString* failure = nullptr);

// The whole record of an analysed input; an encrypted input gets its work copy,
// or the input itself as work path when no copy could be written, and then
// failure (when given) tells why, as MakeWorkCopy does.
FileInfoRecord BuildFileInfoRecord(CPDFEngine& engine, int analysisId, const QString& inputPath,
                                   const QString& password, QString* failure = nullptr);
