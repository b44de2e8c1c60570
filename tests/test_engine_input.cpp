// The engine on its inputs: analysis, passwords, failures with their codes,
// decryption, and saves that leave nothing half-written.
#include "CPDFEngine.h"
#include "EngineChecks.h"
#include "OrdinaryUser.h"
#include "TestSupport.h"
#include "VarneloEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Drives the engine through the CPDFEngine class and through the flat DPL functions keyed by
// instance number, on PDF files built in the sandbox, covering analysis items, passwords, failure
// codes, saves, XMP metadata and threads. The helpers below build inputs either through libqpdf
// (MakePdfWithXmp) or byte by byte (WritePdfObjects fed by ImagePdfObjects or
// ContentLengthObjects), so a test controls image size, stream lengths and the cross-reference
// offset. Outputs are checked with libqpdf, the qpdf and pdfinfo tools, and /proc/self/io for read
// volume. Where an engine call fails it gives 0, and the test then compares LastErrorCode with the
// code that case expects. kKnownInfo is the Info dictionary MakePdf writes, mixing non-ASCII text
// with an offset date and a UTC date.
const std::map<QString, QString> kKnownInfo = {
    {QStringLiteral("/Author"), QStringLiteral("Zoë, 東京")},
    {QStringLiteral("/Title"), QStringLiteral("Annual report")},
    {QStringLiteral("/Subject"), QStringLiteral("Figures")},
    {QStringLiteral("/Keywords"), QStringLiteral("money; time")},
    {QStringLiteral("/Creator"), QStringLiteral("Writer")},
    {QStringLiteral("/Producer"), QStringLiteral("libqpdf")},
    {QStringLiteral("/CreationDate"), QStringLiteral("D:20230405060708+02'00'")},
    {QStringLiteral("/ModDate"), QStringLiteral("D:20240101000000Z")},
};

// An XMP packet written out as plain text, with a Producer attribute, a format element and a title
// in two languages, so the XMP test can see which parts the engine keeps and which it replaces.
const std::string kOldTitlePacket =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"Old producer\">"
        "<dc:format>application/pdf</dc:format>"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li><rdf:li xml:lang=\"de\">Alt</rdf:li></rdf:Alt></dc:title>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

// A document with an XMP packet, by default one that names an old title in two languages.
void MakePdfWithXmp(const QString& path, const std::string& packet = kOldTitlePacket)
{
    // The Info title is set to the same title the packet carries, so both sources agree before the
    // engine changes them.
    MakePdf(path, 1, {{QStringLiteral("/Title"), QStringLiteral("Old")}});
    QPDF pdf;
    // processFile reads objects lazily from the open file, so the result goes to a .tmp sibling
    // first; writing straight to path would overwrite bytes still to be read.
    pdf.processFile(QFile::encodeName(path).constData());
    // The packet becomes a stream owned by this QPDF; /Type /Metadata and /Subtype /XML mark it as
    // the catalog's XMP stream.
    QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&pdf, packet);
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", metadata);
    QPDFWriter writer(pdf, (QFile::encodeName(path) + ".tmp").constData());
    // Streams stay uncompressed, so the packet is stored as the plain text given.
    writer.setCompressStreams(false);
    writer.write();
    // QFile::rename refuses to replace an existing file, hence the remove first.
    QFile::remove(path);
    QFile::rename(path + QStringLiteral(".tmp"), path);
}

// A PDF file of these objects, numbered from 1 (the catalog), with its cross-reference table.
// The objects numbered from 1, a cross-reference table, and startxref off by
// xrefMiss bytes when it should point nowhere useful.
void WritePdfObjects(const QString& path, const QList<QByteArray>& objects, qsizetype xrefMiss = 0)
{
    // Offsets are taken before each object is appended, so each entry is the byte offset of its "n
    // 0 obj" line; the 9-byte header puts object 1 at offset 9.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray& body : objects) {
        offsets << pdf.size();
        // After the push, offsets.size() equals the 1-based object number, so the first body
        // becomes "1 0 obj", the catalog that /Root names.
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table starts with object 0, the free-list head with generation 65535, so the count and
    // /Size are one more than the objects: three objects give "0 4".
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // A nonzero xrefMiss makes startxref point that many bytes past "xref", so a reader has to
    // rebuild the table by scanning for objects; the 7 used below lands inside the table text.
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref + xrefMiss) + "\n%%EOF\n";
    QFile file(path);
    // ASSERT_TRUE in a void helper returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

// Grey image bytes with line ends here and there, as binary data has them.
QByteArray ImageBytes(qsizetype size)
{
    // A fixed seed gives identical bytes on every run, so two calls with one size build the same
    // image.
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the product's
        // overflow is defined.
        state = state * 1103515245u + 12345u;
        // Only the top 8 bits are kept, since the low bits of such a generator repeat with short
        // periods; the values spread over 0 to 255, so newline and carriage-return bytes occur
        // among them.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// One page showing the image; the image's object is 4.
QList<QByteArray> ImagePdfObjects(const QByteArray& image, int width)
{
    // Draws the image scaled to 200 by 200 points, the whole media box; its size is measured below
    // for the content stream's /Length.
    const QByteArray content = "q 200 0 0 200 0 0 cm /Im Do Q";
    // Objects are numbered in list order, so the image is object 4 and the content stream object
    // 5. Height is the byte count over the width at one byte per grey pixel: 3072 * 100 bytes with
    // width 3072 give height 100. Exact /Length values let a reader trust the table without
    // repair.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 4 0 R >> >> "
            "/Contents 5 0 R >>",
            "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                + QByteArray::number(image.size() / width) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length "
                + QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
}

// One page that shows "Hello" through a content stream whose /Length is the given number.
QList<QByteArray> ContentLengthObjects(const QByteArray& length)
{
    // The /Length text is pasted in verbatim, so it can be huge or negative; the content between
    // stream and endstream is 36 bytes, which no case in the tests gives.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 4 0 R >>",
            "<< /Length " + length + " >>\nstream\nBT /F1 24 Tf 20 100 Td (Hello) Tj ET\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
}

// The bytes this process has read so far through read and pread, from the page cache or not.
qint64 BytesRead()
{
    // rchar in /proc/self/io counts every byte passed to this process by read-like system calls,
    // whether or not the disk was touched, so it measures how much the code asked for.
    QFile io(QStringLiteral("/proc/self/io"));
    // -1 tells the caller the counter cannot be read.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Runs body in a child process as the user nobody (as this user when it is
// not root, since root reads every file); gives what body wrote to its
// stream, or "no child" when none could run.
QByteArray OutputAsNobody(const std::function<void(FILE*)>& body)
{
    // OutputOfChild yields an empty optional when no child ran; "no child" then makes the caller's
    // exact string comparison fail visibly instead of comparing empty output.
    return OutputOfChild([&body](FILE* out) {
               // The OrdinaryUser lives for the whole body, so the body runs under that identity;
               // when Active reports false, _exit(1) ends the child without running atexit
               // handlers or flushing stdio buffers.
               const OrdinaryUser user;
               if (!user.Active())
                   _exit(1);
               body(out);
           })
        .value_or("no child");
}

} // namespace

TEST(EngineInput, AnalysisReportsTheItemsOfAKnownFile)
{
    const QString path = SandboxPath(QStringLiteral("known.pdf"));
    MakePdf(path, 3, kKnownInfo);
    CPDFEngine engine;
    // An empty password is enough for an unencrypted file; a positive result is an analysis handle
    // that stays valid until DeleteAnalysis.
    const int analysis = engine.AnalyseFile(path, QString());
    ASSERT_GT(analysis, 0);
    EXPECT_EQ(engine.LastErrorCode(), 0);
    // Items 0 to 11 in order: path, byte size, the six text Info entries, the version as pdfinfo
    // reports it, the page count and the two dates, which come back in their raw PDF form.
    const QStringList expected{path,
                               QString::number(QFileInfo(path).size()),
                               kKnownInfo.at(QStringLiteral("/Author")),
                               kKnownInfo.at(QStringLiteral("/Title")),
                               kKnownInfo.at(QStringLiteral("/Subject")),
                               kKnownInfo.at(QStringLiteral("/Keywords")),
                               kKnownInfo.at(QStringLiteral("/Creator")),
                               kKnownInfo.at(QStringLiteral("/Producer")),
                               PdfInfoField(PdfInfo(path), QStringLiteral("PDF version")),
                               QStringLiteral("3"),
                               kKnownInfo.at(QStringLiteral("/CreationDate")),
                               kKnownInfo.at(QStringLiteral("/ModDate"))};
    for (int item = 0; item < expected.size(); ++item)
        EXPECT_EQ(engine.GetAnalysisInfo(analysis, item), expected[item]) << "item " << item;
    // Item 13 describes encryption: "None" for this plain file, the method name for the encrypted
    // inputs below.
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 13), QStringLiteral("None"));
    EXPECT_EQ(engine.DeleteAnalysis(analysis), 1);
    // A deleted handle reads as an empty string and sets 501, the same code as a second
    // DACloseFile or an unknown instance.
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 3), QString());
    EXPECT_EQ(engine.LastErrorCode(), 501);
}

TEST(EngineInput, FailuresGiveTheirCodes)
{
    const QString damaged = SandboxPath(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    const QString renamed = SandboxPath(QStringLiteral("picture.pdf"));
    {
        QFile file(renamed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An image file signature followed by 4000 filler bytes: a .pdf name but no PDF header or
        // trailer.
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, 'x'));
    }
    const QString empty = SandboxPath(QStringLiteral("empty.pdf"));
    // Opening for writing and letting the temporary close leaves a 0-byte file.
    QFile(empty).open(QIODevice::WriteOnly);
    // A missing file and a missing folder share one code, the sandbox folder itself gets another,
    // and the damaged, non-PDF and empty files share a third, so the code follows the kind of
    // failure rather than the path.
    const struct
    {
        QString path;
        int code;
    } cases[] = {
        {SandboxPath(QStringLiteral("missing.pdf")), 411},
        {SandboxPath(QStringLiteral("no/such/folder/a.pdf")), 411},
        {SandboxPath(), 401},
        {damaged, 409},
        {renamed, 409},
        {empty, 409},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A fresh engine per case, so a code left by one case cannot carry into the next.
        CPDFEngine engine;
        EXPECT_EQ(engine.AnalyseFile(c.path, QString()), 0);
        EXPECT_EQ(engine.LastErrorCode(), c.code);
        EXPECT_EQ(engine.LoadFromFile(c.path, QString()), 0);
        EXPECT_EQ(engine.LastErrorCode(), c.code);
        // The non-empty password does not change the code: each path fails before any password is
        // tried.
        EXPECT_EQ(engine.DAOpenFile(c.path, QStringLiteral("x")), 0);
        EXPECT_EQ(engine.LastErrorCode(), c.code);
        // DecryptFile must fail without creating its output; the check below shows no partial copy
        // is left.
        EXPECT_EQ(engine.DecryptFile(c.path, SandboxPath(QStringLiteral("copy.pdf")), QString()), 0);
        EXPECT_EQ(engine.LastErrorCode(), c.code);
        EXPECT_FALSE(QFile::exists(SandboxPath(QStringLiteral("copy.pdf"))));
    }
}

TEST(EngineInput, OwnerOnlyInputOpensWithTheEmptyPasswordAndStaysEncrypted)
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString ownerOnly = SandboxPath(QStringLiteral("owner-only.pdf"));
    MakePdf(plain, 1, kKnownInfo);
    // An empty user password with owner password "boss" at 128 bits: anyone can open the file, yet
    // it is encrypted.
    EncryptPdf(plain, ownerOnly, QString(), QStringLiteral("boss"), 128, true);
    CPDFEngine engine;
    const int analysis = engine.AnalyseFile(ownerOnly, QString());
    ASSERT_GT(analysis, 0);
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 13), QStringLiteral("128-bit AES"));
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 3), QStringLiteral("Annual report"));
    // Loading succeeds with the empty password, since that is the user password.
    EXPECT_EQ(engine.LoadFromFile(ownerOnly, QString()), 1);
    // Loaded as it is, it refuses changes until decrypted.
    EXPECT_EQ(engine.SetInformation(2, QStringLiteral("x")), 0);
    // The same 201 comes back in the next test from SetInformation once Encrypt has succeeded.
    EXPECT_EQ(engine.LastErrorCode(), 201);
    // Level 4 with every permission is accepted on a plain load in the next test, so 103 here
    // comes from the input's existing encryption.
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), 4, engine.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 0);
    EXPECT_EQ(engine.LastErrorCode(), 103);
    const int handle = engine.DAOpenFile(ownerOnly, QString());
    EXPECT_GT(handle, 0);
    // A data-access handle closes once; the second close finds no handle and gives 501.
    EXPECT_EQ(engine.DACloseFile(handle), 1);
    EXPECT_EQ(engine.DACloseFile(handle), 0);
    EXPECT_EQ(engine.LastErrorCode(), 501);
}

TEST(EngineInput, UserPasswordInputOpensWithEitherPasswordOnly)
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString locked = SandboxPath(QStringLiteral("locked.pdf"));
    MakePdf(plain);
    EncryptPdf(plain, locked, QStringLiteral("reader"), QStringLiteral("boss"), 256);
    CPDFEngine engine;
    // The wrong passwords are empty, differ in case, or carry a trailing space, so matching
    // neither ignores case nor trims; all three entry points give 404.
    for (const QString& wrong : {QString(), QStringLiteral("Reader"), QStringLiteral("reader ")}) {
        EXPECT_EQ(engine.AnalyseFile(locked, wrong), 0);
        EXPECT_EQ(engine.LastErrorCode(), 404);
        EXPECT_EQ(engine.DAOpenFile(locked, wrong), 0);
        EXPECT_EQ(engine.LastErrorCode(), 404);
        EXPECT_EQ(engine.LoadFromFile(locked, wrong), 0);
        EXPECT_EQ(engine.LastErrorCode(), 404);
    }
    // Both the user and the owner password open the file, and item 13 names the 256-bit revision 6
    // method.
    for (const QString& right : {QStringLiteral("reader"), QStringLiteral("boss")}) {
        const int analysis = engine.AnalyseFile(locked, right);
        ASSERT_GT(analysis, 0);
        EXPECT_EQ(engine.GetAnalysisInfo(analysis, 13), QStringLiteral("256-bit AES (R6)"));
        const int handle = engine.DAOpenFile(locked, right);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(engine.DACloseFile(handle), 1);
    }
}

TEST(EngineInput, ForeignPasswordEncodingsAreTried)
{
    // A producer that wrote an R4 password as UTF-8 bytes instead of PDFDocEncoding.
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString foreign = SandboxPath(QStringLiteral("foreign.pdf"));
    MakePdf(plain);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    QPDFWriter writer(pdf, QFile::encodeName(foreign).constData());
    // libqpdf writes an R4 file whose user password is this raw byte string and whose owner
    // password is "own"; the flags allow everything, with full printing.
    writer.setR4EncryptionParametersInsecure("Zo\xC3\xAB", "own", true, true, true, true, true, true, qpdf_r3p_full,
                                             true, true);
    writer.write();
    CPDFEngine engine;
    // The engine gets the password as text; analysis can only succeed if the engine also tries an
    // encoding other than PDFDocEncoding when turning that text into password bytes. The code is
    // printed on failure.
    EXPECT_GT(engine.AnalyseFile(foreign, QStringLiteral("Zoë")), 0) << engine.LastErrorCode();
}

TEST(EngineInput, EncryptAndInformationRefuseBadArguments)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input);
    CPDFEngine engine;
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
    // Information indices 9 and -1 are both refused with 202; index 2 is the one accepted
    // elsewhere in these tests.
    EXPECT_EQ(engine.SetInformation(9, QStringLiteral("x")), 0);
    EXPECT_EQ(engine.LastErrorCode(), 202);
    EXPECT_EQ(engine.SetInformation(-1, QStringLiteral("x")), 0);
    EXPECT_EQ(engine.LastErrorCode(), 202);
    const int all = engine.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
    // Levels 5 and -1 are refused with 101, while the threaded test uses every level from 0 to 4
    // successfully.
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), 5, all), 0);
    EXPECT_EQ(engine.LastErrorCode(), 101);
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), -1, all), 0);
    EXPECT_EQ(engine.LastErrorCode(), 101);
    // 7 is not a value produced by EncodePermissions here; it is refused with 102 before anything
    // is encrypted, since the next call still succeeds.
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), 4, 7), 0);
    EXPECT_EQ(engine.LastErrorCode(), 102);
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), 4, all), 1);
    EXPECT_EQ(engine.LastErrorCode(), 0);
    // A second Encrypt on the same load is refused with 406, and SetInformation after it with 201.
    EXPECT_EQ(engine.Encrypt(QStringLiteral("o"), QString(), 4, all), 0);
    EXPECT_EQ(engine.LastErrorCode(), 406);
    EXPECT_EQ(engine.SetInformation(2, QStringLiteral("late")), 0);
    EXPECT_EQ(engine.LastErrorCode(), 201);

    // An engine with nothing loaded cannot save; the code only has to be nonzero, and no file may
    // appear.
    CPDFEngine empty;
    EXPECT_EQ(empty.SaveToFile(SandboxPath(QStringLiteral("out.pdf"))), 0);
    EXPECT_NE(empty.LastErrorCode(), 0);
    EXPECT_FALSE(QFile::exists(SandboxPath(QStringLiteral("out.pdf"))));
}

TEST(EngineInput, SaveNeverOverwritesTheLoadedFile)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 1, kKnownInfo);
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    CPDFEngine engine;
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
    ASSERT_EQ(engine.SetInformation(2, QStringLiteral("changed")), 1);
    // Saving onto the loaded path is refused with 403.
    EXPECT_EQ(engine.SaveToFile(input), 0);
    EXPECT_EQ(engine.LastErrorCode(), 403);
    // QFile::link makes a symbolic link on this platform; saving through that second name is
    // refused too, so the check is more than a comparison of path strings.
    ASSERT_TRUE(QFile::link(input, SandboxPath(QStringLiteral("alias.pdf"))));
    EXPECT_EQ(engine.SaveToFile(SandboxPath(QStringLiteral("alias.pdf"))), 0);
    // The bytes read before loading must be unchanged after both refusals.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    // DecryptFile with one path as both input and output gives the same 403.
    EXPECT_EQ(engine.DecryptFile(input, input, QString()), 0);
    EXPECT_EQ(engine.LastErrorCode(), 403);
}

TEST(EngineInput, FailedSaveLeavesNothingBehind)
{
    const QString input = SandboxPath(QStringLiteral("big.pdf"));
    // 400 pages make the encrypted output much larger than the 8 KB limit set below.
    MakePdf(input, 400);
    const QString folder = SandboxPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = folder + QStringLiteral("/result.pdf");
    {
        // An existing output with known content, which the failed save must leave alone.
        QFile previous(output);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous content");
    }
    CPDFEngine engine;
    ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
    ASSERT_EQ(engine.Encrypt(QStringLiteral("o"), QStringLiteral("u"), 4, engine.EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0)), 1);

    // Writes past 8 KB fail in this process as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past 8192 bytes fails with EFBIG instead of ending the
    // process; soft and hard limits are both set, and they hold for every file this process writes
    // from here on.
    const rlimit limit{8192, 8192};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(engine.SaveToFile(output), 0);
    EXPECT_EQ(engine.LastErrorCode(), 403);
    // Only the earlier result.pdf remains, with its old content, so a failed save neither leaves a
    // partial file nor touches the existing one.
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("result.pdf")});
    QFile previous(output);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), QByteArray("previous content"));

    // A missing folder fails with the same 403 as the full disk.
    EXPECT_EQ(engine.SaveToFile(SandboxPath(QStringLiteral("no/such/folder/x.pdf"))), 0);
    EXPECT_EQ(engine.LastErrorCode(), 403);
}

TEST(EngineInput, LoadAfterAnalysisSeesAFileChangedInBetween)
{
    const QString path = SandboxPath(QStringLiteral("in.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdf(path, 1, {{QStringLiteral("/Title"), QStringLiteral("First")}});
    CPDFEngine engine;
    const int analysis = engine.AnalyseFile(path, QString());
    ASSERT_GT(analysis, 0);
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 3), QStringLiteral("First"));
    engine.DeleteAnalysis(analysis);
    // The new version is built under another name and renamed over path, so path now names a
    // different file with a different title and page count.
    MakePdf(path + QStringLiteral(".new"), 2, {{QStringLiteral("/Title"), QStringLiteral("Second")}});
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    // Load reads the file again: the saved output shows the second title and two pages, not what
    // the earlier analysis saw.
    ASSERT_EQ(engine.LoadFromFile(path, QString()), 1);
    ASSERT_EQ(engine.SaveToFile(output), 1);
    const QString info = PdfInfo(output);
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Second"));
    EXPECT_EQ(PdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("2"));
}

TEST(EngineInput, InputRewrittenInPlaceBetweenLoadAndSaveIsRefused)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    // Each rewrite happens after Load and Encrypt but before Save, through a second handle on the
    // input.
    const struct
    {
        const char* name;
        std::function<void(QFile&)> rewrite;
    } cases[] = {
        {"truncated", [](QFile& file) { ASSERT_TRUE(file.resize(file.size() / 2)); }},
        {"other bytes, same size",
         [](QFile& file) {
             // The modification time before writing, so it can be moved on by one second below.
             struct stat before{};
             ASSERT_EQ(fstat(file.handle(), &before), 0);
             // Spaces overwrite from the middle to 8 bytes short of the end, keeping the size and
             // the last bytes: a 1000-byte file gets 492 spaces at offsets 500 to 991.
             ASSERT_TRUE(file.seek(file.size() / 2));
             file.write(QByteArray(file.size() / 2 - 8, ' '));
             // Flushing before the time is set keeps a later buffered write from moving mtime
             // again.
             file.flush();
             // Later by a second, so a file system whose clock ticks coarsely sees it too.
             const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
             // UTIME_OMIT in the first entry leaves the access time as it was, so only mtime shows
             // the change.
             ASSERT_EQ(futimens(file.handle(), times), 0);
         }},
    };
    // A small file is read whole when the save begins; a large one is read
    // window by window while the save goes on.
    const struct
    {
        const char* name;
        std::function<void()> make;
    } inputs[] = {
        {"small", [&] { MakePdf(input, 4, kKnownInfo); }},
        {"over 8 MiB", [&] { WritePdfObjects(input, ImagePdfObjects(ImageBytes(3072 * 3072), 3072)); }},
    };
    // Every input size meets every rewrite, four runs in all; the input is rebuilt each time so an
    // earlier rewrite does not carry over.
    for (const auto& [size, make] : inputs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(size) + ", " + c.name);
            QFile::remove(input);
            make();
            const QString output = SandboxPath(QStringLiteral("out.pdf"));
            QFile::remove(output);
            CPDFEngine engine;
            ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
            ASSERT_EQ(engine.Encrypt(QStringLiteral("o"), QStringLiteral("u"), 4, engine.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
            QFile file(input);
            // ReadWrite does not truncate, so each rewrite starts from the complete, freshly made
            // file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            c.rewrite(file);
            file.close();
            EXPECT_EQ(engine.SaveToFile(output), 0);
            // A size change and a same-size change with a later mtime both give 409, the code
            // damaged input gets, and no output is left.
            EXPECT_EQ(engine.LastErrorCode(), 409);
            EXPECT_FALSE(QFile::exists(output));
        }
    }
}

TEST(EngineInput, InputTouchedWithoutNewBytesBetweenLoadAndSaveIsSaved)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    const QString link = SandboxPath(QStringLiteral("second-name.pdf"));
    // Each touch changes metadata only, the mode, the link count or the access time, and the save
    // must still succeed.
    const struct
    {
        const char* name;
        std::function<void()> touch;
    } cases[] = {
        {"mode changed", [&] { ASSERT_TRUE(QFile::setPermissions(input, QFile::ReadOwner | QFile::WriteOwner)); }},
        {"a second hard link", [&] { ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(link).constData()), 0); }},
        {"access time set back, as a backup tool does after reading",
         [&] {
             // The access time goes to a fixed past moment, 10^9 seconds after the epoch; the
             // modification time is omitted and stays.
             const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
             ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(input).constData(), times, 0), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        // Files from the previous case are removed; link() fails when its new name already exists.
        for (const QString& path : {input, link, output})
            QFile::remove(path);
        MakePdf(input, 4, kKnownInfo);
        CPDFEngine engine;
        ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
        ASSERT_EQ(engine.Encrypt(QStringLiteral("o"), QStringLiteral("u"), 4, engine.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
        c.touch();
        // A refusal is reported with its code, and the checks that need an output are skipped for
        // this case.
        if (engine.SaveToFile(output) != 1) {
            ADD_FAILURE() << "refused with " << engine.LastErrorCode();
            continue;
        }
        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=u"), output}, &check), 0)
            << check.toStdString();
        // "Page 4" shows all four pages came through, and the page texts must equal the input's.
        const QStringList text = PageTexts(output, QStringLiteral("u"));
        EXPECT_TRUE(text.contains(QStringLiteral("Page 4")));
        EXPECT_EQ(text, PageTexts(input));
    }
}

TEST(EngineInput, LoadingAFileReadsAboutWhatLibqpdfAloneReads)
{
    // Adding a file to the list only loads it: its size should not matter.
    const struct
    {
        const char* name;
        int side;
    } cases[] = {{"a few MB", 2600}, {"over 8 MiB", 3072}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("scan.pdf"));
        QFile::remove(input);
        // Square grey images of side * side bytes: 2600 gives 6,760,000 bytes, and 3072 gives
        // 9,437,184, just over 8 MiB (8,388,608).
        WritePdfObjects(input, ImagePdfObjects(ImageBytes(qsizetype(c.side) * c.side), c.side));

        CPDFEngine engine;
        // Each count is a difference of rchar around one load, so earlier reads in the process do
        // not count.
        qint64 before = BytesRead();
        ASSERT_EQ(engine.LoadFromFile(input, QString()), 1);
        const qint64 ours = BytesRead() - before;
        before = BytesRead();
        // libqpdf's own processFile on the same file gives the baseline.
        QPDF pdf;
        pdf.processFile(QFile::encodeName(input).constData());
        const qint64 libqpdf = BytesRead() - before;
        ASSERT_GT(libqpdf, 0);
        // The engine may read at most twice libqpdf's count; on failure the file size is printed
        // for comparison.
        EXPECT_LE(ours, 2 * libqpdf) << "file of " << QFileInfo(input).size() << " bytes";

        // The save still reads every byte.
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        QFile::remove(output);
        // Protect gives 0 on success, unlike the engine calls; the output must then pass qpdf
        // --check with the user password.
        ASSERT_EQ(Protect(engine, {input, output}), 0);
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output}), 0);
    }
}

TEST(EngineInput, StreamLengthNearTheLargestOffsetIsReadAsLibqpdfReadsItFromMemory)
{
    // Lengths at and near the largest signed 64-bit value, 2^62, and a negative one; none matches
    // the 36-byte stream, and only the largest makes libqpdf drop the text.
    const struct
    {
        const char* length;
        bool textKept; // libqpdf finds the stream's end itself, or drops the stream
    } cases[] = {
        {"9223372036854775807", false},
        {"9223372036854775000", true},
        {"4611686018427387904", true},
        {"-5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const QString input = SandboxPath(QStringLiteral("length.pdf"));
        const QString byLibqpdf = SandboxPath(QStringLiteral("by-libqpdf.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        for (const QString& path : {input, byLibqpdf, output})
            QFile::remove(path);
        // libqpdf opens the same bytes from memory and writes byLibqpdf, the reference whose page
        // texts the engine's output must match.
        WritePdfObjects(input, ContentLengthObjects(c.length));
        const QByteArray bytes = ReadAll(input);
        QPDF memory;
        // Warnings about the bad length are silenced; the repair still happens.
        memory.setSuppressWarnings(true);
        memory.processMemoryFile("memory", bytes.constData(), size_t(bytes.size()));
        QPDFWriter(memory, QFile::encodeName(byLibqpdf).constData()).write();

        CPDFEngine engine;
        const int analysis = engine.AnalyseFile(input, QString());
        ASSERT_GT(analysis, 0) << engine.LastErrorCode();
        // Item 9 is the page count, so the analysis must still find the single page whatever the
        // length.
        EXPECT_EQ(engine.GetAnalysisInfo(analysis, 9), QStringLiteral("1"));
        ASSERT_EQ(Protect(engine, {input, output}), 0);
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output}), 0);
        const QStringList text = PageTexts(output, QStringLiteral("user-secret"));
        EXPECT_EQ(text, PageTexts(byLibqpdf));
        // Checking "Hello" against textKept keeps the comparison above from passing with both
        // outputs empty.
        EXPECT_EQ(text.contains(QStringLiteral("Hello")), c.textKept);
    }
}

TEST(EngineInput, UnreadableInputGivesTheSystemsReason)
{
    // Files that the user nobody may not read, and one it may, in folders it may search.
    ASSERT_EQ(chmod(QFile::encodeName(SandboxPath()).constData(), 0711), 0);
    // The sandbox is mode 0711, so other users can reach named entries but not list it; drop is
    // made 0777 below so the decrypt entry can create its copy there.
    const QString shut = SandboxPath(QStringLiteral("shut.pdf"));
    const QString inShutFolder = SandboxPath(QStringLiteral("shut-folder/in.pdf"));
    const QString open = SandboxPath(QStringLiteral("open.pdf"));
    const QString copy = SandboxPath(QStringLiteral("drop/copy.pdf"));
    ASSERT_TRUE(QDir().mkpath(SandboxPath(QStringLiteral("shut-folder"))));
    ASSERT_TRUE(QDir().mkpath(SandboxPath(QStringLiteral("drop"))));
    ASSERT_EQ(chmod(QFile::encodeName(SandboxPath(QStringLiteral("drop"))).constData(), 0777), 0);
    for (const QString& path : {shut, inShutFolder, open})
        MakePdf(path);
    // shut.pdf gets mode 0, and shut-folder mode 0 blocks in.pdf although that file keeps its own
    // mode; open.pdf is readable by all.
    ASSERT_EQ(chmod(QFile::encodeName(shut).constData(), 0), 0);
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(SandboxPath(QStringLiteral("shut-folder"))).constData(), 0), 0);

    // For each file and entry: whether it succeeded, its code and its system error number.
    const QByteArray report = OutputAsNobody([&](FILE* out) {
        // The child works through the DPL functions on its own instance; each line names a file,
        // then gives per entry whether it succeeded, the engine code and the system error number.
        const int instance = DPLCreateLibrary();
        const std::u16string copyPath = copy.toStdU16String();
        const std::pair<const char*, std::function<bool(const char16_t*)>> entries[] = {
            {"load", [&](const char16_t* path) { return DPLLoadFromFile(instance, path, u"") != 0; }},
            {"analyse", [&](const char16_t* path) { return DPLAnalyseFile(instance, path, u"") > 0; }},
            {"open", [&](const char16_t* path) { return DPLDAOpenFile(instance, path, u"") > 0; }},
            {"decrypt", [&](const char16_t* path) { return DPLDecryptFile(instance, path, copyPath.c_str(), u"") != 0; }},
        };
        for (const QString& file : {shut, inShutFolder, open}) {
            const std::u16string path = file.toStdU16String();
            std::fprintf(out, "%s:", QFileInfo(file).fileName().toUtf8().constData());
            for (const auto& [name, entry] : entries) {
                const bool done = entry(path.c_str());
                std::fprintf(out, " %s %d %d %d", name, done, DPLLastErrorCode(instance), DPLLastSystemErrorCode(instance));
            }
            std::fputc('\n', out);
            // The copy from a successful decrypt is removed so the next file's decrypt finds no
            // existing output.
            QFile::remove(copy);
        }
        DPLReleaseLibrary(instance);
    });
    // Both blocked files must give failure, 401 and EACCES for every entry; open.pdf follows them
    // on the same instance and must show 0 0 everywhere, so a success clears the codes left by
    // failures.
    const std::string refused = " 0 401 " + std::to_string(EACCES);
    EXPECT_EQ(report.toStdString(),
              "shut.pdf: load" + refused + " analyse" + refused + " open" + refused + " decrypt" + refused + "\n"
              "in.pdf: load" + refused + " analyse" + refused + " open" + refused + " decrypt" + refused + "\n"
              "open.pdf: load 1 0 0 analyse 1 0 0 open 1 0 0 decrypt 1 0 0\n");
}

TEST(EngineInput, SmallAndLargeFilesKeepEveryByteThroughTheSave)
{
    const struct
    {
        const char* name;
        int width;
        int height;
        qsizetype xrefMiss;
    } cases[] = {
        {"small, cross-reference table right", 3072, 100, 0},
        {"small, cross-reference table to be rebuilt", 3072, 100, 7},
        {"over 8 MiB, cross-reference table right", 3072, 3072, 0},
        {"over 8 MiB, cross-reference table to be rebuilt", 3072, 3072, 7},
    };
    // Images 3072 wide with 100 rows (307,200 bytes) or 3072 rows (9,437,184 bytes), each once
    // with a correct startxref and once 7 bytes off, so the table must be rebuilt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("image.pdf"));
        const QString output = SandboxPath(QStringLiteral("image-protected.pdf"));
        QFile::remove(input);
        QFile::remove(output);
        const QByteArray image = ImageBytes(qsizetype(c.width) * c.height);
        WritePdfObjects(input, ImagePdfObjects(image, c.width), c.xrefMiss);
        CPDFEngine engine;
        ASSERT_EQ(Protect(engine, {input, output}), 0);

        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output},
                          &check),
                  0)
            << check.toStdString();
        // Revision 6 in the output's encryption shows the 256-bit method was used on every path
        // the save took.
        EXPECT_EQ(ReportedRevision(ShowEncryption(output, QStringLiteral("user-secret"))), 6);
        QPDF protectedCopy;
        protectedCopy.processFile(QFile::encodeName(output).constData(), "user-secret");
        // The raw data of the image is decrypted but not filter-decoded; the image has no filter,
        // so it must equal the original bytes, newline bytes included.
        const auto data = QPDFPageDocumentHelper(protectedCopy).getAllPages().at(0).getObjectHandle()
                              .getKey("/Resources").getKey("/XObject").getKey("/Im").getRawStreamData();
        // The size is asserted first so std::equal cannot read past the buffer.
        ASSERT_EQ(qsizetype(data->getSize()), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), reinterpret_cast<const char*>(data->getBuffer())));
    }
}

TEST(EngineInput, XmpMetadataFollowsTheNewInformation)
{
    const QString input = SandboxPath(QStringLiteral("xmp.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    MakePdfWithXmp(input);
    ProtectRequest request{input, output};
    // The third entry is the title, as in the next test, and it carries a control character; the
    // empty last entry leaves no ModifyDate in the packet, as checked below.
    request.info = {QStringLiteral("1.4"), QStringLiteral("Zoë, 東京"), QStringLiteral("New\u0001 title"), QStringLiteral("About"),
                    QStringLiteral("k1"), QStringLiteral("Editor"), QStringLiteral("Pelbrook"),
                    QStringLiteral("D:20240131235959+01'00'"), QString()};
    CPDFEngine engine;
    ASSERT_EQ(Protect(engine, request), 0);
    QString xmp;
    // pdfinfo -meta prints the decrypted XMP packet, opened with the request's user password.
    ASSERT_EQ(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), QStringLiteral("-upw"), request.user, output}, &xmp), 0);
    // The control character is dropped, the second-language title is gone, the author becomes a
    // sequence item, the producer an attribute, and the creation date moves from the PDF form to
    // the XMP form with a colon in the offset.
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li xml:lang=\"x-default\">New title</rdf:li>"))) << xmp.toStdString();
    EXPECT_FALSE(xmp.contains(QStringLiteral(">Alt<")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:Seq><rdf:li>Zoë, 東京</rdf:li></rdf:Seq>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("pdf:Producer=\"Pelbrook\"")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<xmp:CreateDate>2024-01-31T23:59:59+01:00</xmp:CreateDate>")));
    EXPECT_FALSE(xmp.contains(QStringLiteral("ModifyDate")));
    // Parts the new information does not touch, the format element and the writable packet end,
    // are kept from the old packet.
    EXPECT_TRUE(xmp.contains(QStringLiteral("<dc:format>application/pdf</dc:format>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<?xpacket end=\"w\"?>")));
    // The packet is encrypted with the rest of the document.
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("New title"));
}

TEST(EngineInput, DeeplyNestedXmpPacketDoesNotBringTheEngineDown)
{
    const QString input = SandboxPath(QStringLiteral("deep.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    // 400000 nested elements come before the RDF element; the save must finish and still write the
    // new title to Info.
    const int depth = 400000;
    std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
    for (int i = 0; i < depth; ++i)
        packet += "<RDF>";
    for (int i = 0; i < depth; ++i)
        packet += "</RDF>";
    packet += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    MakePdfWithXmp(input, packet);
    ProtectRequest request{input, output};
    // Only the title changes; the Info title is then read back with the user password.
    request.info[2] = QStringLiteral("New title");
    CPDFEngine engine;
    ASSERT_EQ(Protect(engine, request), 0);
    EXPECT_EQ(PdfInfoField(PdfInfo(output, request.user), QStringLiteral("Title")), QStringLiteral("New title"));
}

TEST(EngineInput, InstancesWorkInParallelThreads)
{
    const QString input = SandboxPath(QStringLiteral("in.pdf"));
    MakePdf(input, 5, kKnownInfo);
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    // Six threads, each with its own instance, run five full rounds of analyse, load, set, encrypt
    // and save; t % 5 covers levels 0 to 4, and thread 5 repeats level 0.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int instance = DPLCreateLibrary();
            const std::u16string in = input.toStdU16String();
            for (int round = 0; round < 5; ++round) {
                // Output names carry thread and round, so no two saves write the same file.
                const std::u16string out = SandboxPath(QStringLiteral("out-%1-%2.pdf").arg(t).arg(round)).toStdU16String();
                // && stops at the first failing call, so a round counts only when all five calls
                // succeed.
                const bool ok = DPLAnalyseFile(instance, in.c_str(), u"") > 0 && DPLLoadFromFile(instance, in.c_str(), u"")
                    && DPLSetInformation(instance, 2, u"Parallel")
                    && DPLEncrypt(instance, u"o", u"u", t % 5, DPLEncodePermissions(instance, 1, 0, 0, 0, 0, 0, 0, 0))
                    && DPLSaveToFile(instance, out.c_str());
                succeeded += ok ? 1 : 0;
            }
            DPLReleaseLibrary(instance);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 6 threads times 5 rounds give 30.
    EXPECT_EQ(succeeded.load(), 30);
    // out-5-4.pdf is the last round of the sixth thread, at level 0, checked with its user
    // password.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=u"), SandboxPath(QStringLiteral("out-5-4.pdf"))}), 0);
}

TEST(EngineInput, UnknownInstancesAndNullTextsFailQuietly)
{
    // 987654 is not an instance created here; calls on it give 0 and code 501, and releasing it
    // gives 0.
    EXPECT_EQ(DPLAnalyseFile(987654, u"x.pdf", u""), 0);
    EXPECT_EQ(DPLLastErrorCode(987654), 501);
    EXPECT_EQ(DPLReleaseLibrary(987654), 0);
    const int instance = DPLCreateLibrary();
    ASSERT_GT(instance, 0);
    // A null path and password fail like a missing file, with 411.
    EXPECT_EQ(DPLAnalyseFile(instance, nullptr, nullptr), 0);
    EXPECT_EQ(DPLLastErrorCode(instance), 411);
    EXPECT_EQ(DPLSetInformation(instance, 1, nullptr), 0);
    // Handle 0 is the failure value of AnalyseFile, yet the text result is a non-null pointer
    // whose length DPLStringResultLength reports as 0.
    const char16_t* text = DPLGetAnalysisInfo(instance, 0, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(DPLStringResultLength(instance), 0);
    // Releasing a live instance gives 1.
    EXPECT_EQ(DPLReleaseLibrary(instance), 1);
}
