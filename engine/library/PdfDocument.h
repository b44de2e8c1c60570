// Opening a PDF file for the engine: the file checks that give the engine's
// error codes, the password forms to try, and the identity of the file that
// was opened, so a later call can tell whether it is still the same file.
#pragma once

#include "AtomicOutputFile.h"
#include "FileInput.h"
#include "StreamDecoders.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>
#include <string>

struct PdfDocument
{
    std::shared_ptr<QPDF> pdf;
    std::string path; // UTF-8
    std::u16string password;
    std::shared_ptr<FileInput> input; // what libqpdf reads; it lives as long as pdf
    std::shared_ptr<DecodeBudget> decodeBudget; // drawn on by every reading of pdf
};

// Throws EngineError: 411, 401, 404 (no password form opens it), 409 (damaged).
PdfDocument OpenPdfDocument(const std::string& path, const std::u16string& password);

// Runs work, which reads the document's objects, within its decode budget.
// libqpdf finds much of a file's damage only as it reads on, and throws then
// what it throws when a file cannot be opened: the failure is the one the
// opening gives (404, 401 for an encryption it does not support, else 409);
// 409 too when a stream it read was past a decode bound. EngineErrors pass
// as they are.
void ReadDocument(const PdfDocument& document, const std::function<void()>& work);

// Writes the document to target, which must not exist, through an
// AtomicOutputFile of the given mode. Stream data passes through as it is:
// no decoding, no recompression; only libqpdf's writer decodes the /Metadata
// streams of an output without encryption, to write them plain, within the
// document's decode budget. Throws EngineError 402 (target exists), 403
// (no output), 409 (input data unreadable or past a decode bound, or the
// input file changed while it was read), 104.
void WritePdfDocument(const PdfDocument& source, const std::string& target, mode_t mode,
                      const std::function<void(QPDFWriter&)>& configure);

// Strings in the trailer are never encrypted, and libqpdf copies every
// trailer key it finds. Keeps only the keys that the standard gives the
// trailer (/Size, /Root, /Info, /ID, /Encrypt), and makes a direct /Root or
// /Info indirect, where its strings are encrypted with the rest.
void KeepOnlyStandardTrailerKeys(QPDF& pdf);

// Throws EngineError 403 when target is the file that source names.
void RefuseToOverwrite(const std::string& target, const FileIdentity& source);
