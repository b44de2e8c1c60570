#include "PdfDocument.h"

#include "AtomicOutputFile.h"
#include "EngineError.h"
#include "TextCodec.h"

#include <qpdf/QPDFExc.hh>

#include <cerrno>
#include <cstdio>
#include <set>

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {

FileIdentity IdentityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

int OpenFailureCode(int error)
{
    return error == ENOENT || error == ENOTDIR ? ErrorCode::kFileNotFound : ErrorCode::kCannotOpenInput;
}

// A FIFO or device would block or never end: only regular files are read.
FILE* OpenRegularFile(const std::string& path, FileIdentity& identity)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        throw EngineError{OpenFailureCode(errno)};
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        throw EngineError{ErrorCode::kCannotOpenInput};
    }
    identity = IdentityOf(info);
    return file;
}

// libqpdf reads stream data from the input while it writes: an input
// rewritten in place since it was opened (truncated, other bytes at the same
// inode) has given the output whatever stood there by then.
void RefuseChangedInput(const PdfDocument& source)
{
    struct stat info;
    if (fstat(source.descriptor, &info) != 0 || !(IdentityOf(info) == source.identity))
        throw EngineError{ErrorCode::kDamaged};
}

// A write that failed on the output is the output's failure, whatever libqpdf made of it.
EngineError WriteFailure(const AtomicOutputFile& output, int otherwise)
{
    if (output.WriteError())
        return {ErrorCode::kCannotOpenOutput, output.WriteError()};
    return {otherwise};
}

} // namespace

FileIdentity StatInputFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw EngineError{OpenFailureCode(errno)};
    if (!S_ISREG(info.st_mode))
        throw EngineError{ErrorCode::kCannotOpenInput};
    return IdentityOf(info);
}

PdfDocument OpenPdfDocument(const std::string& path, const std::u16string& password)
{
    StatInputFile(path);
    PdfDocument document{nullptr, path, password, {}};
    for (const std::string& candidate : PasswordCandidates(password)) {
        FILE* file = OpenRegularFile(path, document.identity);
        auto pdf = std::make_shared<QPDF>();
        pdf->setSuppressWarnings(true);
        try {
            pdf->processFile(path.c_str(), file, true, candidate.c_str());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                continue;
            throw EngineError{e.getErrorCode() == qpdf_e_unsupported ? ErrorCode::kCannotOpenInput
                                                                     : ErrorCode::kDamaged};
        } catch (const std::exception&) {
            throw EngineError{ErrorCode::kDamaged};
        }
        document.pdf = std::move(pdf);
        document.descriptor = fileno(file);
        return document;
    }
    throw EngineError{ErrorCode::kInvalidPassword};
}

void WritePdfDocument(const PdfDocument& source, const std::string& target, OutputAccess access,
                      const std::function<void(QPDFWriter&)>& configure)
{
    AtomicOutputFile output(target, access);
    try {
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
