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
// the temporary folder and returns that name, written or not.
QString MakeWorkCopy(CPDFEngine& engine, const QString& inputPath, const QString& password);

// The whole record of an analysed input; an encrypted input gets its work copy,
// or the input itself as work path when no copy could be written.
FileInfoRecord BuildFileInfoRecord(CPDFEngine& engine, int analysisId, const QString& inputPath,
                                   const QString& password);
