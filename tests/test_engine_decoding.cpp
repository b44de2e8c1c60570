// The streams the engine decodes as it reads a file (cross-reference and
// object streams, the XMP packet): decoded as libqpdf decodes them, and at a
// cost bounded whatever a file of a few hundred bytes asks for, while the
// files real writers make at the bounds' edges are read whole. Damage found
// only while a save reads the file gives the code the load gives.
#include "CPDFEngine.h"
#include "EngineChecks.h"
#include "HostileFiles.h"
#include "LegalExtremes.h"
#include "TestSupport.h"

#include <QFile>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>

// The largest single allocation this program has asked for, and all it has
// asked for: whether the engine went for gigabytes, at once or bit by bit,
// shows here even where the allocation failed.
namespace {

std::atomic<size_t> g_largestAllocation{0};
std::atomic<size_t> g_allocated{0};

void* Allocate(size_t size)
{
    g_allocated += size;
    size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}

namespace {

// What the engine may ask for at once: a stream decoded to its limit, kept
// whole and copied once by libqpdf; and in all, over analysis and protection.
constexpr size_t kAllocationCeiling = 64 << 20;
constexpr size_t kAllocatedCeiling = 512 << 20;

// One page; object 4 is the given stream, referenced by nothing.
QByteArray FileWithStream(const QByteArray& keys, const QByteArray& data)
{
    return ClassicFile(kCatalog, Stream(keys, data));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What libqpdf, with whatever decoders are registered, decodes object 4 of pdf to; nothing when it cannot.
std::optional<std::string> DecodedStream(const QByteArray& pdf)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("stream", pdf.constData(), size_t(pdf.size()));
        const std::shared_ptr<Buffer> data = document.getObjectByID(4, 0).getStreamData(qpdf_dl_specialized);
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Rows of a filter-type byte and `width` bytes, one row of each PNG type
// and one of an unknown type, the last one cut short.
QByteArray PngRows(int width)
{
    QByteArray rows;
    for (int type : {0, 1, 2, 3, 4, 4, 3, 9, 1}) {
        rows += char(type);
        for (int i = 0; i < width; ++i)
            rows += char((type * 37 + i * 11 + rows.size()) & 0xFF);
    }
    return rows.left(rows.size() - width / 2);
}

// Bytes with runs and variety, as object stream text has.
QByteArray Sample(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i * 7919 % 1000) + (i % 5 ? " 0 R " : "\n<</Type/Annot>>\n");
    return bytes.left(size);
}

struct DecodeCase
{
    const char* name;
    QByteArray keys;
    QByteArray data;
    bool decodes = true; // false where the data or the parameters are broken
};

QList<DecodeCase> DecodeCases()
{
    const QByteArray text = Sample(3000);
    QList<DecodeCase> cases{
        {"Flate", "/Filter/FlateDecode", Deflated(text)},
        {"Flate, abbreviated", "/Filter/Fl", Deflated(text)},
        {"Flate, cut short", "/Filter/FlateDecode", Deflated(text).left(200)},
        {"LZW", "/Filter/LZWDecode", LzwEncoded(Sample(40000))},
        {"LZW read without early change", "/Filter/LZW/DecodeParms<</EarlyChange 0>>", LzwEncoded(Sample(40000)), false},
        {"LZW with /EarlyChange 2", "/Filter/LZWDecode/DecodeParms<</EarlyChange 2>>", LzwEncoded(text), false},
        {"RunLength", "/Filter/RunLengthDecode", QByteArray("\x02" "abc" "\xfe" "z" "\x00" "q" "\x80" "ignored", 16)},
        {"ASCIIHex", "/Filter/ASCIIHexDecode", "48 65 6c\n6C6F2>ignored"},
        {"ASCIIHex, odd digit", "/Filter/AHx", "4865f"},
        {"ASCIIHex, a bad character", "/Filter/AHx", "4865xx>", false},
        {"ASCII85", "/Filter/ASCII85Decode", "87cURD]i,\"Ebo80z z ~>"},
        {"ASCII85, short last group", "/Filter/A85", "87cURD_~>"},
        {"ASCII85, z inside a group", "/Filter/A85", "87cUz~>", false},
        {"ASCII85, broken end", "/Filter/A85", "87cURD]~ >", false},
        {"Flate then ASCIIHex", "/Filter[/FlateDecode/ASCIIHexDecode]", Deflated(text.toHex())},
        {"/Predictor 3", "/Filter/FlateDecode/DecodeParms<</Predictor 3/Columns 4>>", Deflated(text), false},
        {"/Columns 0", "/Filter/FlateDecode/DecodeParms<</Predictor 12>>", Deflated(text), false},
        {"/Columns not an integer", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 2.5>>", Deflated(text), false},
        {"/Colors 0", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4/Colors 0>>", Deflated(text), false},
        {"/Predictor 1 ignores the rest", "/Filter/FlateDecode/DecodeParms<</Predictor 1/Columns -3/Colors 0>>",
         Deflated(text)},
    };
    for (int predictor : {10, 11, 12, 13, 14, 15}) {
        cases.append({"PNG predictor", "/Filter/FlateDecode/DecodeParms<</Predictor " + QByteArray::number(predictor)
                                           + "/Columns 5/Colors 3>>",
                      Deflated(PngRows(15))});
    }
    for (int bits : {1, 2, 4, 16, 3}) {
        cases.append({"PNG predictor of other depths",
                      "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 7/Colors 2/BitsPerComponent "
                          + QByteArray::number(bits) + ">>",
                      Deflated(PngRows((7 * 2 * bits + 7) / 8)), bits != 3});
    }
    for (int bits : {8, 1, 4, 12, 16, 32, 33}) {
        cases.append({"TIFF predictor", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 9/Colors 3/BitsPerComponent "
                                            + QByteArray::number(bits) + ">>",
                      Deflated(text.left(9 * 3 * bits / 8 * 5 + 7)), bits <= 32});
    }
    cases.append({"LZW with a PNG predictor", "/Filter/LZWDecode/DecodeParms<</Predictor 15/Columns 4>>",
                  LzwEncoded(PngRows(4))});
    cases.append({"ASCIIHex then Flate with a predictor",
                  "/Filter[/ASCIIHexDecode/FlateDecode]/DecodeParms[null<</Predictor 12/Columns 6>>]",
                  Deflated(PngRows(6)).toHex()});
    return cases;
}

// The engine's roads in a child process, and the largest allocation and
// all that it allocated on them.
struct Roads
{
    EngineRoads engine;
    size_t largestAllocation = 0;
    size_t allocated = 0;
};

Roads RunRoads(const QString& input, const QString& output)
{
    return ResultOfChild<Roads>([&] {
               // Room for the engine, never for the gigabytes the old decoders asked for.
               const rlimit room{3UL << 30, 3UL << 30};
               setrlimit(RLIMIT_AS, &room);
               g_largestAllocation = 0;
               g_allocated = 0;
               const EngineRoads engine = TakeEngineRoads({input, output});
               return Roads{engine, g_largestAllocation, g_allocated};
           })
        .value_or(Roads{});
}

struct NamedFile
{
    const char* name;
    std::function<QByteArray()> make;
};

void PrintTo(const NamedFile& file, std::ostream* out)
{
    *out << file.name;
}

const NamedFile kHostileFiles[] = {
    {"xref stream, PNG predictor, huge /Columns",
     [] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 12/Columns " + kHuge, true)); }},
    {"five such xref streams chained by /Prev",
     [] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 12/Columns " + kHuge, true), 5); }},
    {"xref stream, TIFF predictor, huge /Columns",
     [] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 2/Columns " + kHuge, false)); }},
    {"xref stream, TIFF predictor, huge /Colors",
     [] { return XrefStreamFile(Predicted("/FlateDecode", "/Predictor 2/Columns 4/Colors " + kHuge, false)); }},
    {"xref stream, LZW, PNG predictor, huge /Columns",
     [] { return XrefStreamFile(Predicted("/LZWDecode", "/Predictor 15/Columns " + kHuge, true)); }},
    {"xref stream inflating twice to 256 MiB",
     [] {
         return XrefStreamFile([](const QByteArray& rows) {
             return std::pair{QByteArray("/Filter[/FlateDecode/FlateDecode]"), Deflated(Deflated(rows, 0, 256 << 20))};
         });
     }},
    {"xref stream, Flate then RunLength to 256 MiB",
     [] {
         return XrefStreamFile([](const QByteArray& rows) {
             // Each two bytes 0x81 0x00 decode to 128 zeros.
             const QByteArray runs = char(rows.size() - 1) + rows + QByteArray("\x81", 1).append('\0').repeated(2 << 20);
             return std::pair{QByteArray("/Filter[/FlateDecode/RunLengthDecode]"), Deflated(runs)};
         });
     }},
    {"object stream with the catalog, PNG predictor, huge /Columns",
     [] { return ObjectStreamFile("/N 1/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns " + kHuge + ">>", Deflated(kCatalogInStream)); }},
    {"object stream with the catalog, TIFF predictor, huge /Colors",
     [] {
         return ObjectStreamFile("/N 1/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 1/Colors " + kHuge + ">>",
                                 Deflated(kCatalogInStream));
     }},
    {"object stream inflating twice to 256 MiB",
     [] { return ObjectStreamFile("/N 1/Filter[/FlateDecode/FlateDecode]", Deflated(Deflated(kCatalogInStream, ' ', 256 << 20))); }},
    {"sixty object streams inflating twice to 6 MiB",
     [] {
         return ObjectStreamsFile(60, "/Filter[/FlateDecode/FlateDecode]", Deflated(Deflated("10 0 <</K 1>>", ' ', 6 << 20)));
     }},
    {"object stream of Flate then ASCII85 z to 256 MiB",
     [] { return ObjectStreamFile("/N 1/Filter[/FlateDecode/ASCII85Decode]", Deflated({}, 'z', 64 << 20, "~>")); }},
    {"xref stream: a million entries in use at offset 0", [] { return ManyXrefEntriesFile(1, 1000000); }},
    {"xref stream: a million entries in an object stream that is not there", [] { return ManyXrefEntriesFile(2, 1000000); }},
    {"xref streams: ten chained, each a million free entries", [] { return ManyXrefEntriesFile(0, 1000000, 10); }},
    {"xref stream: three million free entries", [] { return ManyXrefEntriesFile(0, 3000000); }},
    {"xref stream of free entries read again as the object stream of /Encrypt", [] { return XrefStreamReadAgainFile(500000); }},
};

class EngineHostileStreams : public ::testing::TestWithParam<NamedFile>
{
};

// Pages that show "Page 1", "Page 2" and so on, each alone in an object
// stream that inflates twice to the page and padding bytes of white space.
QByteArray PagesInObjectStreamsFile(int pageCount, qint64 padding)
{
    // Pages from 10, their object streams after them, their contents after those.
    const int firstPage = 10;
    const int xrefNumber = firstPage + 3 * pageCount;
    QList<std::array<int, 3>> entries(xrefNumber + 1, {0, 0, 0});
    entries[0] = {0, 0, 255};
    QByteArray pdf = "%PDF-1.5\n";
    auto plain = [&](int number, const QByteArray& body) {
        entries[number] = {1, int(pdf.size()), 0};
        pdf += Object(number, body);
    };
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    plain(1, kCatalog);
    plain(2, "<</Type/Pages/Kids[" + kids + "]/Count " + QByteArray::number(pageCount) + ">>");
    plain(3, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    for (int i = 0; i < pageCount; ++i) {
        const int page = firstPage + i;
        const int objectStream = page + pageCount;
        const int content = objectStream + pageCount;
        plain(content, Stream({}, "BT /F1 24 Tf 72 720 Td (Page " + QByteArray::number(i + 1) + ") Tj ET"));
        const QByteArray head = QByteArray::number(page) + " 0 ";
        const QByteArray body = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>"
                                "/Contents " + QByteArray::number(content) + " 0 R>>";
        plain(objectStream, Stream("/Type/ObjStm/N 1/First " + QByteArray::number(head.size())
                                       + "/Filter[/FlateDecode/FlateDecode]",
                                   Deflated(Deflated(head + body, ' ', padding))));
        entries[page] = {2, objectStream, 0};
    }
    const qsizetype xref = pdf.size();
    entries[xrefNumber] = {1, int(xref), 0};
    pdf += Object(xrefNumber, Stream("/Type/XRef/Size " + QByteArray::number(xrefNumber + 1) + "/Root 1 0 R/W[1 2 1]",
                                     XrefRows(entries)));
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

} // namespace

TEST(EngineDecoding, StreamsDecodeAsLibqpdfDecodesThem)
{
    // libqpdf's own decoders first: the engine puts its own in their place
    // when it first opens a file, for this whole process.
    const QList<DecodeCase> cases = DecodeCases();
    std::vector<std::optional<std::string>> libqpdf;
    for (const DecodeCase& c : cases)
        libqpdf.push_back(DecodedStream(FileWithStream(c.keys, c.data)));
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    MakePdf(plain);
    CPDFEngine engine;
    ASSERT_GT(engine.AnalyseFile(plain, QString()), 0);

    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + ", " + cases[i].keys.toStdString());
        const std::optional<std::string> ours = DecodedStream(FileWithStream(cases[i].keys, cases[i].data));
        EXPECT_EQ(ours.has_value(), cases[i].decodes);
        EXPECT_EQ(ours, libqpdf[i]);
    }
}

TEST_P(EngineHostileStreams, CostsLittleAndGivesDamageOrAGoodCopyOnEveryRoad)
{
    const QString input = SandboxPath(QStringLiteral("hostile.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    WriteFile(input, GetParam().make());
    const Roads roads = RunRoads(input, output);
    EXPECT_TRUE(roads.engine.analysis == 0 || roads.engine.analysis == 409) << roads.engine.analysis;
    EXPECT_TRUE(roads.engine.protection == 0 || roads.engine.protection == 409) << roads.engine.protection;
    EXPECT_LE(roads.largestAllocation, kAllocationCeiling);
    EXPECT_LE(roads.allocated, kAllocatedCeiling);
    if (roads.engine.protection == 0) {
        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output}, &check), 0)
            << check.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(KnownFiles, EngineHostileStreams, ::testing::ValuesIn(kHostileFiles),
                         [](const ::testing::TestParamInfo<NamedFile>& info) {
                             return "File" + std::to_string(info.index);
                         });

// libqpdf reads the objects of a stream that a bound stopped as null and
// goes on: a copy made then would lack them, pages among them, and say
// nothing. Past a bound the file is damaged, as any other it cannot read whole.
TEST(EngineDecoding, AFilePastABoundIsRefusedNeverCopiedWithoutWhatTheBoundKept)
{
    const struct
    {
        const char* name;
        int pages;
        qint64 padding;
    } cases[] = {
        {"a page in a stream past what one stream may decode", 1, 10 << 20},
        {"pages in streams within that, together past what a document may", 10, 7 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("padded.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        QFile::remove(output);
        WriteFile(input, PagesInObjectStreamsFile(c.pages, c.padding));
        const QStringList pages = PageTexts(input);
        ASSERT_EQ(pages.size(), c.pages);
        const Roads roads = RunRoads(input, output);
        EXPECT_TRUE(roads.engine.analysis == 0 || roads.engine.analysis == 409) << roads.engine.analysis;
        if (roads.engine.protection == 0) {
            EXPECT_EQ(PageTexts(output, QStringLiteral("user-secret")), pages);
        } else {
            EXPECT_EQ(roads.engine.protection, 409);
            EXPECT_FALSE(QFile::exists(output));
        }
    }
}

TEST(EngineDecoding, OrdinaryStreamsAndWideImagesStillProtect)
{
    // libqpdf's writer makes object streams and a cross-reference stream
    // with a PNG predictor; the image has a predictor row far past any
    // bound, but its data is only copied.
    const QString input = SandboxPath(QStringLiteral("ordinary.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    MakePdf(plain, 40, {{QStringLiteral("/Title"), QStringLiteral("Ordinary")}});
    const QByteArray image = Deflated(Sample(5000));
    {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(plain).constData());
        QPDFObjectHandle wide = QPDFObjectHandle::newStream(&pdf, image.toStdString());
        wide.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        wide.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        wide.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        wide.getDict().replaceKey("/DecodeParms", QPDFObjectHandle::parse("<< /Predictor 15 /Columns 300000 /Colors 4 /BitsPerComponent 16 >>"));
        pdf.getRoot().replaceKey("/WideImage", wide);
        QPDFWriter writer(pdf, QFile::encodeName(input).constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    }
    CPDFEngine engine;
    const int analysis = engine.AnalyseFile(input, QString());
    ASSERT_GT(analysis, 0) << engine.LastErrorCode();
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 3), QStringLiteral("Ordinary"));
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 9), QStringLiteral("40"));
    ASSERT_EQ(Protect(engine, {input, output}), 0);
    QString check;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output}, &check), 0)
        << check.toStdString();
    EXPECT_EQ(PageTexts(output, QStringLiteral("user-secret")), PageTexts(input));
    QPDF protectedCopy;
    protectedCopy.processFile(QFile::encodeName(output).constData(), "user-secret");
    const auto data = protectedCopy.getRoot().getKey("/WideImage").getRawStreamData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())), image);
}

// Each past a bound the engine once had, none past what qpdf reads.
const NamedFile kLegalFiles[] = {
    {"17,000 links to one address in one object stream, 31 times the file", [] { return LinksFile(40, 425); }},
    {"17,000 pages of one template in one object stream, 51 times the file", [] { return TemplatePagesFile(17000); }},
    {"a cross-reference stream of 100,000 entries, all but 40 free", [] { return SparseXrefFile(100000, false); }},
    {"the same, a million entries with a PNG predictor", [] { return SparseXrefFile(1000000, true); }},
    {"the same, its free entries linked as an editor leaves them",
     [] { return SparseXrefFile(1000000, true, FreeEntries::Linked); }},
};

// What qpdf says of a file's pages: their number.
int QpdfPageCount(const QString& path)
{
    QString output;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}, &output);
    return output.trimmed().toInt();
}

// A protected copy that qpdf accepts and whose every page shows what the input's does.
void ExpectFaithfulCopy(const QString& output, const QStringList& pages)
{
    QString check;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=user-secret"), output}, &check), 0)
        << check.toStdString();
    EXPECT_EQ(PageTexts(output, QStringLiteral("user-secret")), pages);
}

class EngineLegalExtremes : public ::testing::TestWithParam<NamedFile>
{
};

TEST_P(EngineLegalExtremes, AreAnalysedAndProtectedWithEveryPage)
{
    const QString input = SandboxPath(QStringLiteral("legal.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    WriteFile(input, GetParam().make());
    const QStringList pages = PageTexts(input);
    ASSERT_EQ(QpdfPageCount(input), pages.size());
    const Roads roads = RunRoads(input, output);
    EXPECT_EQ(roads.engine.analysis, 0);
    EXPECT_EQ(roads.engine.pages, pages.size());
    ASSERT_EQ(roads.engine.protection, 0);
    ExpectFaithfulCopy(output, pages);
}

INSTANTIATE_TEST_SUITE_P(RealWriters, EngineLegalExtremes, ::testing::ValuesIn(kLegalFiles),
                         [](const ::testing::TestParamInfo<NamedFile>& info) {
                             return "File" + std::to_string(info.index);
                         });

// As the program reads an encrypted input: analysed with its password, then
// decrypted to a work copy, which is protected.
TEST(EngineDecoding, AnEncryptedFileOfOneLargeObjectStreamIsReadThroughItsWorkCopy)
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString input = SandboxPath(QStringLiteral("encrypted.pdf"));
    const QString work = SandboxPath(QStringLiteral("work.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    WriteFile(plain, TemplatePagesFile(17000));
    EncryptPdf(plain, input, QStringLiteral("open"), QStringLiteral("own"), 256);
    const QStringList pages = PageTexts(plain);
    CPDFEngine engine;
    const int analysis = engine.AnalyseFile(input, QStringLiteral("open"));
    ASSERT_GT(analysis, 0) << engine.LastErrorCode();
    EXPECT_EQ(engine.GetAnalysisInfo(analysis, 9), QString::number(pages.size()));
    engine.Decrypt();
    ASSERT_EQ(engine.DecryptFile(input, work, QStringLiteral("open")), 1) << engine.LastErrorCode();
    CPDFEngine protector;
    ASSERT_EQ(Protect(protector, {work, output}), 0) << protector.LastErrorCode();
    ExpectFaithfulCopy(output, pages);
}

// The file protected with "New title" as its title: the request, whose output is the copy.
ProtectRequest ProtectedWithNewTitle(const QByteArray& pdf)
{
    ProtectRequest request{SandboxPath(QStringLiteral("xmp.pdf")), SandboxPath(QStringLiteral("out.pdf"))};
    request.info[2] = QStringLiteral("New title");
    WriteFile(request.input, pdf);
    CPDFEngine engine;
    EXPECT_EQ(Protect(engine, request), 0) << engine.LastErrorCode();
    return request;
}

// The copy's XMP packet as pdfinfo gives it.
QString XmpOf(const ProtectRequest& request)
{
    QString xmp;
    EXPECT_EQ(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), QStringLiteral("-upw"), request.user, request.output}, &xmp), 0);
    return xmp;
}

TEST(EngineDecoding, AnXmpPacketOfALongEditingHistoryIsUpdated)
{
    // A packet of 9 MB.
    const ProtectRequest request = ProtectedWithNewTitle(XmpHistoryFile(30000));
    EXPECT_EQ(PdfInfoField(PdfInfo(request.output, request.user), QStringLiteral("Title")), QStringLiteral("New title"));
    const QString xmp = XmpOf(request);
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li xml:lang=\"x-default\">New title</rdf:li>")));
    EXPECT_FALSE(xmp.contains(QStringLiteral("Old title")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("xmp.iid:")));
}

// A PNG predictor completes a short last row with zeros, up to a row of a
// mebibyte: they are part of what the stream decodes to, so eighty one-row
// streams of a small file pass its budget as eighty mebibytes in one would.
TEST(EngineDecoding, TheRowsAPredictorCompletesCountAgainstTheBudget)
{
    const QString input = SandboxPath(QStringLiteral("rows.pdf"));
    const QString output = SandboxPath(QStringLiteral("out.pdf"));
    WriteFile(input, ObjectStreamsFile(80, "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 1048576>>",
                                       Deflated(QByteArray(1, '\0') + "10 0 <</K 1>>")));
    const Roads roads = RunRoads(input, output);
    EXPECT_EQ(roads.engine.protection, 409);
    EXPECT_FALSE(QFile::exists(output));
}

TEST(EngineDecoding, XmpPacketFarLargerThanAnyRealOneIsLeftAsItStands)
{
    const ProtectRequest request = ProtectedWithNewTitle(XmpInWhiteSpaceFile(24 << 20));
    // A copy of its input's size, not of the packet's.
    EXPECT_LT(QFile(request.output).size(), 4 * QFile(request.input).size() + 4096);
    EXPECT_EQ(PdfInfoField(PdfInfo(request.output, request.user), QStringLiteral("Title")), QStringLiteral("New title"));
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + request.user, request.output}), 0);
}

TEST(EngineDecoding, CompressedXmpPacketIsRewrittenCompressed)
{
    const ProtectRequest request = ProtectedWithNewTitle(XmpInWhiteSpaceFile(20000));
    const QString xmp = XmpOf(request);
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li xml:lang=\"x-default\">New title</rdf:li>"))) << xmp.left(300).toStdString();
    QPDF protectedCopy;
    protectedCopy.processFile(QFile::encodeName(request.output).constData(), request.user.toUtf8().constData());
    QPDFObjectHandle metadata = protectedCopy.getRoot().getKey("/Metadata");
    EXPECT_EQ(metadata.getDict().getKey("/Filter").unparse(), "/FlateDecode");
    EXPECT_LT(metadata.getDict().getKey("/Length").getIntValue(), 2000);
}

TEST(EngineDecoding, DamageFoundWhileSavingGivesTheLoadsReason)
{
    const struct
    {
        const char* name;
        QByteArray pdf;
    } cases[] = {
        {"object stream with a huge /N", ObjectStreamFile("/N 2147483647", kCatalogInStream)},
        {"object stream that contains itself", ObjectStreamFile("/N 1", kCatalogInStream, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = SandboxPath(QStringLiteral("damaged.pdf"));
        const QString output = SandboxPath(QStringLiteral("out.pdf"));
        WriteFile(input, c.pdf);
        CPDFEngine engine;
        EXPECT_EQ(engine.AnalyseFile(input, QString()), 0);
        EXPECT_EQ(engine.LastErrorCode(), 409);
        EXPECT_EQ(Protect(engine, {input, output}), 409);
        EXPECT_FALSE(QFile::exists(output));
    }
}
