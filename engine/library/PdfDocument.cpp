#include "PdfDocument.h"

#include "AtomicOutputFile.h"
#include "EngineError.h"
#include "FreeXrefEntries.h"
#include "TextCodec.h"

#include <qpdf/QPDFExc.hh>

#include <set>
#include <sys/stat.h>

namespace {

// libqpdf reads stream data from the input while it writes: an input
// rewritten in place since it was opened (truncated, other bytes at the same
// inode) has given the output whatever stood there by then.
void RefuseChangedInput(const PdfDocument& source)
{
    if (!source.input->Unchanged())
        throw EngineError{ErrorCode::kDamaged};
}

// libqpdf goes on past a stream that a decode bound refused, reading its
// objects as null or rebuilding the cross-reference table without it: what
// it holds then is not the file, and a copy would lose what it lost.
void RefuseIfPastBounds(const PdfDocument& document)
{
    if (document.decodeBudget->exceeded)
        throw EngineError{ErrorCode::kDamaged};
}

// A write that failed on the output is the output's failure, whatever libqpdf made of it.
EngineError WriteFailure(const AtomicOutputFile& output, int otherwise)
{
    if (output.WriteError())
        return {ErrorCode::kCannotOpenOutput, output.WriteError()};
    return {otherwise};
}

// What libqpdf throws while it reads a document, as the engine's failure.
void ReportDamage(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EngineError&) {
        throw;
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            throw EngineError{ErrorCode::kInvalidPassword};
        throw EngineError{e.getErrorCode() == qpdf_e_unsupported ? ErrorCode::kCannotOpenInput : ErrorCode::kDamaged};
    } catch (const std::exception&) {
        throw EngineError{ErrorCode::kDamaged};
    }
}

} // namespace

PdfDocument OpenPdfDocument(const std::string& path, const std::u16string& password)
{
    RegisterBoundedDecoders();
    StatInputFile(path);
    auto input = std::make_shared<FileInput>(path);
    const off_t size = input->Identity().size;
    PdfDocument document{nullptr, path, password, input, std::make_shared<DecodeBudget>(DocumentDecodeBudget(size))};
    const std::map<qpdf_offset_t, XrefWidths> xrefStreams = ChainedXrefStreams(input);
    for (const std::string& candidate : PasswordCandidates(password)) {
        FreeXrefEntries freeEntries(*input, xrefStreams);
        const DecodeScope opening(*document.decodeBudget, OpeningDecodeLimit(size), &freeEntries);
        auto pdf = std::make_shared<QPDF>();
        pdf->setSuppressWarnings(true);
        try {
            ReportDamage([&] { pdf->processInputSource(input, candidate.c_str()); });
        } catch (const EngineError& e) {
            if (e.code == ErrorCode::kInvalidPassword)
                continue;
            throw;
        }
        RefuseIfPastBounds(document);
        document.pdf = std::move(pdf);
        return document;
    }
    throw EngineError{ErrorCode::kInvalidPassword};
}

void ReadDocument(const PdfDocument& document, const std::function<void()>& work)
{
    const DecodeScope scope(*document.decodeBudget);
    ReportDamage(work);
    RefuseIfPastBounds(document);
}

void WritePdfDocument(const PdfDocument& source, const std::string& target, mode_t mode,
                      const std::function<void(QPDFWriter&)>& configure)
{
    AtomicOutputFile output(target, mode);
    const DecodeScope scope(*source.decodeBudget);
    try {
        source.input->ExpectWholeRead();
        QPDFWriter writer(*source.pdf);
        writer.setOutputPipeline(&output);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        configure(writer);
        writer.write();
    } catch (const EngineError&) {
        throw;
    } catch (const QPDFExc&) {
        throw WriteFailure(output, ErrorCode::kDamaged);
    } catch (const std::exception&) {
        throw WriteFailure(output, ErrorCode::kEncryptFailed);
    }
    output.CheckWritten();
    RefuseChangedInput(source);
    RefuseIfPastBounds(source);
    output.Commit();
}

void KeepOnlyStandardTrailerKeys(QPDF& pdf)
{
    static const std::set<std::string> kStandard{"/Size", "/Root", "/Info", "/ID", "/Encrypt"};
    QPDFObjectHandle trailer = pdf.getTrailer();
    for (const std::string& key : trailer.getKeys()) {
        if (kStandard.count(key) == 0)
            trailer.removeKey(key);
    }
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isNull() && !info.isDictionary())
        trailer.removeKey("/Info");
    for (const char* key : {"/Root", "/Info"}) {
        QPDFObjectHandle value = trailer.getKey(key);
        if (value.isDictionary() && !value.isIndirect())
            trailer.replaceKey(key, pdf.makeIndirectObject(value));
    }
}

void RefuseToOverwrite(const std::string& target, const FileIdentity& source)
{
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && info.st_dev == source.device && info.st_ino == source.inode)
        throw EngineError{ErrorCode::kCannotOpenOutput};
}
